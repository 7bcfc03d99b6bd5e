/*
 * Turns account notifications into synchronous RaiseEach calls over the matching handler list, so
 * a raiser returns only after its last handler has run. The text given to RaiseEach labels that
 * event's failures in the log. Three raisers also reduce the handlers' answers to one value, with
 * a fallback when no handler answered.
 */
#include "services/accounts/Features/Accounts/SdkEvents.h"

#include "services/accounts/Features/Accounts/RaiseEach.h"

namespace Tandelle::Services::Accounts {

void SdkEvents::BindPhone(const std::string& state, const std::string& extra) {
    RaiseEach(OnBindPhone, "BindPhone Get Err:{0}", state, extra);
}
void SdkEvents::BindEmail(const std::string& state, const std::string& extra) {
    RaiseEach(OnBindEmail, "BindEmail Get Err:{0}", state, extra);
}
void SdkEvents::Initialized() const { RaiseEach(OnInitialized, "Initialized Get Err:{0}"); }
void SdkEvents::DisAgreePrivacy(const std::string& extra) const {
    RaiseEach(OnDisAgreePrivacy, "DisAgreePrivacy Get Err:{0}", extra);
}
void SdkEvents::ShowPrivacyPolicy() const { RaiseEach(OnShowPrivacyPolicy, "ShowPrivacyPolicy Get Err:{0}"); }

// RaiseEach wraps the handler's own optional in a second one, and value_or removes the outer
// layer. An empty answer still counts as an answer: "a" followed by nullopt gives nullopt, while
// "a" followed by a throw gives "a".
std::optional<std::string> SdkEvents::GetLocalDeviceId() const {
    return RaiseEach(OnGetLocalDeviceId, "GetLocalDeviceId Get Err:{0}").value_or(std::nullopt);
}
std::optional<std::string> SdkEvents::GetLocalDataId() const {
    return RaiseEach(OnGetLocalDataId, "GetLocalDataId Get Err:{0}").value_or(std::nullopt);
}

// Failures here are logged as CloudSavaLoginResultAction, not under the method's name.
void SdkEvents::OnLoginResultAction(const AccountGenericResult& result) const {
    RaiseEach(LoginResultAction, "CloudSavaLoginResultAction Get Err:{0}", result);
}
void SdkEvents::OnLoginResultForRealName(const AccountGenericResult& result) const {
    RaiseEach(LoginResultForRealName, "LoginResultForRealName Get Err:{0}", result);
}
void SdkEvents::OnLogoutAction(bool flag) const { RaiseEach(LogoutAction, "LogOutAction Get Err:{0}", flag); }
void SdkEvents::OnSignUpResultAction(const AccountGenericResult& result) const {
    RaiseEach(SignUpResultAction, "RegisteResultAction Get Err:{0}", result);
}
void SdkEvents::OnAccountChanged(const AccountChangeResult& result) const {
    RaiseEach(OnAccountChange, "OnChangeAccount Get Err:{0}", result);
}
void SdkEvents::OnRenewResultAction(const AccountGenericResult& result) const {
    RaiseEach(RenewResultAction, "RenewResultAction Get Err:{0}", result);
}
void SdkEvents::ClickBindApple() const { RaiseEach(OnClickBindApple, "ClickBindApple Get Err:{0}"); }
void SdkEvents::ClickBindGoogle() const { RaiseEach(OnClickBindGoogle, "ClickBindGoogle Get Err:{0}"); }
// The last answer wins, not any true one: true then false gives false.
bool SdkEvents::GetLegencyAvailable() const {
    return RaiseEach(OnGetLegencyAvailable, "GetLegencyAvailable Get Err:{0}").value_or(false);
}

}  // namespace Tandelle::Services::Accounts
