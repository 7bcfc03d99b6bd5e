#pragma once

#include "emulator/AccountStore.h"
#include "emulator/Service.h"

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace emulator {

// What the online services answer (server time, questionnaires, announcements, gift codes, stock
// refresh, configurator, agreements, distribution setting). Tests set it from any thread while the
// emulator serves.
class OnlineState {
public:
    explicit OnlineState(Clock clock);

    // The reply's "time" as given (any JSON value); none: the clock in milliseconds, as digits.
    void SetTime(std::optional<OrderedJson> time);

    // The access token "/AccessToken/Get" answers; each refresh makes a new one.
    std::string AccessToken() const;
    int TokenRefreshes() const;

    // A questionnaire known by its URL and the URL to open for it.
    void AddQuestionnaire(const std::string& url, const std::string& openUrl);
    void SetAnswered(const std::string& url, bool answered = true);

    // The announcement list as sent: a JSON array whose elements are written as given.
    void SetAnnouncements(OrderedJson list);

    // The configurator's reply record ({"gameVersion", "configurations"}).
    void SetConfiguration(OrderedJson info);

    // A gift code that can be exchanged `uses` times, for `content`; "id" is a fresh GUID per exchange.
    void AddGiftCode(const std::string& code, const std::string& content, int uses = 1);
    int GiftCodeUsesLeft(const std::string& code) const;

    int StockRefreshes() const;

    // The agreements document, answered to GET and POST alike.
    void SetAgreements(OrderedJson info);

    // The distribution setting's reply; the discarded value sends 200 without a body.
    void SetDistroSetting(OrderedJson setting);

private:
    friend Service OnlineServices(OnlineState& state);
    struct GiftCode {
        std::string content;
        int usesLeft = 0;
    };

    Clock clock_;
    mutable std::mutex mutex_;
    std::optional<OrderedJson> time_;
    std::string accessToken_;
    int tokenRefreshes_ = 0;
    std::map<std::string, std::string> questionnaires_;
    std::set<std::string> answered_;
    OrderedJson announcements_ = OrderedJson::array();
    OrderedJson configuration_;
    std::map<std::string, GiftCode> giftCodes_;
    int stockRefreshes_ = 0;
    OrderedJson agreements_;
    OrderedJson distroSetting_;
};

// The routes of the online services over `state`, which must outlive the service.
Service OnlineServices(OnlineState& state);

}  // namespace emulator
