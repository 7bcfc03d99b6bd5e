// The controller's registration, verification-code, password and account-change operations.
#include <stdexcept>

#include "engine/Random.h"
#include "services/accounts/Features/Accounts/AccountSdkController.h"
#include "services/accounts/Features/Accounts/AccountTexts.h"
#include "services/accounts/Features/Accounts/ControllerSupport.h"
#include "services/accounts/StateManager/AccountStateManager.h"
#include "services/accounts/Utils/FrequentCheckUtil.h"
#include "services/accounts/Utils/RegexUtil.h"
#include "services/accounts/Utils/UI/CloudSaveUiUtil.h"
#include "services/accounts/Utils/UI/CommonUiUtil.h"
#include "services/core/Libs/Logger/LogHelper.h"
#include "services/types/TypeName.h"

namespace Tandelle::Services::Accounts {
namespace {

using namespace ControllerSupport;
using Core::Libs::LogHelper;
using Utils::CommonUiUtil;
using Utils::RegexUtil;
using platform::Task;

// Checks the player's input for registration, code, password and account changes, then passes it
// to the password-account service. The email and phone variants validate and toast, while the Base
// operations under them call the service, with a throttle and loading window for registration and
// password resets. The Common operations only choose a variant. An exception slot links the
// layers: its handler travels down with the call, and Pick reads the slot once the call has
// finished. SendSmsCode differs in that it waits on a completion source which the buttons of a
// dialog fulfil.
constexpr float ChangePasswordLoadingSeconds = 10.0f;

std::string Text(std::string_view key, std::string_view defaultText) { return AccountTexts::Get(key, defaultText); }
std::string PhoneFormatText() {
    return Text("cloudsave/phone_format_invalid", "手机号格式不正确，请输入正确的手机号格式");
}
std::string EmailFormatText() {
    return Text("cloudsave/email_format_invalid", "邮箱格式不正确，请输入正确的邮箱格式");
}
std::string SixDigitsText() { return Text("cloudsave/input_six_number_smscode", "请输入您收到的六位数字验证码"); }
std::string DifferentPasswordText() { return Text("cloudsave/different_password", "两次输入密码不一致，请检查密码"); }
std::string PasswordEmptyText() { return Text("Err/Passwd_format_err", "密码不能为空"); }

// The common exit for refused input: the player sees the same text that the caller gets. The toast
// comes first because the text is then moved into the pair.
AccountPair Refuse(std::string text) {
    Toast(text);
    return {false, std::move(text)};
}

void RaiseSignUp(const AccountGenericResult& result) { Manager()->Events.OnSignUpResultAction(result); }

// After a throttle refusal of a code send: a short random wait instead of the whole lock.
float ShortWaitSeconds() { return 1.0f + engine::Random::value(); }

// Resend countdown of the views, at the current lock length of the shared code tag.
void StartResendCountdown() {
    CommonUiUtil::SetWaitSmsText(Utils::FrequentCheckUtil::GetFreezeTime(AccountSdkController::SendSmsCodeTag, false));
}

// Awaits `call`, takes the exception slot's pair when it holds one, and toasts the message.
Task<AccountPair> PickAndToast(Task<AccountPair> call, ExceptionSlotPtr slot) {
    AccountPair result = co_await call;
    result = Pick(slot, std::move(result));
    Toast(result.second);
    co_return result;
}

// The confirm button of the code dialog; only `done` reports the outcome.
Task<void> ConfirmSmsSend(PasswordAuthService* agent, platform::TaskCompletionSource<AccountPair> done,
                          std::string phoneNumber, ExceptionSlotPtr slot) {
    const auto& parent = AccountSdkController::ShowLoadingCloudSaveParent;
    if (CheckFrequent(AccountSdkController::SendSmsCodeTag).first) {
        ShowLoading(parent, ShortWaitSeconds());
        done.TrySetResult(AccountPair{false, TooOftenText()});
        co_return;
    }
    ShowLoading(parent, RequestLoadingSeconds);
    auto send = agent->SendSmsCode(std::move(phoneNumber), HandlerFor(slot));
    AccountPair result = co_await send;
    if (result.first) StartResendCountdown();
    // Hidden first: the completion resumes the caller at once, and its toast comes after the window.
    HideLoading(parent);
    done.TrySetResult(std::move(result));
}

}  // namespace

// Different passwords are refused before the throttle is consulted, so such a click does not reach
// CheckFrequent. Both refusals raise the sign-up event here but leave the toast to the caller.
Task<AccountPair> AccountSdkController::BaseRegeiste(std::string account, std::string code, std::string password,
                                                     std::string confirmPassword, AccountExceptionHandler exp) {
    auto& agent = Agent();
    // Worked out first because the refusals below need it for their event and the account is moved
    // away later.
    const UniversalSdkType type = AccountStateManager::MatchAccountTypeByAccount(account);
    if (confirmPassword != password) {
        Utils::CloudSaveUiUtil::OnPasswordDiffAction();
        RaiseSignUp(Failed(type, "PasswordDifferent"));
        co_return AccountPair{false, DifferentPasswordText()};
    }
    const auto [locked, seconds] = CheckFrequent(RegisteTag);
    if (locked) {
        ShowLoading(ShowLoadingTransformParent, seconds);
        RaiseSignUp(Failed(type, "FrequentClick"));
        co_return AccountPair{false, TooOftenText()};
    }
    ShowLoading(ShowLoadingTransformParent, RequestLoadingSeconds);
    auto registration = agent.BaseRegister(std::move(account), std::move(code), std::move(password), std::move(exp));
    AccountPair result = co_await registration;
    HideLoading(ShowLoadingTransformParent);
    co_return result;
}

// Not a coroutine: it returns the chosen operation's task as it is. E-mail is tested before phone,
// and an account that is neither ends in the failed task of ChannelUidRegiste, without a toast.
Task<AccountPair> AccountSdkController::CommonRegiste(std::string registeAccount, std::string verificationCode,
                                                      std::string password, std::string confirmPassword) {
    if (RegexUtil::IsEmail(registeAccount))
        return EmailRegiste(std::move(registeAccount), std::move(verificationCode), std::move(password),
                            std::move(confirmPassword));
    if (RegexUtil::IsPhoneNumber(registeAccount))
        return PhoneRegiste(std::move(registeAccount), std::move(verificationCode), std::move(password),
                            std::move(confirmPassword));
    return ChannelUidRegiste();
}

Task<AccountPair> AccountSdkController::EmailRegiste(std::string email, std::string verificationCode,
                                                     std::string password, std::string confirmPassword) {
    Agent();
    const auto slot = FreshSlot();
    std::string errMsg;
    std::string text;
    // errMsg is the reason for the event and also the flag that a check failed; text is what the
    // player reads. The password is examined only when the address is well formed, so one reason
    // at most is reported.
    if (!RegexUtil::IsEmail(email)) {
        errMsg = "InvalidEmail";
        text = EmailFormatText();
    } else if (!RegexUtil::ValidatePassword(password, text)) {
        errMsg = "InvalidPassword";
    }
    if (!errMsg.empty()) {
        // Built by hand and not through Failed, so that the event can also carry the entered
        // address under "account".
        AccountFailure failure;
        failure.Error = AccountFailResult(UniversalSdkType::Email, errMsg);
        failure.Details = {{"account", email}};
        RaiseSignUp(AccountGenericResult::Err(std::move(failure)));
        co_return Refuse(std::move(text));
    }
    auto registration = PickAndToast(BaseRegeiste(std::move(email), std::move(verificationCode), std::move(password),
                                     std::move(confirmPassword), HandlerFor(slot)), slot);
    co_return co_await registration;
}

Task<AccountPair> AccountSdkController::PhoneRegiste(std::string phoneNumber, std::string verificationCode,
                                                     std::string password, std::string confirmPassword) {
    Agent();
    const auto slot = FreshSlot();
    std::string accountText;
    std::string passwordText;
    // Both checks run, each with its own text, so the reason can name both failures. When both
    // fail, the player is shown the password text.
    const bool accountOk = CheckAccountValid(phoneNumber, accountText).first;
    const bool passwordOk = RegexUtil::ValidatePassword(password, passwordText);
    if (!accountOk || !passwordOk) {
        const char* reason = !accountOk && !passwordOk ? "InvalidAccount&Password"
                             : !passwordOk             ? "InvalidPassword"
                                                       : "InvalidAccount";
        RaiseSignUp(Failed(UniversalSdkType::Phone, reason));
        co_return Refuse(!passwordOk ? passwordText : Text("cloudsave/account_invalid", "账号格式不正确"));
    }
    // CheckAccountValid also accepts e-mail addresses, so one can get past the block above. It is
    // stopped here with the phone-format toast and without a sign-up event.
    if (!RegexUtil::IsPhoneNumber(phoneNumber)) co_return Refuse(PhoneFormatText());
    auto registration = PickAndToast(BaseRegeiste(std::move(phoneNumber), std::move(verificationCode), std::move(password),
                                     std::move(confirmPassword), HandlerFor(slot)), slot);
    co_return co_await registration;
}

// The error is put into the task and not thrown from the call, so a caller meets it when it awaits
// the task or reads its result.
Task<AccountPair> AccountSdkController::ChannelUidRegiste() {
    return Task<AccountPair>::FromException(std::make_exception_ptr(NotImplementedError()));
}

Task<AccountPair> AccountSdkController::UnbindMac() {
    ShowLoading(ShowLoadingCloudSaveParent, RequestLoadingSeconds);
    HideLoading(ShowLoadingCloudSaveParent);
    Toast("");
    return Task<AccountPair>::FromResult(AccountPair{false, ""});
}

// Checks the number, opens a dialog and then waits for a button. Confirm runs ConfirmSmsSend,
// which does the throttle check and the sending; cancel answers directly. Whichever way `done` is
// completed, its message is toasted once, at the end.
Task<AccountPair> AccountSdkController::SendSmsCode(std::string phoneNumber) {
    auto& agent = Agent();
    const auto slot = FreshSlot();
    if (!RegexUtil::IsPhoneNumber(phoneNumber)) co_return Refuse(PhoneFormatText());
    if (CommonUiUtil::ShowNewDialogAction.Empty()) {
        // The send waits for the player's confirmation, which nothing could ask for.
        LogHelper::Instance().LogError("SendSmsCode: no dialog to confirm the phone number");
        co_return AccountPair{false, ""};
    }
    // Copies of this source go into the button callbacks and complete the same task that is
    // awaited below.
    const platform::TaskCompletionSource<AccountPair> done;
    const std::string content =
        AccountTexts::Replace0(Text("cloudsave/goto_send_smdcode", "我们将发送验证码短信到这个号码 +86 {0}"), phoneNumber);
    // Everything is captured by value except the service, whose pointer stays valid because
    // Agent() keeps it in a static.
    CommonUiUtil::LabelledAction confirm{
        Text("cloudsave/confirm", "确定"), [agent = &agent, done, phoneNumber, slot] {
            ConfirmSmsSend(agent, done, phoneNumber, slot).Then([done](const Task<void>& step) {
                try {
                    // Result() rethrows whatever ConfirmSmsSend threw. Without this step the
                    // exception would go unnoticed, `done` would stay incomplete and SendSmsCode
                    // would never resume. The window is hidden here because the throw may have
                    // skipped the normal hide.
                    step.Result();
                } catch (...) {
                    LogHelper::Instance().LogError("SendSmsCode failed: " + Core::ExceptionText(std::current_exception()));
                    HideLoading(ShowLoadingCloudSaveParent);
                    done.TrySetResult(AccountPair{false, ""});
                }
            });
        }};
    CommonUiUtil::LabelledAction cancel{Text("cloudsave/cancel", "取消"), [done] {
                                            done.TrySetResult(AccountPair{false, Text("cloudsave/user_cancel", "取消发送")});
                                        }};
    CommonUiUtil::ShowDialogWindow(ShowLoadingCloudSaveParent, Text("cloudsave/confirm_phone_number", "确认手机号码"),
                                   content, confirm, cancel);
    // Suspends until a button callback completes `done`; the dialog call itself gives no answer.
    AccountPair result = co_await done.GetTask();
    result = Pick(slot, std::move(result));
    Toast(result.second);
    co_return result;
}

Task<AccountPair> AccountSdkController::SendEmailCode(std::string email) {
    auto& agent = Agent();
    const auto slot = FreshSlot();
    if (!RegexUtil::IsEmail(email)) co_return Refuse(Text("Err/Email_format_err", "邮箱格式错误，请输入正确的邮箱格式"));
    // The tag is shared with SMS sends, so a recent SMS code can also hold back an e-mail code.
    // The refusal shows a window for the short random wait, not for the lock's remaining seconds.
    if (CheckFrequent(SendSmsCodeTag).first) {
        ShowLoading(ShowLoadingCloudSaveParent, ShortWaitSeconds());
        co_return Refuse(TooOftenText());
    }
    ShowLoading(ShowLoadingCloudSaveParent, RequestLoadingSeconds);
    auto send = agent.SendEmailVerificationCode(std::move(email), HandlerFor(slot));
    AccountPair result = co_await send;
    if (result.first) {
        StartResendCountdown();
        Toast(Text("cloudsave/email_sent", "已发送邮件到绑定的邮箱，请在邮箱中确认修改操作"));
    }
    HideLoading(ShowLoadingCloudSaveParent);
    result = Pick(slot, std::move(result));
    Toast(result.second);
    co_return result;
}

// The tests form one chain, so the throttle is consulted only for a well-formed number and a
// six-digit code. Each branch just sets result, which lets a single toast at the end serve them
// all. A loading window appears only for the throttle refusal.
Task<AccountPair> AccountSdkController::VerifySmsCode(std::string phoneNumber, std::string smsCode) {
    auto& agent = Agent();
    AccountPair result;
    if (!RegexUtil::IsPhoneNumber(phoneNumber)) {
        result = {false, PhoneFormatText()};
    } else if (!RegexUtil::IsSixNumber(smsCode)) {
        result = {false, SixDigitsText()};
    } else if (const auto [locked, seconds] = CheckFrequent(VerifySMSCodeTag); locked) {
        ShowLoading(ShowLoadingCloudSaveParent, seconds);
        result = {false, TooOftenText()};
    } else {
        const auto slot = FreshSlot();
        auto verify = agent.VerifySmsCode(std::move(phoneNumber), std::move(smsCode), HandlerFor(slot));
        AccountPair pair = co_await verify;
        result = Pick(slot, std::move(pair));
    }
    Toast(result.second);
    co_return result;
}

// Chooses the service call from the account's own type. smsCode is used for phone accounts only,
// which is why EmailChangePassword passes an empty one. It shows no toast; the callers add it
// through PickAndToast.
Task<AccountPair> AccountSdkController::BaseChangePassword(std::string account, std::string newpassword,
                                                           std::string smsCode, AccountExceptionHandler exp) {
    auto& agent = Agent();
    if (const auto [locked, seconds] = CheckFrequent(ClickForgetPasswordTag); locked) {
        ShowLoading(ShowLoadingCloudSaveParent, seconds);
        co_return AccountPair{false, TooOftenText()};
    }
    ShowLoading(ShowLoadingTransformParent, ChangePasswordLoadingSeconds);
    // Stays the answer when the account is neither phone nor e-mail: no service call is made and
    // the message is empty.
    AccountPair result{false, ""};
    const UniversalSdkType type = AccountStateManager::MatchAccountTypeByAccount(account);
    if (type == UniversalSdkType::Phone) {
        auto reset = agent.ResetPasswordByPhone(std::move(account), std::move(newpassword), std::move(smsCode), std::move(exp));
        result = co_await reset;
    } else if (type == UniversalSdkType::Email) {
        auto reset = agent.ResetPasswordByEmail(std::move(account), std::move(newpassword), std::move(exp));
        result = co_await reset;
    }
    HideLoading(ShowLoadingTransformParent);
    co_return result;
}

// An account must have the right format and its login type must be accepted by the manager. A
// well-formed address therefore still ends in the account-format refusal when e-mail login is not
// accepted.
Task<AccountPair> AccountSdkController::CommonChangePassword(std::string account, std::string newpassword,
                                                             std::string confirmPassword, std::string smdCode) {
    const auto manager = Manager();
    if (RegexUtil::IsEmail(account) && manager->AcceptLoginType(UniversalSdkType::Email)) {
        auto change = EmailChangePassword(std::move(account), std::move(newpassword), std::move(confirmPassword));
        co_return co_await change;
    }
    if (RegexUtil::IsPhoneNumber(account) && manager->AcceptLoginType(UniversalSdkType::Phone)) {
        auto change = PhoneChangePassword(std::move(account), std::move(newpassword), std::move(confirmPassword),
                                          std::move(smdCode));
        co_return co_await change;
    }
    co_return Refuse(Text("cloudsave/account_invalid", "账号格式不正确"));
}

// The checks run from address to matching passwords to password rule, and the first failure is the
// only one shown. The throttle comes later, inside BaseChangePassword, so refused input does not
// reach it.
Task<AccountPair> AccountSdkController::EmailChangePassword(std::string account, std::string newpassword,
                                                            std::string confirmPassword) {
    const auto slot = FreshSlot();
    if (!RegexUtil::IsEmail(account)) co_return Refuse(EmailFormatText());
    if (newpassword != confirmPassword) {
        Utils::CloudSaveUiUtil::OnPasswordDiffAction();
        co_return Refuse(DifferentPasswordText());
    }
    if (std::string rule; !RegexUtil::ValidatePassword(newpassword, rule)) co_return Refuse(std::move(rule));
    auto change = PickAndToast(BaseChangePassword(std::move(account), std::move(newpassword), "", HandlerFor(slot)),
                               slot);
    co_return co_await change;
}

Task<AccountPair> AccountSdkController::PhoneChangePassword(std::string account, std::string newpassword,
                                                            std::string confirmPassword, std::string smsCode) {
    const auto slot = FreshSlot();
    if (!RegexUtil::IsPhoneNumber(account)) co_return Refuse(PhoneFormatText());
    // The code is tested before the passwords, so a wrong code hides a password mismatch until it
    // is corrected.
    if (!RegexUtil::IsSixNumber(smsCode)) co_return Refuse(SixDigitsText());
    if (newpassword != confirmPassword) {
        Utils::CloudSaveUiUtil::OnPasswordDiffAction();
        co_return Refuse(DifferentPasswordText());
    }
    if (std::string rule; !RegexUtil::ValidatePassword(newpassword, rule)) co_return Refuse(std::move(rule));
    auto change = PickAndToast(
        BaseChangePassword(std::move(account), std::move(newpassword), std::move(smsCode), HandlerFor(slot)), slot);
    co_return co_await change;
}

// Only the phone format is checked here; password and code go to the service as entered. This path
// has no throttle and no loading window of its own.
Task<AccountPair> AccountSdkController::EmailAccountBindPhone(std::string phone, std::string password, std::string code) {
    auto& agent = Agent();
    if (!RegexUtil::IsPhoneNumber(phone)) co_return Refuse(PhoneFormatText());
    const auto slot = FreshSlot();
    auto bind = PickAndToast(
        agent.EmailAccountBindPhone(std::move(phone), std::move(password), std::move(code), HandlerFor(slot)), slot);
    co_return co_await bind;
}

// Hands the service's task straight back, with no check, throttle or window; the email and phone
// variants have checked the input by then.
Task<AccountPair> AccountSdkController::BaseChangeAccount(std::string newAccount, std::string password,
                                                          std::string code, AccountExceptionHandler exp) {
    return Agent().BaseChangeAccount(std::move(newAccount), std::move(password), std::move(code), std::move(exp));
}

Task<AccountPair> AccountSdkController::CommonChangeAccount(std::string newAccount, std::string password,
                                                            std::string code, std::string) {
    const auto manager = Manager();
    if (manager->State->Status != LoginStatus::LoggedIn) co_return Refuse(Text("cloudsave/not_login", "您尚未登录，请先登录"));
    // The view's login type picks the route, not the format of newAccount. If the view is not
    // EmailOnly, an e-mail address goes to PhoneChangeAccount and is refused there for its phone
    // format.
    if (manager->State->View.LoginPlaneType == LoginPlaneType::EmailOnly) {
        auto change = EmailChangeAccount(std::move(newAccount), std::move(password), std::move(code));
        co_return co_await change;
    }
    auto change = PhoneChangeAccount(std::move(newAccount), std::move(password), std::move(code));
    co_return co_await change;
}

Task<AccountPair> AccountSdkController::EmailChangeAccount(std::string newAccount, std::string password,
                                                           std::string code) {
    const auto slot = FreshSlot();
    const auto manager = Manager();
    if (newAccount.empty() || newAccount == manager->State->User.Email.value_or("") || !RegexUtil::IsEmail(newAccount))
        co_return Refuse(Text("cloudsave/email_already_in_use", "邮箱已被使用"));
    if (!RegexUtil::IsSixNumber(code)) co_return Refuse(SixDigitsText());
    // The password is only required to be non-empty; unlike in registration, ValidatePassword is
    // not applied.
    if (password.empty()) co_return Refuse(PasswordEmptyText());
    auto change = PickAndToast(
        BaseChangeAccount(std::move(newAccount), std::move(password), std::move(code), HandlerFor(slot)), slot);
    co_return co_await change;
}

Task<AccountPair> AccountSdkController::PhoneChangeAccount(std::string newAccount, std::string password,
                                                           std::string code) {
    const auto slot = FreshSlot();
    const auto manager = Manager();
    if (newAccount.empty() || !RegexUtil::IsPhoneNumber(newAccount)) co_return Refuse(PhoneFormatText());
    // A player without a stored phone number is compared with an empty string, which cannot match
    // because an empty newAccount was refused above.
    if (newAccount == manager->State->User.Phone.value_or(""))
        co_return Refuse(Text("cloudsave/change_phonenumber_different", "请修改不同的手机号"));
    if (!RegexUtil::IsSixNumber(code)) co_return Refuse(SixDigitsText());
    if (password.empty()) co_return Refuse(PasswordEmptyText());
    // newAccount is moved only here, after the last check that reads it. The same slot goes to
    // HandlerFor and PickAndToast, which ties the service's exception to this call's answer.
    auto change = PickAndToast(
        BaseChangeAccount(std::move(newAccount), std::move(password), std::move(code), HandlerFor(slot)), slot);
    co_return co_await change;
}

}  // namespace Tandelle::Services::Accounts
