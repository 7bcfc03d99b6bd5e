#include "corekit/Sdk/Agent/SdkCallback.h"

#include "corekit/Sdk/Agent/BaseAgent/SdkAgent.h"

namespace CoreKit::Agent {

bool SdkCallback::IsUmpFormRequired() const { return isUmpFormRequired ? isUmpFormRequired() : false; }

void SdkCallback::ShowUmpPrivacyForm() const {
    if (showUmpPrivacyForm) showUmpPrivacyForm();
}

void SdkCallback::OnLogin(const std::string& paramLogin, const AgentRef& agent) const { onLogin.Raise(paramLogin, agent); }
void SdkCallback::OnLoginFail(const SdkError& sdkError, const AgentRef& agent) const { onLoginFail.Raise(sdkError, agent); }
void SdkCallback::OnLogout(const AgentRef& agent) const { onLogout.Raise(agent); }
void SdkCallback::OnSwitchUser(const std::string& loginParam, const AgentRef& agent) const {
    onSwitchUser.Raise(loginParam, agent);
}
void SdkCallback::OnRealNameResult(const std::string& extra, const std::string& uid, const AgentRef& agent) const {
    onRealNameResult.Raise(extra, uid, agent);
}
void SdkCallback::OnAddition(const std::string& extra, const AgentRef& agent) const { onAddition.Raise(extra, agent); }

void SdkCallback::OnPay(const PayRecord& paramPay, PayState payState, const AgentRef& agent) const {
    onPay.Raise(paramPay, payState, agent);
}
void SdkCallback::OnPaySuccess(const PayRecord& paramPay, const AgentRef& agent) const {
    OnPay(paramPay, PayState::Success, agent);
}
void SdkCallback::OnPayFail(const PayRecord& paramPay, const AgentRef& agent) const { OnPay(paramPay, PayState::Fail, agent); }
void SdkCallback::OnPayCancel(const PayRecord& paramPay, const AgentRef& agent) const {
    OnPay(paramPay, PayState::Cancel, agent);
}
void SdkCallback::OnPayUnknown(const PayRecord& paramPay, const AgentRef& agent) const {
    OnPay(paramPay, PayState::Unknown, agent);
}
void SdkCallback::OnRestoreSuccess(const PayRecord& paramPay, const AgentRef& agent) const {
    onRestoreSuccess.Raise(paramPay, agent);
}

void SdkCallback::OnAdShow(const std::string& placeId, const AgentRef& agent) const { onAdShow.Raise(placeId, agent); }
void SdkCallback::OnAdClose(const std::string& placeId, const AgentRef& agent) const { onAdClose.Raise(placeId, agent); }
void SdkCallback::OnAdComplete(const std::string& placeId, const AgentRef& agent) const { onAdComplete.Raise(placeId, agent); }
void SdkCallback::OnAdClick(const std::string& placeId, const AgentRef& agent) const { onAdClick.Raise(placeId, agent); }

void SdkCallback::OnScreenShotNoPermission(const std::string& extra) const { onScreenShotNoPermission.Raise(extra); }
void SdkCallback::OnDetectScreenShot(const std::string& extra) const { onDetectScreenShot.Raise(extra); }
void SdkCallback::OnMediaChange(const std::string& extra) const { onMediaChange.Raise(extra); }
void SdkCallback::OnAudioFocus(const std::string& extra) const { onAudioFocus.Raise(extra); }
void SdkCallback::OnSdkAccountIsNull(const std::string& extra) const { onSdkAccountIsNull.Raise(extra); }
void SdkCallback::OnConfigurationChanged(const std::string& extra) const { onConfigurationChanged.Raise(extra); }
void SdkCallback::OnDisAgreePrivacy(const std::string& extra) const { onDisAgreePrivacy.Raise(extra); }
void SdkCallback::OnCancelUpdate(const std::string& extra) const { onCancelUpdate.Raise(extra); }

}  // namespace CoreKit::Agent
