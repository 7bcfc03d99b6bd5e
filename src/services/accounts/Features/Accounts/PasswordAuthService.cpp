/*
 * Implements password accounts: login, registration, verification codes, binding a phone, changing
 * the account and resetting the password. The public methods mostly forward to coroutines in the
 * anonymous namespace, which build the request arguments, await SendOnMain and turn the outcome
 * into a (success, player text) pair. Login goes through UserAuthExtensions instead and is
 * finished by GenericLoginResultExtensions. Besides the returned pair, login and registration
 * raise events on the AccountStateManager. Registration also moves the manager's Status, while
 * binding a phone and changing the account first require LoggedIn.
 */
#include "services/accounts/Features/Accounts/PasswordAuthService.h"

#include <optional>
#include <stdexcept>

#include "services/accounts/Features/Accounts/AccountSdkController.h"
#include "services/accounts/Features/Accounts/AccountTexts.h"
#include "services/accounts/Features/Accounts/ControllerSupport.h"
#include "services/accounts/Features/Accounts/Operators/GenericLoginResultExtensions.h"
#include "services/accounts/Features/Accounts/Operators/UserAuthExtensions.h"
#include "services/accounts/StateManager/AccountStateManager.h"
#include "services/accounts/UserAuthService/UserAuthErrorCodes.h"
#include "services/accounts/Utils/EmailUtil.h"
#include "services/accounts/Utils/FrequentCheckUtil.h"
#include "services/accounts/Utils/UI/CloudSaveUiUtil.h"
#include "services/accounts/Utils/UI/CommonUiUtil.h"
#include "services/core/Libs/Logger/LogHelper.h"
#include "services/types/Errors/ApiException.h"
#include "services/types/TypeName.h"
#include "task/MainThreadDispatcher.h"

namespace Tandelle::Services::Accounts {
namespace {

using Core::Libs::LogHelper;
using Utils::CommonUiUtil;
using platform::Task;
using DialogOption = CommonUiUtil::DialogOption;
namespace Wire = UserAuthService;

// The service's error body of a failed request; nothing for a failure that is no service answer.
struct ServiceError {
    std::int32_t code = 0;
    std::string msg;
};

// Separates an answer of the service from other failures such as a lost connection. Callers use
// the empty optional to skip the comparison with service codes, and a null message is read as
// empty text.
std::optional<ServiceError> ServiceErrorOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Core::Errors::ApiException& e) {
        return ServiceError{e.Result().Error, e.Result().Msg.value_or("")};
    } catch (...) {
        return std::nullopt;
    }
}

void LogFailure(std::string_view operation, const std::exception_ptr& error) {
    LogHelper::Instance().LogError(std::string(operation) + " failed: " + Core::ExceptionText(error));
}

using ControllerSupport::Manager;

// The request's failure, or null; whatever thread it ends on.
template <class T>
Task<std::exception_ptr> Outcome(Task<T> request) {
    // The reply's value is dropped and a failure becomes an ordinary value, so awaiting the
    // returned task does not throw the request's exception into the calling coroutine.
    return request.ThenInline([](const Task<T>& done) -> std::exception_ptr {
        try {
            done.Result();
            return nullptr;
        } catch (...) {
            return std::current_exception();
        }
    });
}

// Sends on the main thread, then comes back there with the failure (null on success).
template <class T>
Task<std::exception_ptr> SendOnMain(Task<T> request) {
    // The outcome is taken as a value before the thread hop, so a failed request reaches the main
    // thread just as a successful one does. Callers touch UI, events and state right after this
    // and depend on that.
    std::exception_ptr error = co_await Outcome(std::move(request));
    co_await platform::OnMainThread();
    co_return error;
}

void RaiseSignUp(const AccountStateManager& manager, const AccountGenericResult& result) {
    manager.Events.OnSignUpResultAction(result);
}

// The exception is kept next to the fail result so that event handlers can inspect the original
// cause.
AccountGenericResult SignUpFailure(AccountFailResult fail, std::exception_ptr error) {
    AccountFailure failure;
    failure.Error = std::move(fail);
    failure.Exception = std::move(error);
    return AccountGenericResult::Err(std::move(failure));
}

// A dialog with the agree button alone, so the cancel action is left empty. An empty onConfirm
// makes it a plain message.
void ShowNotice(const engine::Ref<engine::Transform>& parent, const std::string& title, const std::string& content,
                CommonUiUtil::Action onConfirm) {
    CommonUiUtil::ShowDialogWindow(parent, title, content, std::move(onConfirm), CommonUiUtil::Action{},
                                   DialogOption::OnlyAgreeBtn);
}

// Opens the provider's web mail for the address.
CommonUiUtil::Action OpenWebMail(std::string address) {
    // The address is moved into the action because the button can be pressed after the coroutine
    // that built the dialog has ended.
    return [address = std::move(address)] { CommonUiUtil::OpenUlr(Utils::EmailUtil::GetEmailMainUrl(address)); };
}

// Joins the specific text and the general fallback with a colon, so a failed registration reads
// "注册失败:" followed by the fallback text.
std::string FailText(std::string_view key, std::string_view defaultText) {
    return AccountTexts::Get(key, defaultText) + ":" + AccountTexts::Fallback();
}

// Each level of the configuration may be absent, and an absent level means that no phone is
// required.
bool PhoneRequired(const AccountStateManager& manager) {
    const auto& profiles = manager.Config->Distro.Profiles;
    return profiles && profiles->Phone && profiles->Phone->Required;
}

// Looks the manager up when it is called, because the dialog buttons that use it fire some time
// after the login has ended.
void RaiseLogin(const AccountGenericResult& result) { Manager()->Events.OnLoginResultAction(result); }

// The last account is recorded for every successful login, but the login event is raised only for
// an active call. The account is stored as it was typed, since trimming applies only to what is
// sent.
void OnLoginSucceeded(const std::string& account, UniversalSdkType type, bool activeCall) {
    const auto manager = Manager();
    manager->State->View.LastLoginAccount = account;
    if (!activeCall) return;
    const AccountGenericResult ok = AccountGenericResult::Ok(AccountSuccessResult(type, false));
    const auto& state = *manager->State;
    // An email login without a bound phone, where the configuration requires one, puts a dialog
    // before the login event. Agreeing opens the bind view with a callback that raises the event,
    // and cancelling raises it directly.
    if (state.Session.LoginBy == UniversalSdkType::Email && PhoneRequired(*manager) &&
        state.User.Phone.value_or("").empty()) {
        CommonUiUtil::ShowDialogWindow(
            AccountSdkController::ShowLoadingTransformParent, AccountTexts::Get("cloudsave/I_mul_tip6", "警告"),
            AccountTexts::Get("cloudsave/guide_bind",
                              "请在30天内绑定实际使用的手机号，若超期未绑定导致账号无法登录，请玩家自行负责"),
            [ok] { Utils::CloudSaveUiUtil::OnOpenBindPhoneViewAction([ok] { RaiseLogin(ok); }); },
            [ok] { RaiseLogin(ok); }, DialogOption::Both);
        // The event is left to the dialog's actions; going on from here would raise it a second
        // time.
        return;
    }
    manager->Events.OnLoginResultAction(ok);
}

// The failure is taken by reference and gains an "account" detail on an active call. Login passes
// the same object to the UI notification afterwards, so the detail is present there as well.
void OnLoginFailed(LoginFailure& failure, const std::string& account, UniversalSdkType type, bool activeCall) {
    const auto manager = Manager();
    // Refused credentials are removed from the cache before the activeCall test, so a login that
    // raises no event clears them too. The emptiness checks avoid setting a value that is already
    // empty.
    if (failure.Error == LoginErrorCode::Unauthenticated) {
        auto& cache = *manager->Front().Cache;
        if (!cache.LastLoginSuccessAccount().empty()) cache.SetLastLoginSuccessAccount("");
        if (!cache.LastLoginSuccessPassword().empty()) cache.SetLastLoginSuccessPassword("");
    }
    if (!activeCall) return;
    failure.Details["account"] = account;
    AccountFailure event;
    // The login error code travels as its number, and the description is given both here and on
    // the event itself.
    event.Error = AccountFailResult(type, false, static_cast<int>(failure.Error), failure.Description, "0");
    event.Exception = failure.Exception;
    event.Description = failure.Description;
    event.Details = failure.Details;
    manager->Events.OnLoginResultAction(AccountGenericResult::Err(std::move(event)));
}

// For "  ab c " the first kept index is 2 and the last is 5, so four characters, "ab c", are
// returned. Inner blanks stay, and a text made only of blanks gives an empty string.
std::string Trimmed(const std::string& text) {
    constexpr const char* blank = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(blank);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blank) - first + 1);
}

// The order is request, then state and event, then the player's notification, whose pair is the
// return value. activeCall controls only the event and the phone dialog; the toast or failure
// dialog is shown either way.
Task<AccountPair> Login(std::string account, std::string password, bool activeCall) {
    const UniversalSdkType type = AccountStateManager::MatchAccountTypeByAccount(account);
    const auto manager = Manager();
    const auto login =
        UserAuthExtensions::LoginByPassword(manager->Client->UserAuth, type, Trimmed(account), Trimmed(password));
    // ToTask must be the only subscription to this stream, because another one would store the
    // reply and notify the agent hub again.
    LoginResultHandle handle = co_await login.ToTask();
    co_await platform::OnMainThread();
    if (!handle) throw Utils::NullReferenceError();
    // A copy is needed because the handle points to a const result, and OnLoginFailed adds to the
    // failure's details.
    LoginResult result = *handle;
    if (result.IsOk()) OnLoginSucceeded(account, type, activeCall);
    else OnLoginFailed(result.Error, account, type, activeCall);
    co_return GenericLoginResultExtensions::ShowUINotification(result, account);
}

// Success means only that the confirmation mail was sent, so the status goes from Registing back
// to UnLogin on both outcomes. The player finishes the registration through the link in the mail.
Task<AccountPair> EmailRegistration(std::string email, std::string password) {
    const auto manager = Manager();
    manager->State->Status = LoginStatus::Registing;
    Wire::RegisterByEmailArgs args;
    args.Email = email;
    args.Password = password;
    const std::exception_ptr error = co_await SendOnMain(manager->Client->UserAuth->RegisterByEmailAsync(args));
    if (!error) {
        // On success the event is raised while Status is still Registing; on failure the status is
        // reset first. Handlers that read the status see that difference.
        RaiseSignUp(*manager, AccountGenericResult::Ok(AccountSuccessResult(UniversalSdkType::Email, false)));
        manager->State->Status = LoginStatus::UnLogin;
        const std::string content = AccountTexts::Replace0(
            AccountTexts::Get("cloudsave/confirm_email_registe",
                              "验证邮件已发送到邮箱：{0}，请在1h内点击邮件中的链接完成注册"),
            email);
        ShowNotice(AccountSdkController::ShowLoadingTransformParent, AccountTexts::Get("cloudsave/msg", "通知"), content,
                   OpenWebMail(email));
        // The caller gets the same text as the dialog, with the address already filled in.
        co_return AccountPair{true, content};
    }
    // Back to logged out: nothing is waiting for a registration any more.
    manager->State->Status = LoginStatus::UnLogin;
    LogFailure("RegisterByEmail", error);
    // The event carries the service's own code and message, while the returned pair carries a text
    // chosen for the player. Only two codes have a text of their own; the rest share the general
    // registration failure.
    if (const auto service = ServiceErrorOf(error)) {
        std::string message;
        if (service->code == static_cast<int>(Wire::RegisterErrorCode::UnExpectError))
            message = AccountTexts::Get("cloudsave/server_error", "无法连接到服务器，请稍后重试");
        else if (service->code == static_cast<int>(Wire::RegisterErrorCode::UserAlreadyExists))
            message = AccountTexts::Get("cloudsave/email_registed", "该账号已经被注册了");
        else message = FailText("cloudsave/reg_fail", "注册失败");
        RaiseSignUp(*manager, SignUpFailure(AccountFailResult(UniversalSdkType::Email, false, service->code, service->msg),
                                            error));
        co_return AccountPair{false, message};
    }
    // No service answer arrived, so the event reports code 0 with empty text and the exception
    // holds the actual cause.
    RaiseSignUp(*manager, SignUpFailure(AccountFailResult(UniversalSdkType::Email, false, 0, ""), error));
    co_return AccountPair{false, FailText("cloudsave/reg_fail", "注册失败")};
}

// The verification code is sent along with the registration, so success completes it: Status ends
// as RegisteSuccess, where the email path returns to UnLogin.
Task<AccountPair> PhoneRegistration(std::string phone, std::string code, std::string password) {
    const auto manager = Manager();
    manager->State->Status = LoginStatus::Registing;
    Wire::RegisterByPhoneArgs args;
    args.Phone = phone;
    args.Password = password;
    args.Verification_code = code;
    const std::exception_ptr error = co_await SendOnMain(manager->Client->UserAuth->RegisterByPhoneAsync(args));
    if (!error) {
        RaiseSignUp(*manager, AccountGenericResult::Ok(AccountSuccessResult(UniversalSdkType::Phone, true)));
        manager->State->Status = LoginStatus::RegisteSuccess;
        co_return AccountPair{true, AccountTexts::Get("cloudsave/reg_success", "注册成功")};
    }
    manager->State->Status = LoginStatus::UnLogin;
    LogFailure("RegisterByPhone", error);
    if (const auto service = ServiceErrorOf(error)) {
        std::string message;
        // A code that matches none of the listed enumerators falls to the default text.
        // InvalidArgument is shown to the player as a wrong verification code.
        switch (static_cast<Wire::RegisterErrorCode>(service->code)) {
            case Wire::RegisterErrorCode::UserAlreadyExists:
                message = AccountTexts::Get("cloudsave/email_registed", "该账号已经被注册了");
                break;
            case Wire::RegisterErrorCode::UnExpectError:
                message = AccountTexts::Get("cloudsave/server_error", "无法连接到服务器，请稍后重试");
                break;
            case Wire::RegisterErrorCode::InvalidArgument:
                message = AccountTexts::Get("cloudsave/verify_sms_fail_retry", "验证码错误，请重新获取验证码");
                break;
            default: message = FailText("cloudsave/reg_fail", "注册失败");
        }
        RaiseSignUp(*manager, SignUpFailure(AccountFailResult(UniversalSdkType::Phone, false, service->code, service->msg),
                                            error));
        co_return AccountPair{false, message};
    }
    RaiseSignUp(*manager, SignUpFailure(AccountFailResult(UniversalSdkType::Phone), error));
    co_return AccountPair{false, FailText("cloudsave/reg_fail", "注册失败")};
}

// Serves both phone and email; the kind only tells the service how to read the account, and the
// success text is the same for both. A failure gives the fallback text, with its cause written to
// the log.
Task<AccountPair> SendCode(Wire::VerificationKind kind, std::string account) {
    const auto manager = Manager();
    Wire::SendVerificationCodeArgs args;
    args.Type = kind;
    args.Account = account;
    const std::exception_ptr error = co_await SendOnMain(manager->Client->UserAuth->SendVerificationCodeAsync(args));
    if (!error) co_return AccountPair{true, AccountTexts::Get("cloudsave/send_sms_succes", "验证码已发送")};
    LogFailure("SendVerificationCode", error);
    co_return AccountPair{false, AccountTexts::Fallback()};
}

// Checks the code with the service and changes no local state. All failures share one text, so the
// cause can be told only from the log.
Task<AccountPair> VerifyCode(std::string phone, std::string code) {
    const auto manager = Manager();
    Wire::VerifyCodeArgs args;
    args.Account = phone;
    args.Code = code;
    const std::exception_ptr error =
        co_await SendOnMain(manager->Client->UserAuth->ValidateVerificationCodeAsync(args));
    if (!error) co_return AccountPair{true, AccountTexts::Get("cloudsave/verify_sms_success", "验证成功")};
    LogFailure("ValidateVerificationCode", error);
    co_return AccountPair{false, AccountTexts::Get("cloudsave/verify_sms_fail_retry", "验证码错误，请重新获取验证码")};
}

// Builds the arguments shared by binding a phone and changing the account: the new value in the
// input, with the password and verification code as the second check.
Wire::EditUserProfileArgs UpdateArgs(Wire::PasswordAuthUpdateInput input, std::string password, std::string code) {
    Wire::EditUserProfileArgs args;
    args.UpdateInput = std::move(input);
    // The second check is optional in the request and must be created before its fields are
    // written.
    args.DoubleCheck.emplace();
    args.DoubleCheck->Password = std::move(password);
    args.DoubleCheck->VerificationCode = std::move(code);
    return args;
}

bool LoggedIn(const AccountStateManager& manager) { return manager.State->Status == LoginStatus::LoggedIn; }

AccountPair NotLoggedIn() { return {false, AccountTexts::Get("cloudsave/not_login", "您尚未登录，请先登录")}; }

constexpr int UpdateCode(Wire::UpdatePasswordAuthInfoErrorKind kind) { return static_cast<int>(kind); }

// Logs out without looking at the current status and always reports success, unless the manager
// lookup or Logout throws.
AccountPair LogoutNow() {
    LogHelper::Instance().Log("LogOut start");
    Manager()->Logout();
    return {true, AccountTexts::Get("cloudsave/logout_success", "退出登录成功")};
}

// Success: the notice whose confirm logs the player out, so they log in again with the change.
void ShowChangedNotice(const std::string& content) {
    // The logout waits for the confirm button, so until then the player stays logged in although
    // the service already holds the change. The pair returned by LogoutNow is not needed here.
    ShowNotice(AccountSdkController::ShowLoadingCloudSaveParent, AccountTexts::Get("cloudsave/msg", "通知"), content,
               [] { LogoutNow(); });
}

// Only the phone is set in the update input, so the email is not part of the change. The login
// check comes first, and nothing is sent for a player who is not logged in.
Task<AccountPair> BindPhone(std::string phone, std::string password, std::string code) {
    const auto manager = Manager();
    if (!LoggedIn(*manager)) co_return NotLoggedIn();
    Wire::PasswordAuthUpdateInput input;
    input.Phone = phone;
    const auto request = manager->Client->UserProfile->UpdatePasswordAuthInfoAsync(UpdateArgs(input, password, code));
    const std::exception_ptr error = co_await SendOnMain(request);
    if (!error) {
        const std::string text = AccountTexts::Get("cloudsave/bind_phone_success", "手机号绑定成功");
        ShowChangedNotice(text);
        co_return AccountPair{true, text};
    }
    LogFailure("EmailAccountBindPhone", error);
    // Empty when the failure was no service answer. Both comparisons below then fail and the
    // general bind failure is returned.
    const auto service = ServiceErrorOf(error);
    const int code8 = UpdateCode(Wire::UpdatePasswordAuthInfoErrorKind::ValidateFailedAccountAlreadyTaken);
    if (service && service->code == UpdateCode(Wire::UpdatePasswordAuthInfoErrorKind::VerificationCodeNotValid))
        co_return AccountPair{false, AccountTexts::Get("cloudsave/verify_sms_fail_retry", "验证码错误，请重新获取验证码")};
    if (service && service->code == code8)
        co_return AccountPair{false, AccountTexts::Get("cloudsave/phone_already_in_use", "该手机号被占用，请更换手机号")};
    co_return AccountPair{false, FailText("cloudsave/bind_phone_fail", "绑定手机号失败")};
}

// The form of the new account decides what is changed: text matched as a phone number goes into
// Phone, and other recognised types go into Email. The field that does not apply stays unset.
Task<AccountPair> ChangeAccount(std::string newAccount, std::string password, std::string code) {
    const auto manager = Manager();
    if (!LoggedIn(*manager)) co_return NotLoggedIn();
    const UniversalSdkType type = AccountStateManager::MatchAccountTypeByAccount(newAccount);
    // Neither a phone number nor an address: nothing the service could change.
    if (type == UniversalSdkType::Unknown) co_return AccountPair{false, ""};
    Wire::PasswordAuthUpdateInput input;
    if (type == UniversalSdkType::Phone) input.Phone = newAccount;
    else input.Email = newAccount;
    const auto request = manager->Client->UserProfile->UpdatePasswordAuthInfoAsync(UpdateArgs(input, password, code));
    const std::exception_ptr error = co_await SendOnMain(request);
    if (!error) {
        const std::string text = AccountTexts::Get("cloudsave/change_account_success", "账户修改成功");
        ShowChangedNotice(text);
        co_return AccountPair{true, text};
    }
    LogFailure("BaseChangeAccount", error);
    const auto service = ServiceErrorOf(error);
    using Kind = Wire::UpdatePasswordAuthInfoErrorKind;
    // Compares the service's number with the update error kinds. A wrong code and a wrong password
    // get separate texts so the player knows which entry to correct.
    if (service && service->code == UpdateCode(Kind::VerificationCodeNotValid))
        co_return AccountPair{false, AccountTexts::Get("cloudsave/verify_sms_fail_retry", "验证码错误，请重新获取验证码")};
    if (service && service->code == UpdateCode(Kind::ValidateFailedPasswordNotCorrect))
        co_return AccountPair{false, AccountTexts::Get("Err/Passwd_err", "密码错误")};
    // One service code covers a taken phone and a taken address, so the text is picked by the type
    // matched before the request.
    if (service && service->code == UpdateCode(Kind::ValidateFailedAccountAlreadyTaken)) {
        if (type == UniversalSdkType::Phone)
            co_return AccountPair{false, AccountTexts::Get("cloudsave/phone_already_in_use", "该手机号被占用，请更换手机号")};
        co_return AccountPair{false, AccountTexts::Get("cloudsave/email_already_in_use", "该邮箱被占用，请更换邮箱")};
    }
    co_return AccountPair{false, FailText("cloudsave/change_account_fail", "修改账户失败")};
}

std::string ResetFailText() { return FailText("cloudsave/change_password_fail", "重置密码失败"); }

// Needs no login. Success means that the mail was sent and the change still has to be confirmed in
// it, so the notice's button opens the web mail for the address.
Task<AccountPair> ResetByEmail(std::string account, std::string newPassword) {
    const auto manager = Manager();
    Wire::ResetPasswordByEmailArgs args;
    args.Email = account;
    args.Password = newPassword;
    const std::exception_ptr error = co_await SendOnMain(manager->Client->UserAuth->ResetPasswordByEmailAsync(args));
    if (!error) {
        const std::string text = AccountTexts::Get("cloudsave/email_sent", "已发送邮件到绑定的邮箱，请在邮箱中确认修改操作");
        ShowNotice(AccountSdkController::ShowLoadingCloudSaveParent, AccountTexts::Get("cloudsave/msg", "通知"), text,
                   OpenWebMail(account));
        co_return AccountPair{true, text};
    }
    LogFailure("ResetPasswordByEmail", error);
    const auto service = ServiceErrorOf(error);
    // These numbers belong to this request alone. Code 2 here stands for mail that cannot be
    // delivered, while ResetByPhone and ToLoginErrorCode give the same number other meanings, so
    // the mappings cannot be shared.
    if (service && service->code == 1)
        co_return AccountPair{false, AccountTexts::Get("cloudsave/account_not_registe_try_after_registe",
                                                       "该账号未注册，请注册后重试")};
    if (service && service->code == 2)
        co_return AccountPair{false, AccountTexts::Get("cloudsave/email_sent_fail_unreachable",
                                                       "重置密码失败：系统邮件无法送达到该邮箱，请联系客服人员")};
    co_return AccountPair{false, ResetFailText()};
}

// The SMS code goes out with the new password, so success means the password is already changed.
// The notice has nothing left to do on confirm and does not log the player out.
Task<AccountPair> ResetByPhone(std::string account, std::string newPassword, std::string smsCode) {
    const auto manager = Manager();
    Wire::ResetPasswordByPhoneArgs args;
    args.Phone = account;
    args.Password = newPassword;
    args.Code = smsCode;
    const std::exception_ptr error = co_await SendOnMain(manager->Client->UserAuth->ResetPasswordByPhoneAsync(args));
    if (!error) {
        const std::string text = AccountTexts::Get("cloudsave/change_password_success", "密码修改成功");
        ShowNotice(AccountSdkController::ShowLoadingCloudSaveParent, AccountTexts::Get("cloudsave/msg", "通知"), text,
                   CommonUiUtil::Action{});
        co_return AccountPair{true, text};
    }
    LogFailure("ResetPasswordByPhone", error);
    const auto service = ServiceErrorOf(error);
    // -1 stands for a failure without a service answer. It equals none of the codes tested below,
    // so such a failure reaches the general reset text.
    const int code = service ? service->code : -1;
    if (code == 1)
        co_return AccountPair{false, AccountTexts::Get("cloudsave/account_not_registe_try_after_registe",
                                                       "该账号未注册，请注册后重试")};
    if (code == 3)
        co_return AccountPair{false, AccountTexts::Get("cloudsave/change_password_fail_smsCode_invalid",
                                                       "重置密码失败：验证码错误")};
    if (code == 2)
        co_return AccountPair{false, AccountTexts::Get("cloudsave/phone_account_change_password_fail", "手机重置密码失败")};
    co_return AccountPair{false, ResetFailText()};
}

}  // namespace

// Registers the frequency settings of five actions with FrequentCheckUtil each time a service is
// constructed. Four tags share the same values.
PasswordAuthService::PasswordAuthService() {
    using Utils::FrequentCheckUtil;
    FrequentCheckUtil::FreshFreezeTime(AccountSdkController::RegisteTag, 5.0f, 0.1f, 5000, 2, 6);
    FrequentCheckUtil::FreshFreezeTime(AccountSdkController::LoginTag, 5.0f, 0.1f, 5000, 2, 6);
    FrequentCheckUtil::FreshFreezeTime(AccountSdkController::ClickForgetPasswordTag, 5.0f, 0.1f, 5000, 2, 6);
    // Sending a code has its own settings, with 60.0 and 60000 where the other tags have 5.0 and
    // 5000.
    FrequentCheckUtil::FreshFreezeTime(AccountSdkController::SendSmsCodeTag, 60.0f, 0.0f, 60000, 1, 6);
    FrequentCheckUtil::FreshFreezeTime(AccountSdkController::VerifySMSCodeTag, 5.0f, 0.1f, 5000, 2, 6);
}

// These four accessors read and write static members of AccountSdkController, so the parents are
// shared by all instances of the service and also decide where GenericLoginResultExtensions shows
// its windows.
engine::Ref<engine::Transform> PasswordAuthService::ShowLoadingTransformParent() const {
    return AccountSdkController::ShowLoadingTransformParent;
}
void PasswordAuthService::SetShowLoadingTransformParent(engine::Ref<engine::Transform> parent) {
    AccountSdkController::ShowLoadingTransformParent = std::move(parent);
}
engine::Ref<engine::Transform> PasswordAuthService::ShowLoadingCloudSaveParent() const {
    return AccountSdkController::ShowLoadingCloudSaveParent;
}
void PasswordAuthService::SetShowLoadingCloudSaveParent(engine::Ref<engine::Transform> parent) {
    AccountSdkController::ShowLoadingCloudSaveParent = std::move(parent);
}

// Failures come back in the pair and, for an active call, through the login event; the exception
// handler argument is not called.
Task<AccountPair> PasswordAuthService::BaseLogin(std::string account, std::string password, AccountExceptionHandler,
                                                 bool activeCall) {
    return Login(std::move(account), std::move(password), activeCall);
}

AccountPair PasswordAuthService::Logout() { return LogoutNow(); }

// Picks the registration by the form of the account. The code is used only for a phone number,
// since an email registration is confirmed by mail.
Task<AccountPair> PasswordAuthService::BaseRegister(std::string account, std::string code, std::string password,
                                                    AccountExceptionHandler exp) {
    const auto manager = Manager();
    const UniversalSdkType type = AccountStateManager::MatchAccountTypeByAccount(account);
    // The same rule as the account-type check before a password login: the type must be accepted,
    // or the configuration must allow login by OAuth only. Nothing is sent and no event is raised
    // on refusal.
    if (!manager->AcceptLoginType(type) && !manager->OnlyLoginByOAuth())
        co_return AccountPair{
            false, AccountTexts::Get("cloudsave/config_not_support_registeType", "当前配置不支持此账号类型进行注册")};
    if (type == UniversalSdkType::Phone) {
        // The arguments are moved away here, which is why the account's type had to be determined
        // beforehand.
        auto registration = RegisterByPhone(std::move(account), std::move(code), std::move(password), std::move(exp));
        co_return co_await registration;
    }
    if (type == UniversalSdkType::Email) {
        auto registration = RegisterByEmail(std::move(account), std::move(password), std::move(exp));
        co_return co_await registration;
    }
    // The type passed the configuration check but is neither a phone number nor an email, so there
    // is no request for it and the text stays empty.
    co_return AccountPair{false, ""};
}

Task<AccountPair> PasswordAuthService::RegisterByEmail(std::string email, std::string password, AccountExceptionHandler) {
    return EmailRegistration(std::move(email), std::move(password));
}

Task<AccountPair> PasswordAuthService::RegisterByPhone(std::string phone, std::string code, std::string password,
                                                       AccountExceptionHandler) {
    return PhoneRegistration(std::move(phone), std::move(code), std::move(password));
}

// Shares SendCode with the email variant below; only the verification kind differs.
Task<AccountPair> PasswordAuthService::SendSmsCode(std::string phoneNumber, AccountExceptionHandler) {
    return SendCode(Wire::VerificationKind::Phone, std::move(phoneNumber));
}

Task<AccountPair> PasswordAuthService::SendEmailVerificationCode(std::string email, AccountExceptionHandler) {
    return SendCode(Wire::VerificationKind::Email, std::move(email));
}

Task<AccountPair> PasswordAuthService::VerifySmsCode(std::string phone, std::string code, AccountExceptionHandler) {
    return VerifyCode(std::move(phone), std::move(code));
}

// Requires a logged-in player. On success the player is logged out once the notice is confirmed.
Task<AccountPair> PasswordAuthService::EmailAccountBindPhone(std::string phone, std::string password, std::string code,
                                                             AccountExceptionHandler) {
    return BindPhone(std::move(phone), std::move(password), std::move(code));
}

// Takes a phone number or an email as the new account, and ends like binding a phone, with a
// notice whose confirm logs out.
Task<AccountPair> PasswordAuthService::BaseChangeAccount(std::string newAccount, std::string password, std::string code,
                                                         AccountExceptionHandler) {
    return ChangeAccount(std::move(newAccount), std::move(password), std::move(code));
}

Task<AccountPair> PasswordAuthService::ResetPasswordByEmail(std::string account, std::string newPassword,
                                                            AccountExceptionHandler) {
    return ResetByEmail(std::move(account), std::move(newPassword));
}

// Expects a code the player has already received; SendSmsCode is the method here that requests
// one.
Task<AccountPair> PasswordAuthService::ResetPasswordByPhone(std::string account, std::string newPassword,
                                                            std::string smsCode, AccountExceptionHandler) {
    return ResetByPhone(std::move(account), std::move(newPassword), std::move(smsCode));
}

}  // namespace Tandelle::Services::Accounts
