#pragma once

#include <optional>
#include <string>

#include "corekit/Sdk/Agent/BaseAgent/BaseAdAgent.h"

namespace CoreKit::Agent {

// Forwards ad calls to the linked Java ad agent with the configured ad's id and type; loads are
// throttled under the tag "LoadAd".
class AndroidAdAgent : public BaseAdAgent {
public:
    static constexpr const char* kLoadAdThrottleTag = "LoadAd";

    // The ad found by the last look-up.
    std::optional<Config::AdConfig> adConfig;

    // Also registers the "LoadAd" throttle and sends the configured ad list.
    void LinkAgent(android::JavaObject androidAgent) override;
    void callEntryAdScenario(const std::string& adName) override;
    void callLoadAllAd() override;
    // True goes to Java exactly when type is "0".
    void callSetAdPersonalized(const std::string& type) override;
    // Dropped silently while the "LoadAd" throttle refuses.
    void callLoadAd(const AdName& adName) override;
    void callShowAd(const std::string& adName, AdAction onAdComplete, AdAction onAdFail, AdAction onAdClose) override;
    bool callIsAdReady(const std::string& adName) override;

private:
    const Config::AdConfig& LookUp(const AdName& adName);
    std::string AdListJson() const;
};

}  // namespace CoreKit::Agent
