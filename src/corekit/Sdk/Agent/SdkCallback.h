#pragma once

// The bridge's event set: agents and the hub report native results here, the account SDK,
// payments and the game subscribe. Subscribing and unsubscribing are safe from any thread;
// events are raised on the raising thread (the main thread, for everything coming from Java).

#include <functional>
#include <memory>
#include <string>

#include "corekit/Sdk/Agent/Param/ParamPay.h"
#include "corekit/Sdk/Agent/Param/PayState.h"
#include "corekit/Sdk/Agent/Param/SdkError.h"
#include "engine/Object.h"
#include "task/Event.h"

namespace CoreKit::Agent {

class SdkAgent;
using AgentRef = engine::Ref<SdkAgent>;

class SdkCallback {
public:
    using TextEvent = platform::Event<std::string>;
    using AgentTextEvent = platform::Event<std::string, AgentRef>;
    // A record may be null (an agent that cannot read the Java text gives none).
    using PayRecord = std::shared_ptr<ParamPay>;

    AgentTextEvent onLogin;  // login payload text, agent
    platform::Event<SdkError, AgentRef> onLoginFail;
    platform::Event<AgentRef> onLogout;
    AgentTextEvent onSwitchUser;  // login payload text, agent
    AgentTextEvent onRecvRealName;
    platform::Event<std::string, std::string, AgentRef> onRealNameResult;  // extra, uid, agent
    AgentTextEvent onAddition;
    platform::Event<PayRecord, PayState, AgentRef> onPay;
    platform::Event<PayRecord, AgentRef> onRestoreSuccess;
    AgentTextEvent onAdShow;  // placement id, agent
    AgentTextEvent onAdClose;
    AgentTextEvent onAdComplete;
    AgentTextEvent onAdClick;
    TextEvent onScreenShotNoPermission;
    TextEvent onDetectScreenShot;
    TextEvent onMediaChange;
    TextEvent onAudioFocus;
    TextEvent onSdkAccountIsNull;
    TextEvent onConfigurationChanged;
    TextEvent onDisAgreePrivacy;
    TextEvent onCancelUpdate;

    // Set by the game when a consent form (UMP) is in use.
    std::function<bool()> isUmpFormRequired;
    std::function<void()> showUmpPrivacyForm;

    // False when no function is set.
    bool IsUmpFormRequired() const;
    void ShowUmpPrivacyForm() const;

    void OnLogin(const std::string& paramLogin, const AgentRef& agent) const;
    void OnLoginFail(const SdkError& sdkError, const AgentRef& agent) const;
    void OnLogout(const AgentRef& agent) const;
    void OnSwitchUser(const std::string& loginParam, const AgentRef& agent) const;
    void OnRealNameResult(const std::string& extra, const std::string& uid, const AgentRef& agent) const;
    void OnAddition(const std::string& extra, const AgentRef& agent) const;
    void OnPay(const PayRecord& paramPay, PayState payState, const AgentRef& agent) const;
    void OnPaySuccess(const PayRecord& paramPay, const AgentRef& agent) const;
    void OnPayFail(const PayRecord& paramPay, const AgentRef& agent) const;
    void OnPayCancel(const PayRecord& paramPay, const AgentRef& agent) const;
    void OnPayUnknown(const PayRecord& paramPay, const AgentRef& agent) const;
    void OnRestoreSuccess(const PayRecord& paramPay, const AgentRef& agent) const;
    void OnAdShow(const std::string& placeId, const AgentRef& agent) const;
    void OnAdClose(const std::string& placeId, const AgentRef& agent) const;
    void OnAdComplete(const std::string& placeId, const AgentRef& agent) const;
    void OnAdClick(const std::string& placeId, const AgentRef& agent) const;
    void OnScreenShotNoPermission(const std::string& extra) const;
    void OnDetectScreenShot(const std::string& extra) const;
    void OnMediaChange(const std::string& extra) const;
    void OnAudioFocus(const std::string& extra) const;
    void OnSdkAccountIsNull(const std::string& extra) const;
    void OnConfigurationChanged(const std::string& extra) const;
    void OnDisAgreePrivacy(const std::string& extra) const;
    void OnCancelUpdate(const std::string& extra) const;
};

}  // namespace CoreKit::Agent
