/*
 * Passes requests from the account logic to the handlers in the class's static lists. Each
 * function hands its list, an error message with a {0} slot and its own arguments to
 * RaiseUntilThrow, so the treatment of a failing handler is settled in that helper and not here.
 * The functions return nothing, so a caller learns no result.
 */
#include "services/accounts/Utils/UI/CommonUiUtil.h"

#include "services/accounts/Features/Accounts/RaiseEach.h"

namespace Tandelle::Services::Accounts::Utils {

void CommonUiUtil::RaiseShowLoading(const std::any& owner, float seconds, const std::string& extra) {
    RaiseUntilThrow(ShowLoadingAction, "ShowLoadingWindow Get Err:{0}", owner, seconds, extra);
}
void CommonUiUtil::RaiseHideLoading(const std::any& owner) {
    RaiseUntilThrow(HideLoadingAction, "HideLoadingWindow Get Err:{0}", owner);
}
// The owner arrives already wrapped in std::any, so this body need not be a template and can stay
// out of the header.
void CommonUiUtil::RaiseShowDialog(const std::any& owner, const std::string& title, const std::string& content,
                                   const Action& onConfirm, const Action& onCancel, DialogOption option) {
    RaiseUntilThrow(ShowDialogAction, "ShowDialogAction Get Err:{0}", owner, title, content, onConfirm, onCancel,
                    option);
}
// Label and callback travel as one pair, so handlers of this list receive the button texts, unlike
// those of ShowDialogAction.
void CommonUiUtil::RaiseShowNewDialog(const std::any& owner, const std::string& title, const std::string& content,
                                      const LabelledAction& onConfirm, const LabelledAction& onCancel) {
    RaiseUntilThrow(ShowNewDialogAction, "ShowNewDialogWindow Get Err:{0}", owner, title, content, onConfirm,
                    onCancel);
}
void CommonUiUtil::RaiseShowMsg(const std::any& owner, const std::string& msg, float seconds) {
    RaiseUntilThrow(ShowMsgAction, "ShowMsg Get Err:{0}", owner, msg, seconds);
}
// From here down the calls have no owner, so callers reach them directly with no template in
// front.
void CommonUiUtil::SetWaitSmsText(float waitSeconds) {
    RaiseUntilThrow(WaitSmsTextAction, "SetWaitSmsText Get Err:{0}", waitSeconds);
}
void CommonUiUtil::OpenUlr(const std::string& url) { RaiseUntilThrow(OpenUrlAction, "OpenUlr Get Err:{0}", url); }
void CommonUiUtil::AddFocusCheckAction(const Action& action) {
    RaiseUntilThrow(FocusCheckAction, "AddFocusCheckAction Get Err:{0}", action);
}
void CommonUiUtil::OnApplicationQuit() { RaiseUntilThrow(ApplicationQuit, "ApplicationQuit Get Err:{0}"); }
void CommonUiUtil::OnOpenScene(const std::string& sceneName) {
    RaiseUntilThrow(OpenScene, "OpenScene Get Err:{0}", sceneName);
}

}  // namespace Tandelle::Services::Accounts::Utils
