/*
 * Ties Java's ad reports to the callbacks of the ad shown last. callShowAd files callbacks by name
 * and sets curAdName; each recv method passes its own map to OnAdMessage, which queues the stored
 * callback and removes the entry. Showing another ad therefore directs later reports to that one.
 * Ads are looked up in adAgentConfig, and without one the look-ups find nothing.
 */
#include "corekit/Sdk/Agent/BaseAgent/BaseAdAgent.h"

#include "corekit/Sdk/Agent/AgentHub.h"
#include "corekit/Sdk/Agent/TandelleMainThreadDispatcher.h"
#include "engine/Debug.h"
#include "json/EnumNames.h"
#include "text/Utf16.h"

namespace CoreKit::Agent {

namespace {
// Reduces a name to the form used for comparing: "Reward Ad" becomes "rewardad". Only the space
// character is dropped, and only ASCII letters change case.
std::string Normalised(std::string_view name) {
    std::string out;
    for (char c : name)
        if (c != ' ') out += platform::AsciiToLower(c);
    return out;
}
}  // namespace

std::shared_ptr<Config::AdAgentConfig> BaseAdAgent::adAgentConfig() const {
    // The cast gives null both when no configuration is set and when it is of another kind.
    return std::dynamic_pointer_cast<Config::AdAgentConfig>(agentConfig);
}

void BaseAdAgent::callLoadAllAd() {
    const auto config = adAgentConfig();
    if (!config) return;
    for (const auto& ad : config->ads) callLoadAd(ad.adName);
}

void BaseAdAgent::callInit() {}
void BaseAdAgent::UpdateADUmpSetting() {}
void BaseAdAgent::callSetAdPersonalized(const std::string&) {}

bool BaseAdAgent::callShowAdOrLoad(const std::string& adName, AdAction onAdComplete, AdAction onAdNotReady, AdAction onAdFail) {
    const engine::Ref<BaseAdAgent> ad = Hub()->Ad();
    const bool ready = ad->callIsAdReady(adName);
    if (ready) {
        // No close callback is passed, so one stored earlier under this name stays in place.
        ad->callShowAd(adName, std::move(onAdComplete), std::move(onAdFail), nullptr);
    } else {
        ad->callLoadAd(adName);
        if (onAdNotReady) onAdNotReady();
    }
    return ready;
}

void BaseAdAgent::callShowAd(const std::string& adName, AdAction onAdComplete, AdAction onAdFail, AdAction onAdClose) {
    // An empty argument leaves an earlier callback for the same name standing instead of clearing
    // it.
    if (onAdComplete) OnAdComplete[adName] = std::move(onAdComplete);
    if (onAdFail) OnAdFail[adName] = std::move(onAdFail);
    if (onAdClose) OnAdClose[adName] = std::move(onAdClose);
    curAdName = adName;
}

// Java's ad id is not used: the callbacks belong to the ad last shown.
void BaseAdAgent::OnAdMessage(ActionMap& map) {
    // Before any ad has been shown the key is the empty string.
    const std::string key = curAdName.value_or("");
    const auto found = map.find(key);
    if (found == map.end()) return;
    // The lambda holds its own copy of the callback, so the clean-up below cannot take it away
    // before it runs.
    TandelleMainThreadDispatcher::ExecuteUpdate([action = found->second] {
        if (action) action();
    });
    // Cleaning comes before erasing because it writes empty entries for this key into the show,
    // fail and click maps; the other way round, a message from one of those maps would leave its
    // entry behind. Completion and close callbacks survive until their own message: after a
    // completion, the close callback can still run.
    CleanNoUseAction(key);
    map.erase(key);
}

void BaseAdAgent::recvAdShow(const std::string&) { OnAdMessage(OnAdShow); }
void BaseAdAgent::recvAdClose(const std::string&) { OnAdMessage(OnAdClose); }
void BaseAdAgent::recvAdFail(const std::string&) { OnAdMessage(OnAdFail); }
void BaseAdAgent::recvAdClick(const std::string&) { OnAdMessage(OnAdClick); }
void BaseAdAgent::recvAdComplete(const std::string&) { OnAdMessage(OnAdComplete); }

Config::AdConfig BaseAdAgent::GetAdByName(const AdName& adName) const {
    if (const auto config = adAgentConfig()) {
        const auto same = [&](const AdName& name) {
            if (!name || !adName) return !name && !adName;
            return Normalised(*name) == Normalised(*adName);
        };
        for (const auto& ad : config->ads)
            if (same(ad.adName)) return ad;
    }
    engine::Debug::LogError("Can't  find ad by Name : " + platform::QuotedInput(adName.value_or("")));
    // Callers get a filled-in configuration and need no check; an empty adId marks the failed
    // look-up.
    Config::AdConfig none;
    none.adId = "";
    none.adName = "";
    none.sceneId = "";
    none.adType = Config::AdType::RewardVideo;
    return none;
}

std::optional<Config::AdConfig> BaseAdAgent::GetAdById(const std::string& adId) const {
    if (const auto config = adAgentConfig())
        for (const auto& ad : config->ads)
            if (ad.adId == adId) return ad;
    return std::nullopt;
}

void BaseAdAgent::CleanNoUseAction(const std::string& adName) {
    // Assigning through the index creates the entry if there was none, so a later message finds it
    // and consumes it without running anything.
    OnAdShow[adName] = nullptr;
    OnAdFail[adName] = nullptr;
    OnAdClick[adName] = nullptr;
}

std::string BaseAdAgent::AdTypeName(Config::AdType type) {
    const auto name = platform::EnumName(type);
    // A value without a known name is sent as its number in decimal text.
    return name ? std::string(*name) : std::to_string(static_cast<int>(type));
}

const engine::MessageTable* BaseAdAgent::GetMessageTable() const {
    using A = BaseAdAgent;
    // callLoadAd is registered through LoadAdMessage, which takes a plain string like the other
    // handlers with an argument, whereas callLoadAd itself takes an optional name.
    static const auto table = engine::MessageTable::Of<A>(
        {{"callEntryAdScenario", &A::callEntryAdScenario},
         {"callLoadAllAd", &A::callLoadAllAd},
         {"callInit", &A::callInit},
         {"callSetAdPersonalized", &A::callSetAdPersonalized},
         {"callLoadAd", &A::LoadAdMessage},
         {"recvAdShow", &A::recvAdShow},
         {"recvAdClose", &A::recvAdClose},
         {"recvAdFail", &A::recvAdFail},
         {"recvAdClick", &A::recvAdClick},
         {"recvAdComplete", &A::recvAdComplete}},
        SdkAgent::GetMessageTable());
    return &table;
}

}  // namespace CoreKit::Agent
