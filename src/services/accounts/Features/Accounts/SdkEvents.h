#pragma once

// The account SDK's notification hub. The handler lists belong to the class (one of each per
// process); the game subscribes at any time, before or after bootstrap, from any thread. Every
// raiser runs each handler in the order added and catches per handler: a throwing handler is
// logged ("<raiser> Get Err:<exception>") and the handlers after it still run, so one failing
// subscriber never hides a login from the payments or stops a privacy refusal's quit.

#include <memory>
#include <optional>
#include <string>

#include "services/accounts/Features/Accounts/AccountResults.h"
#include "services/accounts/Features/Accounts/HandlerList.h"
#include "services/accounts/Features/Accounts/LoginErrorCode.h"
#include "services/accounts/StateManager/SdkState.h"

namespace Tandelle::Services::Accounts {

// The result of an account switch: the state, or the login error.
using AccountChangeResult = Core::IResult<std::shared_ptr<SdkState>, Core::Failure<LoginErrorCode>>;

class SdkEvents {
public:
    using ResultHandlers = HandlerList<void(const AccountGenericResult&)>;

    // Events: Add subscribes, Remove unsubscribes.
    static inline HandlerList<void()> OnInitialized;
    static inline HandlerList<void()> OnShowPrivacyPolicy;
    static inline HandlerList<std::optional<std::string>()> OnGetLocalDeviceId;
    static inline HandlerList<std::optional<std::string>()> OnGetLocalDataId;
    static inline ResultHandlers LoginResultAction;
    static inline ResultHandlers LoginResultForRealName;
    static inline HandlerList<void(bool)> LogoutAction;
    static inline ResultHandlers SignUpResultAction;
    static inline HandlerList<void(const AccountChangeResult&)> OnAccountChange;
    static inline ResultHandlers RenewResultAction;
    static inline HandlerList<void()> OnClickBindApple;
    static inline HandlerList<void()> OnClickBindGoogle;
    static inline HandlerList<bool()> OnGetLegencyAvailable;

    // Open lists, changed on the main thread by the code that uses them.
    static inline HandlerList<void(const std::string& state, const std::string& extra)> OnBindPhone;
    static inline HandlerList<void(const std::string& state, const std::string& extra)> OnBindEmail;
    static inline HandlerList<void(const std::string& extra)> OnDisAgreePrivacy;

    static void BindPhone(const std::string& state, const std::string& extra);
    static void BindEmail(const std::string& state, const std::string& extra);

    void Initialized() const;
    void DisAgreePrivacy(const std::string& extra) const;
    void ShowPrivacyPolicy() const;
    // The last handler's answer; nullopt with no handler.
    std::optional<std::string> GetLocalDeviceId() const;
    std::optional<std::string> GetLocalDataId() const;
    void OnLoginResultAction(const AccountGenericResult& result) const;
    void OnLoginResultForRealName(const AccountGenericResult& result) const;
    void OnLogoutAction(bool flag) const;
    void OnSignUpResultAction(const AccountGenericResult& result) const;
    void OnAccountChanged(const AccountChangeResult& result) const;
    void OnRenewResultAction(const AccountGenericResult& result) const;
    void ClickBindApple() const;
    void ClickBindGoogle() const;
    // The last handler's answer; false with no handler.
    bool GetLegencyAvailable() const;
};

}  // namespace Tandelle::Services::Accounts
