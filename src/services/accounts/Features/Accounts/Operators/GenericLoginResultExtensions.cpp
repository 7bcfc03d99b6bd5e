/*
 * Shows a finished login result to the player and hands the caller a (success, text) pair. Bans
 * and pending deletions open dialogs, an unregistered account opens a dialog and is passed on to
 * the cloud-save UI, and the remaining failures become a toast. The deactivation dialog's first
 * button leads to RevokeDeactivatingAccount, which sends the cancel request and comes back on the
 * main thread to close the loading window and report. The windows hang on the parent transforms
 * held by AccountSdkController, read at the time of the call.
 */
#include "services/accounts/Features/Accounts/Operators/GenericLoginResultExtensions.h"

#include "services/accounts/Features/Accounts/AccountSdkController.h"
#include "services/accounts/Features/Localize/Localization.h"
#include "services/accounts/StateManager/AccountStateManager.h"
#include "services/accounts/Utils/UI/CloudSaveUiUtil.h"
#include "services/accounts/Utils/UI/CommonUiUtil.h"
#include "services/core/Libs/Logger/LogHelper.h"
#include "services/types/TypeName.h"
#include "task/MainThreadDispatcher.h"

namespace Tandelle::Services::Accounts {
namespace {

using Utils::CommonUiUtil;

constexpr float ToastSeconds = 4.0f;
constexpr float ReactivationLoadingSeconds = 3.0f;

std::string Text(std::string_view key, std::string_view defaultText) {
    return Localization::Instance().GetNetLocalization(key, defaultText);
}

std::string LoginErrorText() { return Text("cloudsave/login_error", "登录失败"); }

std::optional<std::string> Detail(const LoginFailure& failure, const std::string& key) {
    const auto it = failure.Details.find(key);
    if (it == failure.Details.end()) return std::nullopt;
    return it->second;
}

// The failure's description is the text unless the details hold "reason". With a reason, a
// non-empty "localizedDetail" wins and the built-in ban text is the last resort: {reason: "x",
// localizedDetail: ""} shows "player_banned/account_desc_0".
void ShowBanDialog(const LoginFailure& failure) {
    std::string content = failure.Description;
    if (failure.Details.contains("reason")) {
        const auto detail = Detail(failure, "localizedDetail");
        content = detail && !detail->empty() ? *detail : Text("player_banned/account_desc_0", "检测到该账号有异常行为");
    }
    CommonUiUtil::ShowDialogWindow(AccountSdkController::ShowLoadingTransformParent, LoginErrorText(), content,
                                   CommonUiUtil::Action{}, CommonUiUtil::Action{},
                                   CommonUiUtil::DialogOption::OnlyAgreeBtn);
}

void ShowDeactivatingDialog(const LoginFailure& failure) {
    // A failure without this detail gives an empty optional, which is still passed on. The
    // button's lambda holds its own copy because the failure is only borrowed for this call, while
    // the button may be pressed much later.
    const std::optional<std::string> token = Detail(failure, "cancelDeactivationToken");
    const std::string content = Text(
        "account/account_deactivating_content",
        "该账号处于注销确认期，账号数据将在一段时间后被删除，您是否想要撤销注销申请并重新激活您的账户进行登录？\n\n"
        "注：自您提交注销申请之日起15天为注销确认期");
    CommonUiUtil::ShowDialogWindow(
        AccountSdkController::ShowLoadingTransformParent, Text("account/account_deactivating_title", "警告"), content,
        CommonUiUtil::LabelledAction{Text("account/account_deactivating_reactivate", "重新激活账号"),
                                     [token] { GenericLoginResultExtensions::RevokeDeactivatingAccount(token); }},
        CommonUiUtil::LabelledAction{Text("cloudsave/cancel", "取消"), CommonUiUtil::Action{}});
}

}  // namespace

std::pair<bool, std::string> GenericLoginResultExtensions::ShowUINotification(const LoginResult& result,
                                                                             const std::optional<std::string>& account) {
    const auto& parent = AccountSdkController::ShowLoadingTransformParent;
    if (result.IsOk()) {
        std::string text = Text("cloudsave/login_success", "登录成功");
        CommonUiUtil::ShowMsg(parent, text, ToastSeconds);
        return {true, text};
    }
    const LoginFailure& failure = result.Error;
    if (failure.Error == LoginErrorCode::PlayerHasBeenBanned) {
        ShowBanDialog(failure);
        // This is the failure's own description, which can differ from the dialog's content when
        // ShowBanDialog falls back to another text.
        return {false, failure.Description};
    }
    if (failure.Error == LoginErrorCode::AccountDeactivating) {
        ShowDeactivatingDialog(failure);
        return {false, LoginErrorText()};
    }
    // UserNotExists needs an account to hand to the register view, so without one it is shown as
    // an ordinary failure.
    if (failure.Error != LoginErrorCode::UserNotExists || !account || account->empty()) {
        std::string text = LoginErrorText();
        // With the default text and the description "timeout" the toast reads "登录失败: timeout";
        // with an empty description it is the bare error text, without the colon.
        if (!failure.Description.empty()) text += ": " + failure.Description;
        CommonUiUtil::ShowMsg(parent, text, ToastSeconds);
        return {false, text};
    }
    CommonUiUtil::ShowDialogWindow(AccountSdkController::ShowLoadingCloudSaveParent, Text("cloudsave/I_mul_tip6", "警告"),
                                   Text("cloudsave/not_fount_account", "该账号未注册，请注册后重新登录"),
                                   CommonUiUtil::Action{}, CommonUiUtil::Action{},
                                   CommonUiUtil::DialogOption::OnlyAgreeBtn);
    // Called right after the dialog is requested, without waiting for its button. The dereference
    // relies on the check above having ruled out a missing account.
    Utils::CloudSaveUiUtil::OnSetRegisteViewAccountAction(*account);
    return {false, failure.Description};
}

void GenericLoginResultExtensions::RevokeDeactivatingAccount(const std::optional<std::string>& token) {
    CommonUiUtil::ShowLoadingWindow(AccountSdkController::ShowLoadingTransformParent, ReactivationLoadingSeconds, "");
    platform::Task<void> request;
    // A failure raised before the request exists, such as a missing manager, is turned into a
    // failed task. The continuation below then handles it like a failed request, so the loading
    // window opened above is closed in that case too.
    try {
        const auto manager = AccountStateManager::Instance.load();
        if (!manager) throw std::logic_error("AccountStateManager is not initialised");
        UserAuthService::CancelDeactivationRequestArgs args;
        args.DeactivationToken = token;
        request = manager->Client->UserAuth->CancelDeactivationRequestAsync(args);
    } catch (...) {
        request = platform::Task<void>::FromException(std::current_exception());
    }
    request.Then(
        [](const platform::Task<void>& done) {
            const auto& parent = AccountSdkController::ShowLoadingTransformParent;
            try {
                // Rethrows the request's failure, if there is one; on success there is no value to
                // read.
                done.Result();
            } catch (...) {
                const std::exception_ptr error = std::current_exception();
                Core::Libs::LogHelper::Instance().LogWarning("RevokeDeactivatingAccount failed: " +
                                                             Core::ExceptionText(error));
                std::string text = LoginErrorCodeExtension::Localize(LoginErrorCode::UnExpectError);
                // The error is thrown again only to find its type. A service answer replaces the
                // text with its own description, while for other exceptions the empty handler
                // keeps the generic text set above.
                try {
                    std::rethrow_exception(error);
                } catch (const Core::Errors::ApiException& e) {
                    text = UserAuthExtensions::ToLoginFailure(e).Description;
                } catch (...) {
                }
                CommonUiUtil::HideLoadingWindow(parent);
                CommonUiUtil::ShowMsg(parent, text, ToastSeconds);
                return;
            }
            CommonUiUtil::HideLoadingWindow(parent);
            CommonUiUtil::ShowMsg(parent,
                                  Text("account/account_deactivating_reactivated_success", "您的账号已激活成功"),
                                  ToastSeconds);
        },
        &platform::MainThreadDispatcher::Instance());
}

}  // namespace Tandelle::Services::Accounts
