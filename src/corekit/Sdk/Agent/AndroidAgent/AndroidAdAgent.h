#pragma once

#include <optional>
#include <string>

#include "corekit/Sdk/Agent/BaseAgent/BaseAdAgent.h"

namespace CoreKit::Agent {

// Forwards ad calls to the linked Java ad agent with the configured ad's id and type name.
class UnthrottledAdAgent : public BaseAdAgent {
public:
    // The ad found by the last look-up.
    std::optional<Config::AdConfig> adConfig;

    // Also sends the configured ad list.
    void LinkAgent(android::JavaObject androidAgent) override;
    void callEntryAdScenario(const std::string& adName) override;
    void callLoadAllAd() override;
    void callLoadAd(const AdName& adName) override;
    void callShowAd(const std::string& adName, AdAction onAdComplete, AdAction onAdFail, AdAction onAdClose) override;
    bool callIsAdReady(const std::string& adName) override;

protected:
    const Config::AdConfig& LookUp(const AdName& adName);
    // The JSON of the configured ads that this channel offers.
    virtual std::string AdListJson();
};

// The Android ad agent: loads are throttled under the tag "LoadAd".
class AndroidAdAgent : public UnthrottledAdAgent {
public:
    static constexpr const char* kLoadAdThrottleTag = "LoadAd";

    // Registers the "LoadAd" throttle, then links.
    void LinkAgent(android::JavaObject androidAgent) override;
    // True goes to Java exactly when type is "0".
    void callSetAdPersonalized(const std::string& type) override;
    // Dropped silently while the "LoadAd" throttle refuses.
    void callLoadAd(const AdName& adName) override;
};

}  // namespace CoreKit::Agent
