#pragma once

// The account SDK's UI-facing controller of the password-account views. Each operation checks the
// player's input, applies its click throttle, shows the loading window, awaits the password-account
// service and answers (ok, message), mostly with a toast of the message. Its two UI parents are
// where every loading window, toast and dialog of the account SDK and the payments is shown; the
// account front sets both once. Main thread only.

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "corekit/Sdk/Config/UniversalSdkType.h"
#include "engine/Transform.h"
#include "services/accounts/Features/Accounts/PasswordAuthService.h"
#include "task/Task.h"

namespace Tandelle::Services::Accounts {

// An operation this SDK does not offer.
class NotImplementedError : public std::logic_error {
public:
    NotImplementedError() : std::logic_error("The method or operation is not implemented.") {}
};

class AccountSdkController {
public:
    // The click-throttle tags; SMS and e-mail code sends share one.
    static constexpr const char* LoginTag = "LoginTag";
    static constexpr const char* RegisteTag = "RegisteTag";
    static constexpr const char* ClickForgetPasswordTag = "ClickForgetPasswordTag";
    static constexpr const char* SendSmsCodeTag = "SendSmsCodeTag";
    static constexpr const char* VerifySMSCodeTag = "VerifySMSCodeTag";

    // The kinds of account data the account views display.
    enum class DataType : std::int32_t { Email = 0, Phone = 1, DeviceId = 2, UUID = 3, CloudSaveIdentify = 4 };

    // Main thread only. None until the account front is constructed.
    static inline engine::Ref<engine::Transform> ShowLoadingTransformParent;
    static inline engine::Ref<engine::Transform> ShowLoadingCloudSaveParent;

    // Logs the exception (or that none was caught) as an error; answers the server-error text.
    static std::string expFunc(std::exception_ptr exception);

    // A phone number (Phone) or an e-mail address (Email); else (false, Unknown) and checkResult
    // gets the account-format text. checkResult is written only on failure.
    static std::pair<bool, CoreKit::Config::LoginType> CheckAccountValid(std::string_view str, std::string& checkResult);
    // A login password: 6 to 32 UTF-16 units, not blank. checkResult is written only on failure.
    static bool CheckLoginPasswordValid(std::string_view str, std::string& checkResult);

    // Login and logout.
    static platform::Task<AccountPair> BaseLogin(std::string account, std::string password, AccountExceptionHandler exp,
                                                 bool needSetChangeSvrMaxCount);
    static platform::Task<AccountPair> DefaultLogin();
    static platform::Task<AccountPair> EmailOrPhoneLogin(std::string account, std::string password);
    static AccountPair LogoutAll();
    static void ExternalLogout();

    // Registration.
    static platform::Task<AccountPair> BaseRegeiste(std::string account, std::string code, std::string password,
                                                    std::string confirmPassword, AccountExceptionHandler exp);
    static platform::Task<AccountPair> CommonRegiste(std::string registeAccount, std::string verificationCode,
                                                     std::string password, std::string confirmPassword);
    static platform::Task<AccountPair> EmailRegiste(std::string email, std::string verificationCode,
                                                    std::string password, std::string confirmPassword);
    static platform::Task<AccountPair> PhoneRegiste(std::string phoneNumber, std::string verificationCode,
                                                    std::string password, std::string confirmPassword);
    // Always fails with NotImplementedError.
    static platform::Task<AccountPair> ChannelUidRegiste();
    static platform::Task<AccountPair> UnbindMac();

    // Verification codes. SendSmsCode asks the player to confirm the number first.
    static platform::Task<AccountPair> SendSmsCode(std::string phoneNumber);
    static platform::Task<AccountPair> SendEmailCode(std::string email);
    static platform::Task<AccountPair> VerifySmsCode(std::string phoneNumber, std::string smsCode);

    // Password resets.
    static platform::Task<AccountPair> BaseChangePassword(std::string account, std::string newpassword,
                                                          std::string smsCode, AccountExceptionHandler exp);
    static platform::Task<AccountPair> CommonChangePassword(std::string account, std::string newpassword,
                                                            std::string confirmPassword, std::string smdCode);
    static platform::Task<AccountPair> EmailChangePassword(std::string account, std::string newpassword,
                                                           std::string confirmPassword);
    static platform::Task<AccountPair> PhoneChangePassword(std::string account, std::string newpassword,
                                                           std::string confirmPassword, std::string smsCode);

    // Account changes of the logged-in player.
    static platform::Task<AccountPair> EmailAccountBindPhone(std::string phone, std::string password, std::string code);
    static platform::Task<AccountPair> BaseChangeAccount(std::string newAccount, std::string password,
                                                         std::string code, AccountExceptionHandler exp);
    static platform::Task<AccountPair> CommonChangeAccount(std::string newAccount, std::string password,
                                                           std::string code, std::string confirmNewAccount);
    static platform::Task<AccountPair> EmailChangeAccount(std::string newAccount, std::string password,
                                                          std::string code);
    static platform::Task<AccountPair> PhoneChangeAccount(std::string newAccount, std::string password,
                                                          std::string code);

private:
    // The one service, made on first use; making it configures the throttle tags.
    static PasswordAuthService& Agent();
};

}  // namespace Tandelle::Services::Accounts
