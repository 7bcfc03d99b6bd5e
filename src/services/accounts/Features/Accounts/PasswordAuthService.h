#pragma once

// The service behind the password-account screens: accounts named by a phone number or an e-mail
// address. Each operation calls one user-auth or user-profile operation and answers (ok, message)
// with a player text; login, registration and logout also change the account state and raise the
// account events. Input checks, throttles, loading windows and toasts are the controller's.
// Main thread only; every reply is handled back on the main thread.

#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "engine/Transform.h"
#include "task/Task.h"

namespace Tandelle::Services::Accounts {

// (ok, a player text ready to show).
using AccountPair = std::pair<bool, std::string>;
// Handed to the service by the controller; the service reports its failures in the pair instead.
using AccountExceptionHandler = std::function<void(std::exception_ptr)>;

class PasswordAuthService {
public:
    // Installs the throttle table of the controller's tags (and resets their lock lengths).
    PasswordAuthService();

    // The controller's two UI parents: one value shared with AccountSdkController.
    engine::Ref<engine::Transform> ShowLoadingTransformParent() const;
    void SetShowLoadingTransformParent(engine::Ref<engine::Transform> parent);
    engine::Ref<engine::Transform> ShowLoadingCloudSaveParent() const;
    void SetShowLoadingCloudSaveParent(engine::Ref<engine::Transform> parent);

    // `activeCall`: raise the login-result event and show the bind-phone warning.
    platform::Task<AccountPair> BaseLogin(std::string account, std::string password, AccountExceptionHandler exp,
                                          bool activeCall);
    AccountPair Logout();

    // By the account's form: a phone number registers by phone with the code, an e-mail address by
    // e-mail (no code).
    platform::Task<AccountPair> BaseRegister(std::string account, std::string code, std::string password,
                                             AccountExceptionHandler exp);
    platform::Task<AccountPair> RegisterByEmail(std::string email, std::string password, AccountExceptionHandler exp);
    platform::Task<AccountPair> RegisterByPhone(std::string phone, std::string code, std::string password,
                                                AccountExceptionHandler exp);

    platform::Task<AccountPair> SendSmsCode(std::string phoneNumber, AccountExceptionHandler exp);
    platform::Task<AccountPair> SendEmailVerificationCode(std::string email, AccountExceptionHandler exp);
    platform::Task<AccountPair> VerifySmsCode(std::string phone, std::string code, AccountExceptionHandler exp);

    // Logged-in accounts only. `password` is the account's current one, `code` the one sent to the
    // new phone or address.
    platform::Task<AccountPair> EmailAccountBindPhone(std::string phone, std::string password, std::string code,
                                                      AccountExceptionHandler exp);
    platform::Task<AccountPair> BaseChangeAccount(std::string newAccount, std::string password, std::string code,
                                                  AccountExceptionHandler exp);

    platform::Task<AccountPair> ResetPasswordByEmail(std::string account, std::string newPassword,
                                                     AccountExceptionHandler exp);
    platform::Task<AccountPair> ResetPasswordByPhone(std::string account, std::string newPassword, std::string smsCode,
                                                     AccountExceptionHandler exp);
};

}  // namespace Tandelle::Services::Accounts
