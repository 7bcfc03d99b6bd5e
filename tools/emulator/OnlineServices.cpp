// The online services: server time, questionnaires, announcements, gift codes and their stock
// refresh, the configurator, agreements and the distribution setting. No route needs a session.
#include "emulator/OnlineServices.h"

#include "emulator/Secrets.h"
#include "emulator/WireJson.h"

#include <chrono>

namespace emulator {
namespace {

namespace gift {
constexpr int InvalidInput = 1, DuplicateExchange = 20000, CodeInvalid = 20006;
}
constexpr int NotFound = 2;

// For routes called without a request body, each with its own list of accepted methods.
Route Bodyless(std::string path, std::vector<std::string> methods, std::function<Reply(const Call&)> handle) {
    Route route{std::move(path), std::move(handle)};
    route.bodyless = true;
    route.methods = std::move(methods);
    return route;
}

// A version-4 style identifier in the wire's lower-case hyphenated form.
std::string RandomGuid() {
    // The text is cut into 8, 4, 4 and 4 digits plus the rest, so 32 digits are needed for the
    // last group to have 12. Index 12 is the first digit of the third group, where the version
    // stands.
    std::string hex = RandomHex(16);
    hex[12] = '4';
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20);
}

// The discarded JSON value marks a reply without a body; an ordinary null would be a value to
// write. The status is 200 all the same.
Reply NoContent() { return Reply{200, OrderedJson(OrderedJson::value_t::discarded)}; }

}  // namespace

// Gives the documents usable defaults, so their routes can answer before a test sets anything. The
// token starts out random, which means a test has to read it and can't assume a fixed text.
OnlineState::OnlineState(Clock clock)
    : clock_(std::move(clock)),
      accessToken_("access-" + RandomHex(8)),
      configuration_({{"gameVersion", "1.0.0"}, {"configurations", "{}"}}),
      agreements_({{"id", "agreements-1"}, {"gameVersion", "1.0.0"}, {"agreements", OrderedJson::array()}}),
      distroSetting_({{"allowLogin", true}, {"allowNewPlayer", true}}) {}

// Passing no value takes the fixed time away again, and the time route goes back to the clock.
void OnlineState::SetTime(std::optional<OrderedJson> time) {
    std::lock_guard lock(mutex_);
    time_ = std::move(time);
}

std::string OnlineState::AccessToken() const {
    std::lock_guard lock(mutex_);
    return accessToken_;
}

int OnlineState::TokenRefreshes() const {
    std::lock_guard lock(mutex_);
    return tokenRefreshes_;
}

void OnlineState::AddQuestionnaire(const std::string& url, const std::string& openUrl) {
    std::lock_guard lock(mutex_);
    // Adding a known URL again replaces the URL to open.
    questionnaires_[url] = openUrl;
}

void OnlineState::SetAnswered(const std::string& url, bool answered) {
    // Answered URLs live in a set of their own, so one can be marked without being a known
    // questionnaire. Marking twice or clearing an unmarked URL changes nothing.
    std::lock_guard lock(mutex_);
    if (answered) answered_.insert(url);
    else answered_.erase(url);
}

void OnlineState::SetAnnouncements(OrderedJson list) {
    std::lock_guard lock(mutex_);
    announcements_ = std::move(list);
}

void OnlineState::SetConfiguration(OrderedJson info) {
    std::lock_guard lock(mutex_);
    configuration_ = std::move(info);
}

void OnlineState::AddGiftCode(const std::string& code, const std::string& content, int uses) {
    std::lock_guard lock(mutex_);
    // Adding an existing code overwrites both content and remaining uses, which makes a spent code
    // usable again.
    giftCodes_[code] = GiftCode{content, uses};
}

int OnlineState::GiftCodeUsesLeft(const std::string& code) const {
    std::lock_guard lock(mutex_);
    const auto it = giftCodes_.find(code);
    // An unknown code reads as 0, the same as a spent one.
    return it == giftCodes_.end() ? 0 : it->second.usesLeft;
}

int OnlineState::StockRefreshes() const {
    std::lock_guard lock(mutex_);
    return stockRefreshes_;
}

void OnlineState::SetAgreements(OrderedJson info) {
    std::lock_guard lock(mutex_);
    agreements_ = std::move(info);
}

void OnlineState::SetDistroSetting(OrderedJson setting) {
    std::lock_guard lock(mutex_);
    distroSetting_ = std::move(setting);
}

// The handlers keep a reference to the state and lock its mutex themselves. They must not call the
// public getters or setters while holding it, because those take the same non-recursive mutex.
Service OnlineServices(OnlineState& s) {
    auto utcNow = [&s](const Call&) {
        std::lock_guard lock(s.mutex_);
        if (s.time_) return Reply::Ok({{"time", *s.time_}});
        // An empty clock falls back to the system time. The clock is called under the lock, so it
        // must not use this state either.
        const int64_t seconds = s.clock_ ? s.clock_()
                                         : std::chrono::duration_cast<std::chrono::seconds>(
                                               std::chrono::system_clock::now().time_since_epoch())
                                               .count();
        // Seconds become milliseconds and go out as text: 1700000000 is sent as "1700000000000".
        return Reply::Ok({{"time", std::to_string(seconds * 1000)}});
    };
    auto refreshToken = [&s](const Call&) {
        std::lock_guard lock(s.mutex_);
        // The reply carries no token; a client has to ask the Get route for the new one. Token and
        // counter change under one lock, so they stay in step.
        s.accessToken_ = "access-" + RandomHex(8);
        ++s.tokenRefreshes_;
        return NoContent();
    };
    auto getToken = [&s](const Call&) {
        std::lock_guard lock(s.mutex_);
        // The reply is a bare JSON string, not an object with a token field.
        return Reply::Ok(OrderedJson(s.accessToken_));
    };
    auto getByUrl = [&s](const Call& c) {
        // Taken from the body before locking, so the mutex covers only the lookup.
        const std::string url = Text(c.body, "url");
        std::lock_guard lock(s.mutex_);
        const auto it = s.questionnaires_.find(url);
        if (it == s.questionnaires_.end()) return Reply::Error(400, NotFound, "no such questionnaire");
        return Reply::Ok({{"url", it->second}});
    };
    auto answerStatus = [&s](const Call& c) {
        const std::string url = Text(c.body, "url");
        std::lock_guard lock(s.mutex_);
        // An unknown URL is answered with false, not with an error as in the GetByUrl handler.
        return Reply::Ok({{"answered", s.answered_.contains(url)}});
    };
    auto announcements = [&s](const Call&) {
        std::lock_guard lock(s.mutex_);
        return Reply::Ok(s.announcements_);
    };
    auto exchange = [&s](const Call& c) {
        // A missing, non-text or empty code is refused here, before the stored codes are looked
        // at.
        const Json* member = Member(c.body, "code");
        if (member == nullptr || !member->is_string() || member->get<std::string>().empty())
            return Reply::Error(400, gift::InvalidInput, "a gift code is required");
        std::lock_guard lock(s.mutex_);
        const auto it = s.giftCodes_.find(member->get<std::string>());
        if (it == s.giftCodes_.end()) return Reply::Error(400, gift::CodeInvalid, "gift code is not valid");
        // Spent codes stay in the map, which keeps this answer apart from the one for unknown
        // codes. A code added with one use succeeds once, drops to 0, and ends here from then on.
        if (it->second.usesLeft <= 0) return Reply::Error(400, gift::DuplicateExchange, "gift code already exchanged");
        // The check and the decrement share one lock, so two simultaneous requests can't both take
        // the last use.
        --it->second.usesLeft;
        return Reply::Ok({{"id", RandomGuid()}, {"content", it->second.content}});
    };
    auto refreshStock = [&s](const Call&) {
        std::lock_guard lock(s.mutex_);
        // Nothing is refreshed; the call is only counted, for tests to read through
        // StockRefreshes.
        ++s.stockRefreshes_;
        return NoContent();
    };
    auto configurations = [&s](const Call&) {
        std::lock_guard lock(s.mutex_);
        return Reply::Ok(s.configuration_);
    };
    auto agreements = [&s](const Call&) {
        std::lock_guard lock(s.mutex_);
        return Reply::Ok(s.agreements_);
    };
    auto distroSetting = [&s](const Call&) {
        std::lock_guard lock(s.mutex_);
        return Reply::Ok(s.distroSetting_);
    };

    // This route and the next two read fields from the request body, so they are built directly
    // and not through Bodyless.
    Route byUrl{"/Questionnaire/GetByUrl", getByUrl};
    Route status{"/Questionnaire/AnswerStatus", answerStatus};
    Route exchangeRoute{"/v1/GiftCode/Exchange", exchange};
    return Service{"Online",
                   {
                       Bodyless("/Time/UtcNow", {"GET"}, utcNow),
                       Bodyless("/AccessToken/Refresh", {"PUT"}, refreshToken),
                       Bodyless("/AccessToken/Get", {"GET"}, getToken),
                       byUrl,
                       status,
                       Bodyless("/Announcement/Announcements", {"GET"}, announcements),
                       exchangeRoute,
                       Bodyless("/v1/Schedule/RefreshStockInfo", {"GET", "POST"}, refreshStock),
                       Bodyless("/Configurator/Configurations", {"POST"}, configurations),
                       Bodyless("/Agreement/Agreements", {"GET", "POST"}, agreements),
                       Bodyless("/Distro/Setting", {"POST"}, distroSetting),
                   }};
}

}  // namespace emulator
