#pragma once

// The account front the game calls: bootstrap and configuration, login (renewal of the stored
// session first where the options ask for it, then guest, channel agent or the password UI),
// renewal, logout, profile, binding, inspection and the accounts site's pages in the web view.
// Main thread only: results, events and notices arrive there. Requests and native calls start
// when an operation is called; what follows the answer runs for each subscriber, so the game
// subscribes once to each returned stream.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "corekit/Sdk/Agent/Param/SdkError.h"
#include "corekit/Sdk/Config/ConfigEnums.h"
#include "corekit/Sdk/Config/GameConfig.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "rx/Observable.h"
#include "services/accounts/Features/Accounts/Operators/UserAuthExtensions.h"
#include "services/accounts/StateManager/AccountStateManager.h"
#include "services/accounts/UserAuthService/InspectResult.h"
#include "services/accounts/UserAuthService/UserAuthErrorCodes.h"
#include "services/core/TandelleServiceCore.h"

namespace Tandelle::Services::Accounts {

// What the game starts the account SDK with.
struct AccountSdkConfig {
    std::shared_ptr<Core::TandelleServiceCore> Core;
    std::shared_ptr<CoreKit::Config::GameConfig> Config;
};

// Adjusts the distribution's password-account settings in place, before Bootstrap (the state
// manager reads the password grant when it is made).
class AccountSdkConfigBuilder {
public:
    using Action = std::function<void(AccountSdkConfigBuilder&)>;

    explicit AccountSdkConfigBuilder(std::shared_ptr<CoreKit::Config::GameConfig> config) : Config(std::move(config)) {}

    std::shared_ptr<CoreKit::Config::GameConfig> Config;

    // The same configuration object, changed by the action.
    static std::shared_ptr<CoreKit::Config::GameConfig> Build(std::shared_ptr<CoreKit::Config::GameConfig> config,
                                                              const Action& action);
    AccountSdkConfigBuilder& Run(const Action& action);

    // The first "Password" grant logs in and registers with this type; the matching profile field
    // becomes always editable. Nothing without such a grant.
    void UsePasswordAuthAccountType(CoreKit::Config::PasswordAuthAccountType accountType);
    void DisableProfileFieldByPasswordAccountType(CoreKit::Config::PasswordAuthAccountType accountType);
    void UseComplexPasswordCheck(bool useComplexPasswordCheck);
};

// Deployment settings of the account front.
struct AccountSdkSettings {
    // The accounts site: production, test, and the domain whose endpoints use the test site.
    std::string AccountsSiteUrl = "https://accounts.tandelle.com";
    std::string TestAccountsSiteUrl = "https://accounts.tandelle-test.com";
    std::string TestDomain = "tandelle-test.com";
};

class ISwitchLanguage {
public:
    virtual ~ISwitchLanguage() = default;
    virtual void SwitchLanguage(const std::string& languageStr) = 0;
};

class AccountSdk : public ISwitchLanguage, public std::enable_shared_from_this<AccountSdk> {
public:
    using UniversalSdkType = CoreKit::Config::UniversalSdkType;
    using LoginGenericResult = LoginResult;

    static constexpr float LoadingSeconds = 15;
    static constexpr float ToastSeconds = 4;
    // The renewal: an attempt's reply is awaited this long; retry-set failures are tried again.
    static constexpr auto RenewAttemptTimeout = std::chrono::seconds(10);
    static constexpr auto RenewRetryDelay = std::chrono::seconds(1);
    static constexpr int RenewAttempts = 3;

    struct LoginOptions {
        std::optional<UniversalSdkType> Type;
        std::optional<bool> AutoRenew;
        std::string Extra;
        std::function<void(bool)> AfterRenew;
        bool DisableLoadingScreen = false;
        bool DisableAutoLoginAfterAutoRenew = false;
    };

    struct AgentLoginResponse {
        std::string Json;
    };
    using AgentLoginResult = Core::IResult<AgentLoginResponse, CoreKit::Agent::SdkError>;
    using AgentLoginResultHandle = Utils::ResultHandle<AgentLoginResponse, CoreKit::Agent::SdkError>;

    // A channel agent's failed answer.
    class NativeClientException : public std::runtime_error {
    public:
        NativeClientException(std::string errorCode, std::string reason)
            : std::runtime_error("native client error " + errorCode + ": " + reason),
              ErrorCode(std::move(errorCode)), Reason(std::move(reason)) {}
        std::string ErrorCode;
        std::string Reason;
    };

    // An attempt of the renewal that is worth another try.
    class AutoRenewRetryError : public std::runtime_error {
    public:
        AutoRenewRetryError() : std::runtime_error("AutoRenewRetryError") {}
    };

    enum class BindErrorKind : std::int32_t {
        AlreadyExists = 0,
        NotFound = 1,
        Unauthenticated = 2,
        InvalidArgument = 3,
        UnExpected = 4,
        NativeClientError = 5,
        Timeout = 6,
    };
    enum class GetUserProfileMode : std::int32_t { Local = 0, Remote = 1 };

    using BindFailure = Core::Failure<BindErrorKind>;
    using BindGenericResult = Core::IResult<std::shared_ptr<SdkState>, BindFailure>;
    using BindResultHandle = Utils::ResultHandle<std::shared_ptr<SdkState>, BindFailure>;
    using InspectFailure = Core::Failure<UserAuthService::InspectErrorKind>;
    using InspectGenericResult = Core::IResult<UserAuthService::InspectResult, InspectFailure>;
    using InspectResultHandle = Utils::ResultHandle<UserAuthService::InspectResult, InspectFailure>;

    static AccountSdkSettings Settings();
    static void SetSettings(AccountSdkSettings settings);

    // Starts the account SDK over the front (once per process; a second call makes a new facade
    // and state manager, the process-wide handlers stay registered once).
    static std::shared_ptr<AccountSdk> Bootstrap(const AccountSdkConfig& config);
    // The facade alone: accounts canvas, UI parents, switch-user handling.
    static std::shared_ptr<AccountSdk> Create(std::shared_ptr<Core::TandelleServiceCore> core);
    // For tests: takes back the UI hooks and the localize binder the first start registered, so
    // tests that record the hooks later see only their own.
    static void ResetForTests();
    ~AccountSdk() override;
    AccountSdk(const AccountSdk&) = delete;
    AccountSdk& operator=(const AccountSdk&) = delete;

    bool isInit = false;
    engine::Ref<engine::Transform> Root;
    // The game's own; the SDK does not use it.
    engine::Ref<engine::GameObject> LoginWindow;
    std::shared_ptr<AccountStateManager> StateManager;

    // ---- configuration ----
    void SwitchLanguage(const std::string& languageStr) override;
    void SwitchLanguage(engine::SystemLanguage language);
    AccountSdk& SetCanvasSortingOrder(int order);
    void ShowMsg(const std::string& msg);

    // ---- the account UI (its facade is made on first use, after Bootstrap) ----
    AccountSdk& ShowUiView();
    AccountSdk& HideUiView();
    AccountSdk& ShowAccountData();
    AccountSdk& ShowCloudSaveInfo();
    AccountSdk& ShowCloudInfo();
    AccountSdk& ShowUIRightBottom();
    AccountSdk& HideUIRightBottom();
    void ShowAccountInformationBtn();
    void HideAccountInformationBtn();

    // ---- login ----
    rx::Observable<LoginResultHandle> Login();
    rx::Observable<LoginResultHandle> Login(UniversalSdkType type);
    // String-like extras only, so a literal never picks the bool form.
    template <class S>
        requires std::is_convertible_v<const S&, std::string> && (!std::is_same_v<std::decay_t<S>, bool>)
    rx::Observable<LoginResultHandle> Login(UniversalSdkType type, const S& extra) {
        return LoginWithExtra(type, std::string(extra));
    }
    template <class B>
        requires std::is_same_v<B, bool>
    rx::Observable<LoginResultHandle> Login(UniversalSdkType type, B autoRenew) {
        LoginOptions options;
        options.Type = type;
        options.AutoRenew = autoRenew;
        return Login(options);
    }
    rx::Observable<LoginResultHandle> Login(const LoginOptions& options);
    LoginOptions GetDefaultLoginOptionsByLoginType(UniversalSdkType type) const;
    bool HasSession() const;
    // Throws "invalid agent config" when the hub has no account agent of the type.
    rx::Observable<AgentLoginResultHandle> AgentLogin(UniversalSdkType type, const std::string& extra = "");
    void AgentLogout(UniversalSdkType type);
    void Logout(std::function<void()> onLogout = nullptr, bool isNeedWarning = true);

    // ---- renewal ----
    rx::Observable<LoginResultHandle> Renew();
    rx::Observable<LoginResultHandle> Renew(UniversalSdkType loginType);

    // ---- profile, binding, web pages ----
    rx::Observable<std::shared_ptr<SdkState>> GetUserProfile(GetUserProfileMode mode = GetUserProfileMode::Remote);
    User GetUserInfo() const;
    rx::Observable<InspectResultHandle> Inspect(UniversalSdkType type = UniversalSdkType::Unknown);
    rx::Observable<BindResultHandle> Bind(UniversalSdkType type = UniversalSdkType::Unknown, const std::string& extra = "");
    void BindPhone();
    void BindEmail();
    void LogOff();
    static std::string GetLogOffURL();

private:
    explicit AccountSdk(std::shared_ptr<Core::TandelleServiceCore> core);

    rx::Observable<LoginResultHandle> LoginWithExtra(UniversalSdkType type, std::string extra);
    rx::Observable<LoginResultHandle> LoginByUniversalType(UniversalSdkType type, bool autoRenew, const std::string& extra,
                                                           bool disableLoadingScreen);
    rx::Observable<LoginResultHandle> LoginByGuest();
    rx::Observable<LoginResultHandle> LoginByAgent(UniversalSdkType type, const std::string& extra);
    rx::Observable<LoginResultHandle> LoginByPasswordAuth();
    rx::Observable<LoginResultHandle> LoginByCredentialAndSendEvent(UniversalSdkType type, const std::string& credential);
    void OnSwitchUserHandle(const std::string& credential, const CoreKit::Agent::AgentRef& agent);
    void OpenAccountPage(const std::string& redirect, bool bindPage, bool email);

    std::shared_ptr<AccountStateManager> Manager() const;
    engine::Ref<CoreKit::Agent::AgentHub> Hub() const;

    std::shared_ptr<Core::TandelleServiceCore> core_;
    platform::Event<std::string, CoreKit::Agent::AgentRef>::Token switchUserToken_ = 0;
};

}  // namespace Tandelle::Services::Accounts
