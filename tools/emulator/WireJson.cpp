/*
 * Reads members out of request JSON and builds the JSON of the replies. Text, Object, Integer and
 * SdkType all look up through Member, give an empty value for an absent member and throw BadInput
 * for one of the wrong type. One table turns login types into names and back, and those names are
 * also the keys of an account's channels, which UserProfileJson looks up again. Nothing here keeps
 * state of its own; RefuseUnusable works on the store it is given.
 */
#include "emulator/WireJson.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <utility>

namespace emulator {
namespace {

// Searched in both directions, so names and numbers must each stay unique. The size must equal the
// number of entries: a spare slot would hold an empty name with value 0, and ParseSdkType("")
// would then succeed. Respelling a name also changes the channel key made from it.
constexpr std::array<std::pair<std::string_view, int>, 32> kSdkTypes{{
    {"Unknown", 0},       {"AccountName", 1},  {"Phone", 2},       {"Email", 3},       {"Carrier", 4},
    {"SMS", 5},           {"HuLuXia", 6},      {"Google", 8},      {"AppleGameCenter", 9},
    {"Steam", 10},        {"Guest", 11},       {"Apple", 12},      {"BiliBili", 13},   {"ZedazEva", 14},
    {"Game4399", 15},     {"GooglePlay", 16},  {"TapTap", 17},     {"SamSung", 18},    {"LianYun233", 19},
    {"MoMoYu", 20},       {"KuaiShou", 21},    {"XiaoMi", 22},     {"UC", 23},         {"HeZi4399", 24},
    {"ByteDance", 25},    {"Game7723", 26},    {"BaiDu", 27},      {"GlobalAggregation", 28},
    {"FaceBook", 29},     {"HuaWeiOVS", 30},   {"Pingxx", 1000},   {"PayerMax", 1001},
}};

// Sizes are compared first because std::equal reads as many characters from b as a has. The casts
// are needed because tolower is undefined for negative char values.
bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The whole text must be one number: "-5" gives -5, while "", "12a", "+5", " 5" and values beyond
// 64 bits give nothing.
std::optional<int64_t> ParseInteger(std::string_view text) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
    return value;
}

// Takes both the URL and the plain alphabet, stops at the first '=' and returns "" on a foreign
// character. For "eyJ" the digits are 30, 50 and 9: after two, 12 bits are held and the top 8 give
// 123, '{'; the third gives 34, a double quote, and the 2 bits left over are dropped.
std::string Base64UrlDecode(std::string_view in) {
    std::string out;
    int bits = 0;
    unsigned value = 0;
    for (char c : in) {
        int d;
        if (c >= 'A' && c <= 'Z') d = c - 'A';
        else if (c >= 'a' && c <= 'z') d = c - 'a' + 26;
        else if (c >= '0' && c <= '9') d = c - '0' + 52;
        else if (c == '-' || c == '+') d = 62;
        else if (c == '_' || c == '/') d = 63;
        else if (c == '=') break;
        else return {};
        // Old bits are never cleared; they shift out at the top, and the mask below keeps them out
        // of the output byte.
        value = (value << 6) | static_cast<unsigned>(d);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((value >> bits) & 0xff));
        }
    }
    return out;
}

std::string Digits(int64_t value) { return std::to_string(value); }

}  // namespace

std::optional<int> ParseSdkType(std::string_view name) {
    for (const auto& [text, value] : kSdkTypes) {
        if (SameText(text, name)) return value;
    }
    return std::nullopt;
}

std::string SdkTypeName(int type) {
    for (const auto& [text, value] : kSdkTypes) {
        if (value == type) return std::string(text);
    }
    return std::to_string(type);
}

// Types 8 and 16 both give "GooglePlay", so a binding made under either is found under the other.
std::string ChannelName(int type) { return SdkTypeName(type == sdk::Google ? sdk::GooglePlay : type); }

// Works by exclusion, so a number without a name, such as 99, counts as a channel and gets "99" as
// its channel name.
bool IsChannelType(int type) {
    return type != sdk::Unknown && type != sdk::AccountName && type != sdk::Phone && type != sdk::Email &&
           type != sdk::Guest;
}

// Accepts any JSON value and finds nothing in a non-object, including the result of a failed
// parse. An exact match wins even when it is null: in {"uid":null,"UID":"5"} a search for "uid"
// finds nothing.
const Json* Member(const Json& object, std::string_view name) {
    if (!object.is_object()) return nullptr;
    const Json* found = nullptr;
    if (auto it = object.find(name); it != object.end()) {
        found = &*it;
    } else {
        for (auto it2 = object.begin(); it2 != object.end(); ++it2) {
            if (SameText(it2.key(), name)) {
                found = &*it2;
                break;
            }
        }
    }
    return found == nullptr || found->is_null() ? nullptr : found;
}

std::string Text(const Json& object, std::string_view name) {
    const Json* m = Member(object, name);
    if (m == nullptr) return {};
    if (!m->is_string()) throw BadInput("\"" + std::string(name) + "\" must be a string");
    return m->get<std::string>();
}

const Json* Object(const Json& object, std::string_view name) {
    const Json* m = Member(object, name);
    if (m != nullptr && !m->is_object()) throw BadInput("\"" + std::string(name) + "\" must be an object");
    return m;
}

// Both 12 and "12" give 12, but "" and 1.5 throw, so only an absent or null member reads as 0.
int64_t Integer(const Json& object, std::string_view name) {
    const Json* m = Member(object, name);
    if (m == nullptr) return 0;
    if (m->is_number_integer()) return m->get<int64_t>();
    if (m->is_string()) {
        if (auto v = ParseInteger(m->get_ref<const std::string&>())) return *v;
    }
    throw BadInput("\"" + std::string(name) + "\" must be an integer");
}

int SdkType(const Json& object, std::string_view name) {
    const Json* m = Member(object, name);
    if (m == nullptr) return 0;
    if (m->is_number_integer()) return m->get<int>();
    if (m->is_string()) {
        const auto& text = m->get_ref<const std::string&>();
        // Names are tried before digits, so "GooglePlay", "16" and the number 16 all give 16.
        if (auto v = ParseSdkType(text)) return *v;
        if (auto v = ParseInteger(text)) return static_cast<int>(*v);
    }
    throw BadInput("\"" + std::string(name) + "\" is not a login type");
}

// Unwraps the credential step by step and falls back to the whole text as the id. {"uid":"42"}
// leads to a second call with "42", which is neither an object nor a token and so is returned as
// it is.
std::string ChannelIdFromCredential(std::string_view credential) {
    // With false as the last argument a failed parse yields a discarded value instead of throwing,
    // as most plain ids are not JSON.
    const Json parsed = Json::parse(credential, nullptr, false);
    if (parsed.is_object()) {
        // The order is the priority when several keys are present. The value found is unwrapped
        // again, as it may itself be a token or JSON; it is shorter than the text around it, so
        // the recursion ends.
        for (const char* key : {"uid", "openId", "id", "sub", "identityToken"}) {
            const Json* m = Member(parsed, key);
            if (m != nullptr && m->is_string() && !m->get_ref<const std::string&>().empty()) {
                return ChannelIdFromCredential(m->get<std::string>());
            }
        }
        return std::string(credential);
    }
    // A signed identity token (header.payload.signature) names its subject in the payload; the
    // signature is not checked here.
    const size_t first = credential.find('.');
    // Only text with exactly two dots is tried as a token. If the middle part does not decode to
    // an object with a text "sub", the whole text is returned below.
    const size_t second = first == std::string_view::npos ? first : credential.find('.', first + 1);
    if (second != std::string_view::npos && credential.find('.', second + 1) == std::string_view::npos) {
        const Json payload = Json::parse(Base64UrlDecode(credential.substr(first + 1, second - first - 1)), nullptr, false);
        if (const Json* sub = Member(payload, "sub"); sub != nullptr && sub->is_string()) return sub->get<std::string>();
    }
    return std::string(credential);
}

Reply Reply::Ok(OrderedJson body) { return Reply{200, std::move(body)}; }

Reply Reply::Error(int status, int error, std::string msg, ErrorDetails details) {
    OrderedJson body = OrderedJson::object();
    body["error"] = error;
    body["msg"] = std::move(msg);
    if (!details.empty()) {
        OrderedJson map = OrderedJson::object();
        for (auto& [key, value] : details) map[key] = std::move(value);
        body["errordetails"] = std::move(map);
    }
    return Reply{status, std::move(body)};
}

OrderedJson UserProfileJson(const AccountInfo& a) {
    OrderedJson j = OrderedJson::object();
    j["id"] = Digits(a.id);
    j["createdAt"] = Digits(a.createdAt);
    j["deactivatedAt"] = Digits(a.deactivatedAt);
    if (!a.accountName.empty()) j["accountName"] = a.accountName;
    if (!a.email.empty()) j["email"] = a.email;
    if (!a.phone.empty()) j["phone"] = a.phone;
    j["isEmailValidated"] = a.emailValidated;
    // Returns a pointer into the account's own map, or null when the channel is not bound. It
    // looks up by SdkTypeName, which for GooglePlay is the same key that ChannelName gives for
    // Google.
    auto channel = [&](int type) -> const std::string* {
        auto it = a.channels.find(SdkTypeName(type));
        return it == a.channels.end() ? nullptr : &it->second;
    };
    if (const auto* id = channel(sdk::GooglePlay)) j["googlePlay"] = OrderedJson{{"openId", *id}};
    if (const auto* id = channel(sdk::Apple)) j["apple"] = OrderedJson{{"sub", *id}};
    if (const auto* id = channel(sdk::BiliBili)) j["bilibili"] = OrderedJson{{"openId", *id}};
    if (const auto* id = channel(sdk::ZedazEva)) j["zedazEva"] = OrderedJson{{"zedazEvaUid", *id}};
    if (const auto* id = channel(sdk::AppleGameCenter)) j["appleGameCenter"] = OrderedJson{{"playerId", *id}};
    return j;
}

OrderedJson LoginReplyJson(const AccountInfo& a, const SessionInfo& s, bool isNewUser) {
    OrderedJson j = OrderedJson::object();
    j["session"] = OrderedJson{{"uid", Digits(s.uid)}, {"token", s.token}, {"expire", Digits(s.expire)}};
    j["user"] = UserProfileJson(a);
    // A session without a native id gets no "nativeUser" member at all.
    if (!s.nativeId.empty()) {
        j["nativeUser"] = OrderedJson{{"type", s.loginType}, {"id", s.nativeId}, {"name", ""}};
    }
    j["player"] = OrderedJson{{"id", Digits(a.playerId)}, {"status", "Normal"}, {"betaAccess", true}};
    j["isNewUser"] = isNewUser;
    return j;
}

// The ban is tested first, so an account that is both banned and deactivating gets 10004 and no
// cancel token is issued.
std::optional<Reply> RefuseUnusable(AccountStore& store, const AccountInfo& a) {
    const int64_t now = store.Now();
    if (a.IsBanned(now)) {
        // The time left is in the unit of the store's clock: banned until 1500 at 1200 gives
        // "300".
        ErrorDetails details{{"timeLeft", Digits(a.bannedUntil - now)}, {"uid", Digits(a.id)}};
        if (!a.banReason.empty()) details.emplace_back("reason", a.banReason);
        return Reply::Error(400, 10004, "player has been banned", std::move(details));
    }
    if (a.deactivating) {
        return Reply::Error(400, 10018, "account is being deactivated",
                            {{"cancelDeactivationToken", store.IssueDeactivationToken(a.id)}});
    }
    return std::nullopt;
}

// Wants exactly one '@' with text on both sides: "a@b" passes, "@b", "a@" and "a@b@c" do not.
bool LooksLikeEmail(std::string_view text) {
    const size_t at = text.find('@');
    return at != std::string_view::npos && at > 0 && at + 1 < text.size() && text.find('@', at + 1) == std::string_view::npos;
}

}  // namespace emulator
