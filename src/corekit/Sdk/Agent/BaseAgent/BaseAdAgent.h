#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "corekit/Sdk/Agent/BaseAgent/SdkAgent.h"
#include "corekit/Sdk/Config/AgentConfig.h"

namespace CoreKit::Agent {

// Ads kind base. Callbacks are kept per ad name and run in the next frame (through the main-thread
// dispatcher) when Java reports the ad's show, close, fail, click or completion.
class BaseAdAgent : public SdkAgent {
public:
    using AdAction = std::function<void()>;
    // An entry may hold no callback: it is still consumed by its message.
    using ActionMap = std::map<std::string, AdAction>;
    // A configured ad may have no name; a missing name matches only an ad without one.
    using AdName = std::optional<std::string>;

    ActionMap OnAdShow;
    ActionMap OnAdClose;
    ActionMap OnAdFail;
    ActionMap OnAdComplete;
    ActionMap OnAdClick;
    // The ad last passed to callShowAd.
    std::optional<std::string> curAdName;

    // The configuration as an ad configuration, or null.
    std::shared_ptr<Config::AdAgentConfig> adAgentConfig() const;

    virtual void callEntryAdScenario(const std::string& adName) = 0;
    // callLoadAd for every configured ad, in list order.
    virtual void callLoadAllAd();
    virtual void callInit();
    virtual void UpdateADUmpSetting();
    virtual void callSetAdPersonalized(const std::string& type);
    virtual void callLoadAd(const AdName& adName) = 0;
    // On the hub's first ad agent: shows the ad when ready, else loads it and runs onAdNotReady
    // at once. Answers the readiness.
    virtual bool callShowAdOrLoad(const std::string& adName, AdAction onAdComplete, AdAction onAdNotReady, AdAction onAdFail);
    // Stores the callbacks that are given under adName and makes it the current ad.
    virtual void callShowAd(const std::string& adName, AdAction onAdComplete, AdAction onAdFail, AdAction onAdClose);
    virtual bool callIsAdReady(const std::string& adName) = 0;
    virtual void recvAdShow(const std::string& adId);
    virtual void recvAdClose(const std::string& adId);
    virtual void recvAdFail(const std::string& adId);
    virtual void recvAdClick(const std::string& adId);
    virtual void recvAdComplete(const std::string& adId);

    // The first configured ad whose name matches ignoring spaces and letter case (a missing name
    // matches only a missing one); else (logged) an empty reward-video configuration.
    Config::AdConfig GetAdByName(const AdName& adName) const;
    // The first configured ad with exactly that id.
    std::optional<Config::AdConfig> GetAdById(const std::string& adId) const;
    // The show, fail and click callbacks of adName become none.
    void CleanNoUseAction(const std::string& adName);

protected:
    const engine::MessageTable* GetMessageTable() const override;

    // The member name of an ad type ("RewardVideo").
    static std::string AdTypeName(Config::AdType type);

private:
    void OnAdMessage(ActionMap& map);
    // Java's and InvokeSdkMethod's "callLoadAd" always name the ad.
    void LoadAdMessage(const std::string& adName) { callLoadAd(adName); }
};

}  // namespace CoreKit::Agent
