#include "services/accounts/Utils/UI/CloudSaveUiUtil.h"

#include "services/accounts/Features/Accounts/RaiseEach.h"

namespace Tandelle::Services::Accounts::Utils {

void CloudSaveUiUtil::OnAddAccountViewAction(const std::string& account) {
    RaiseUntilThrow(AddAccountViewAction, "AddAccountViewAction Get Err:{0}", account);
}
void CloudSaveUiUtil::OnOpenBindPhoneViewAction(const Action& callback) {
    RaiseUntilThrow(OpenBindPhoneViewAction, "OpenBindPhoneViewAction Get Err:{0}", callback);
}
void CloudSaveUiUtil::OnSetRegisteViewAccountAction(const std::string& account) {
    RaiseUntilThrow(SetRegisteViewAccountAction, "SetRegisteViewAccountAction Get Err:{0}", account);
}
void CloudSaveUiUtil::OnOpenLoginViewAction() { RaiseUntilThrow(OpenLoginViewAction, "OpenLoginViewAction Get Err:{0}"); }
void CloudSaveUiUtil::OnPasswordDiffAction() { RaiseUntilThrow(PasswordDiffAction, "PasswordDiffAction Get Err:{0}"); }
void CloudSaveUiUtil::AddLocalize(const engine::Ref<platform::Text>& text, const std::string& term) {
    for (const auto& handler : AddLocalizeAction.Snapshot()) (*handler)(text, term);
}

}  // namespace Tandelle::Services::Accounts::Utils
