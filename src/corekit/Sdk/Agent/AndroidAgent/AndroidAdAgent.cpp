/*
 * Resolves an ad name to its configured ad, then sends Java the ad's id and type name. The
 * single-ad calls go through LookUp, which leaves its result in adConfig, while linking and
 * loading all ads send the whole list as JSON. AndroidAdAgent adds a throttle in front of single
 * loads.
 */
#include "corekit/Sdk/Agent/AndroidAgent/AndroidAdAgent.h"

#include <memory>

#include "corekit/Sdk/Util/ThrottleUtils.h"
#include "corekit/Utils/CommonUtils/JsonUtil.h"

namespace CoreKit::Agent {

void UnthrottledAdAgent::LinkAgent(android::JavaObject androidAgent) {
    // The base must link first, because the ad list below is sent to the agent being linked.
    BaseAdAgent::LinkAgent(std::move(androidAgent));
    Call("callSyncAdConfigs", AdListJson());
}

void UnthrottledAdAgent::callEntryAdScenario(const std::string& adName) {
    // An unknown name does not stop the call: LookUp then yields an empty id with type
    // RewardVideo, and these go to Java.
    const auto& ad = LookUp(adName);
    Call("callEntryAdScenario", ad.adId, AdTypeName(ad.adType));
}

void UnthrottledAdAgent::callLoadAllAd() { Call("callLoadAllAd", AdListJson()); }

void UnthrottledAdAgent::callLoadAd(const AdName& adName) {
    const auto& ad = LookUp(adName);
    Call("callLoadAd", ad.adId, AdTypeName(ad.adType));
}

void UnthrottledAdAgent::callShowAd(const std::string& adName, AdAction onAdComplete, AdAction onAdFail, AdAction onAdClose) {
    const auto& ad = LookUp(adName);
    // The callbacks and current ad name are stored before Java is asked, so a report that comes
    // back at once finds them. They are filed under the caller's spelling, not the configured one.
    BaseAdAgent::callShowAd(adName, std::move(onAdComplete), std::move(onAdFail), std::move(onAdClose));
    Call("callShowAd", ad.adId, AdTypeName(ad.adType));
}

bool UnthrottledAdAgent::callIsAdReady(const std::string& adName) {
    const auto& ad = LookUp(adName);
    return Call<bool>("callIsAdReady", ad.adId, AdTypeName(ad.adType));
}

// The reference points into adConfig, so the next look-up overwrites what it shows; use it before
// calling LookUp again.
const Config::AdConfig& UnthrottledAdAgent::LookUp(const AdName& adName) {
    adConfig = GetAdByName(adName);
    return *adConfig;
}

std::string UnthrottledAdAgent::AdListJson() {
    const auto config = adAgentConfig();
    // Without an ad configuration Java gets an empty list.
    return Util::JsonUtil::ToJson(config ? config->ads : std::vector<Config::AdConfig>{});
}

void AndroidAdAgent::LinkAgent(android::JavaObject androidAgent) {
    auto throttle = std::make_shared<Util::ThrottleConfig>();
    throttle->Tag = kLoadAdThrottleTag;
    throttle->CurrentCounts = 0;
    throttle->DeltaTimes = 0;
    throttle->DetectTimes = 1000;
    throttle->LimitCounts = 1;
    throttle->BaseLockTime = 100;
    // By the time the throttle is added, the agent is linked and the ad list has been sent.
    UnthrottledAdAgent::LinkAgent(std::move(androidAgent));
    Util::ThrottleUtils::AddThrottleMethod(std::move(throttle));
}

void AndroidAdAgent::callSetAdPersonalized(const std::string& type) { Call("callSetAdPersonalized", type == "0"); }

void AndroidAdAgent::callLoadAd(const AdName& adName) {
    // One tag covers all ads, so loads of different ads share this limit. callLoadAllAd makes a
    // single Java call of its own and does not pass here.
    if (!Util::ThrottleUtils::CanExecute(kLoadAdThrottleTag)) return;
    UnthrottledAdAgent::callLoadAd(adName);
}

}  // namespace CoreKit::Agent
