// The login and logout operations of the account front.

#include <memory>

#include "json/Json.h"
#include "rx/Subject.h"
#include "services/accounts/Features/Accounts/AccountSdk.h"
#include "services/accounts/Features/Accounts/AccountSdkController.h"
#include "services/accounts/Features/Accounts/AccountSdkInternal.h"
#include "services/accounts/Features/Accounts/AccountTexts.h"
#include "services/accounts/Features/Accounts/Operators/GenericLoginResultExtensions.h"
#include "services/accounts/Features/Localize/Localization.h"
#include "services/accounts/StateManager/Cache.h"
#include "services/accounts/Utils/EventSystem.h"
#include "services/accounts/Utils/UI/CommonUiUtil.h"
#include "services/core/Libs/Logger/LogHelper.h"
#include "services/types/TypeName.h"

namespace Tandelle::Services::Accounts {
namespace {

using CoreKit::Config::UniversalSdkType;
using Core::Errors::ApiException;
using Core::Libs::LogHelper;
using Utils::CommonUiUtil;
using Observable = rx::Observable<LoginResultHandle>;

// Turns a login request into a stream that carries a LoginResultHandle, by renewing the stored
// session, by sending a guest or native agent credential to the auth service, or by waiting for
// the account UI. Login resolves the options and tries renewal, LoginByUniversalType picks the
// route for a fresh login, and Login's last step records the session agent or logs the agent out.
// Refusals travel as Err values inside the stream, while a bad configuration is thrown. Results
// are also published on the manager's Events, which other listeners follow. Logging out and
// switching users work on the same manager state and agent hub.
LoginResultHandle Ok(std::shared_ptr<SdkState> state) {
    return Utils::detail::Ok<std::shared_ptr<SdkState>, LoginFailure>(std::move(state));
}

LoginResultHandle Err(LoginErrorCode code, std::string description = {}, std::exception_ptr exception = nullptr) {
    return detail::LoginErr(code, std::move(description), std::move(exception));
}

// False for a null result as well as for a success, so `!FailedWith(...)` alone does not mean that
// the login worked.
bool FailedWith(const LoginResultHandle& result, LoginErrorCode code) {
    return result && !result->IsOk() && result->Error.Error == code;
}

void ShowLoading() {
    CommonUiUtil::ShowLoadingWindow(AccountSdkController::ShowLoadingTransformParent, AccountSdk::LoadingSeconds, "");
}
// Must name the same parent as ShowLoading, or the window opened there would stay up.
void HideLoading() { CommonUiUtil::HideLoadingWindow(AccountSdkController::ShowLoadingTransformParent); }

void Notify(const LoginResultHandle& result) {
    if (result) GenericLoginResultExtensions::ShowUINotification(*result);
}

bool Offline() { return engine::Application::internetReachability() == engine::NetworkReachability::NotReachable; }

// A ready-made stream, so the caller sees being offline as an ordinary Err and needs no separate
// path. The message is looked up under the legacy connect code, while the result itself carries
// NetworkUnavailable.
Observable Offline10005() {
    return Observable::Return(Err(LoginErrorCode::NetworkUnavailable,
                                  Localization::Instance().GetErrorCodeLocalization(LegacyErrCode::ConnectError, "")));
}

}  // namespace

// AutoRenew is set for every type, true or false, and Login relies on that when it dereferences
// the default. Guest gives true, for example, and Google gives false.
AccountSdk::LoginOptions AccountSdk::GetDefaultLoginOptionsByLoginType(UniversalSdkType type) const {
    LoginOptions options;
    options.Type = type;
    options.AutoRenew = type == UniversalSdkType::Phone || type == UniversalSdkType::Email ||
                        type == UniversalSdkType::Steam || type == UniversalSdkType::Guest;
    return options;
}

Observable AccountSdk::Login() { return Login(GetDefaultLoginOptionsByLoginType(Manager()->Config->GetDefaultGrantTypeKey())); }

Observable AccountSdk::Login(UniversalSdkType type) { return Login(GetDefaultLoginOptionsByLoginType(type)); }

Observable AccountSdk::LoginWithExtra(UniversalSdkType type, std::string extra) {
    LoginOptions options = GetDefaultLoginOptionsByLoginType(type);
    options.Extra = std::move(extra);
    return Login(options);
}

// Looks only at whether a non-empty token is stored, not at whether the service still accepts it;
// that is found out by Renew. A missing state, session or token all count as no session.
bool AccountSdk::HasSession() const {
    const auto stored = Cache::GetSdkStateCache(*Manager()->Front().Cache);
    return stored && stored->Session && !stored->Session->Token.value_or("").empty();
}

// Values left out of the options are filled in first: the type from the configuration, then
// AutoRenew from that type's defaults. With neither set and Guest configured, the call becomes a
// Guest login that renews. The offline check comes before the loading window and before a request
// is sent, so an offline call has nothing to undo.
Observable AccountSdk::Login(const LoginOptions& options) {
    const auto manager = Manager();
    const UniversalSdkType type = options.Type.value_or(manager->Config->GetDefaultGrantTypeKey());
    const bool autoRenew = options.AutoRenew.value_or(*GetDefaultLoginOptionsByLoginType(type).AutoRenew);
    const std::string extra = options.Extra;
    if (Offline()) return Offline10005();

    Observable result;
    // Both conditions are needed: without a stored session there is nothing to renew, and the call
    // goes straight to a fresh login. autoRenew is still passed on as true then, which keeps
    // LoginByUniversalType from revoking the latest session.
    if (autoRenew && HasSession()) {
        const bool loading = !options.DisableLoadingScreen;
        if (loading) ShowLoading();
        // The window is hidden here, before the next step, because a fallback login opens and
        // closes a window of its own. An Unauthenticated renewal shows no message; other outcomes
        // do.
        result = Renew(type)
                     .Do([loading](const LoginResultHandle& renewed) {
                         if (loading) HideLoading();
                         if (!FailedWith(renewed, LoginErrorCode::Unauthenticated)) Notify(renewed);
                     })
                     .SelectMany([self = shared_from_this(), options, type, autoRenew, extra](const LoginResultHandle& renewed) {
                         // AfterRenew hears how the renewal itself ended, before a fallback login
                         // starts, so false here does not yet mean that the whole login failed.
                         if (options.AfterRenew) options.AfterRenew(renewed->IsOk());
                         if (renewed->IsOk()) return Observable::Return(renewed);
                         // Renewal failures of every kind lead to the fresh login, not just
                         // Unauthenticated.
                         if (!options.DisableAutoLoginAfterAutoRenew)
                             return self->LoginByUniversalType(type, autoRenew, extra, options.DisableLoadingScreen);
                         // Reached when the caller turned the fallback off. Unauthenticated means
                         // the session was refused, so the account state is ended too; after
                         // another failure, such as a lost network, this step leaves it alone and
                         // the caller can try again.
                         if (FailedWith(renewed, LoginErrorCode::Unauthenticated)) self->Manager()->ExternalLogout();
                         return Observable::Return(renewed);
                     });
    } else {
        result = LoginByUniversalType(type, autoRenew, extra, options.DisableLoadingScreen);
    }
    // Runs for the final outcome, whether it came from the renewal or from a fresh login, and
    // passes it on unchanged. The hub is taken when Login is called, not when the answer arrives.
    return result.Do([hub = Hub(), type](const LoginResultHandle& outcome) {
        if (!outcome) return;
        if (outcome->IsOk()) {
            detail::RememberSessionAgent(hub ? hub->GetAccountAgent(type) : nullptr);
            return;
        }
        // Two codes make the agent log out as well. Others, such as Cancelled or
        // NetworkUnavailable, leave it as it is.
        if (!FailedWith(outcome, LoginErrorCode::Unauthenticated) && !FailedWith(outcome, LoginErrorCode::UnExpectError)) return;
        // An exception from the agent is logged and goes no further, so the subscriber still
        // receives the login's own failure.
        try {
            if (hub) hub->Account()->callLogout("");
        } catch (const std::exception& e) {
            LogHelper::Instance().LogWarning(std::string("login failed and the account agent could not log out: ") + e.what());
        }
    });
}

// The order of the checks matters: an Unknown type is thrown, a type the manager does not accept
// comes back as an Err, and the password types leave for the account UI before a loading window
// could cover it. Guest and the agent types go on below. autoRenew only decides here whether the
// latest session is revoked first.
Observable AccountSdk::LoginByUniversalType(UniversalSdkType type, bool autoRenew, const std::string& extra,
                                            bool disableLoadingScreen) {
    if (type == UniversalSdkType::Unknown) throw std::invalid_argument("invalid grantType config");
    const auto manager = Manager();
    if (!manager->AcceptLoginType(type))
        return Observable::Return(Err(LoginErrorCode::InvalidArgument,
                                      AccountTexts::Get("cloudsave/config_not_support_loginType", "暂时不支持此账号类型进行登录")));
    if (type == UniversalSdkType::Email || type == UniversalSdkType::Phone || type == UniversalSdkType::AccountName)
        return LoginByPasswordAuth();

    if (!disableLoadingScreen) ShowLoading();
    Observable login;
    if (type == UniversalSdkType::Guest) {
        login = LoginByGuest();
    } else {
        // A login that is not meant to renew revokes the latest session before asking the agent
        // for a new one.
        if (!autoRenew) UserAuthExtensions::RevokeLatestSessionOrDefault(manager->Client->UserProfile);
        // The message is attached to the agent route alone, because LoginByGuest shows its own;
        // attached to both, a guest would see it twice.
        login = LoginByAgent(type, extra).Do([](const LoginResultHandle& result) {
            if (!FailedWith(result, LoginErrorCode::Unauthenticated)) Notify(result);
        });
    }
    // Tied to the end of the stream and not to its first value, so the window also closes when the
    // stream fails without a result.
    if (!disableLoadingScreen) login = login.Finally(&HideLoading);
    return login;
}

// Sends the device's unique id together with the guest id cached for this distro id. On success
// the native user's id replaces the cached guest id, so the next guest login presents the id that
// the service gave. Unlike the agent route, it passes an Unauthenticated result to Notify too.
Observable AccountSdk::LoginByGuest() {
    const auto manager = Manager();
    const auto cache = manager->Front().Cache;
    const std::string distroId = manager->Front().Context->DistroId();
    platform::JsonValue credential = platform::JsonValue::object();
    credential["UniqueId"] = manager->Front().Context->UniqueId();
    credential["guestId"] = Cache::GetGuestId(*cache, distroId);
    return LoginByCredentialAndSendEvent(UniversalSdkType::Guest, platform::DumpJson(credential, -1))
        .Do([cache, distroId](const LoginResultHandle& result) {
            if (result->IsOk()) {
                // A reply without the native user keeps the guest id we have.
                const auto& native = result->Data->User.NativeUserInfo;
                if (native && !native->Id.value_or("").empty()) Cache::SaveGuestId(*cache, distroId, *native->Id);
            }
            Notify(result);
        });
}

// Works in two steps: AgentLogin gets a credential from the native agent, then the service is
// asked to log in with it. A native refusal ends the login without a service request.
Observable AccountSdk::LoginByAgent(UniversalSdkType type, const std::string& extra) {
    return AgentLogin(type, extra).SelectMany([self = shared_from_this(), type](const AgentLoginResultHandle& answer) {
        if (answer->IsOk()) {
            LogHelper::Instance().Log("send login request, type: " + Core::TextForm(type));
            return self->LoginByCredentialAndSendEvent(type, answer->Data.Json);
        }
        const auto& error = answer->Error;
        LogHelper::Instance().Log("login failed, native error: " + error.errorCode);
        // LoginByCredentialAndSendEvent is not reached on this path, so the failure event has to
        // be raised here. The event holds the native code and message directly, while the returned
        // Err carries them inside its NativeClientException.
        AccountFailure event;
        event.Error = AccountFailResult(type, false, static_cast<int>(LoginErrorCode::NativeClientError), "", error.errorCode,
                                        error.message);
        self->Manager()->Events.OnLoginResultAction(AccountGenericResult::Err(event));
        return Observable::Return(Err(LoginErrorCode::NativeClientError, {},
                                      std::make_exception_ptr(NativeClientException(error.errorCode, error.message))));
    });
}

// Publishes the result as an account event and passes the same result on. This step sits upstream
// of the ones its callers add, so event listeners hear of a success before a guest id is saved or
// Login records the session agent.
Observable AccountSdk::LoginByCredentialAndSendEvent(UniversalSdkType type, const std::string& credential) {
    const auto manager = Manager();
    const auto client = manager->Client->UserAuth;
    return UserAuthExtensions::LoginByCredential(client, type, credential).Do([manager, client, type](const LoginResultHandle& result) {
        if (result->IsOk()) {
            manager->Events.OnLoginResultAction(AccountGenericResult::Ok(AccountSuccessResult(type, false)));
            return;
        }
        const LoginFailure& login = result->Error;
        AccountFailure event;
        event.Description = login.Description;
        event.Exception = login.Exception;
        // Serves as a flag: it stays null when the failure holds no exception or one that is not
        // an ApiException. Rethrowing is how the type inside an exception_ptr is found out.
        const ApiException* service = nullptr;
        try {
            if (login.Exception) std::rethrow_exception(login.Exception);
        } catch (const ApiException& e) {
            service = &e;
            const auto& response = e.Result();
            event.Error = AccountFailResult(type, false, response.Error, response.Msg.value_or(""));
            event.Details = UserAuthExtensions::DetailsOf(e);
        } catch (...) {
        }
        // A service error keeps its own number in the event, so a response with Error 7 is
        // reported as 7. Everything else is reported as InternalError.
        if (!service) {
            event.Error = AccountFailResult(type, false, static_cast<int>(LoginErrorCode::InternalError), "unknown exception");
            LogHelper::Instance().LogError("login failed, user-auth base address: " +
                                           (client ? client->BaseUrl().value_or("") : std::string()));
        }
        manager->Events.OnLoginResultAction(AccountGenericResult::Err(event));
    });
}

// Turns the account UI's events into a login stream. Closing either view ends it as Cancelled, a
// login event ends it with that outcome, and a UI that fails to open ends it as InternalError.
Observable AccountSdk::LoginByPasswordAuth() {
    return Observable::Create([self = shared_from_this()](rx::Observer<LoginResultHandle> observer) {
        using Utils::EventSystem;
        using Utils::NewUIEventEnum;
        // Shared by the handlers and finish. The tokens live here because finish is built before
        // the listeners exist and must still find their tokens when it runs.
        struct Wait {
            EventSystem::Token closeCloudSave = 0, closeLogin = 0;
            SdkEvents::ResultHandlers::Token loginResult = 0;
            bool done = false;
        };
        auto wait = std::make_shared<Wait>();
        // The first ending wins. done is set before the listeners are removed and the observer is
        // told, so an event raised in reaction is ignored: a view that closes after a successful
        // login does not turn it into Cancelled.
        auto finish = [wait, observer](const LoginResultHandle& result) {
            if (wait->done) return;
            wait->done = true;
            EventSystem::RemoveListener<>(NewUIEventEnum::CloseCloudSaveView, wait->closeCloudSave);
            EventSystem::RemoveListener<>(NewUIEventEnum::CloseLoginView, wait->closeLogin);
            SdkEvents::LoginResultAction.Remove(wait->loginResult);
            observer.OnNext(result);
            observer.OnCompleted();
        };
        auto onClose = [finish] { finish(Err(LoginErrorCode::Cancelled)); };
        wait->closeCloudSave = EventSystem::AddListener<>(NewUIEventEnum::CloseCloudSaveView, onClose);
        wait->closeLogin = EventSystem::AddListener<>(NewUIEventEnum::CloseLoginView, onClose);
        wait->loginResult = SdkEvents::LoginResultAction.Add([finish](const AccountGenericResult& event) {
            if (event.IsOk()) {
                // The event says only that the login worked, so the state is read from the current
                // manager; without a manager the Ok holds a null state.
                const auto manager = AccountStateManager::Instance.load();
                finish(Ok(manager ? manager->State : nullptr));
                return;
            }
            // A refusal before any request ("FrequentClick" and the like): the player tries again.
            if (event.Error.Error.ErrCode == 0) return;
            LoginFailure failure;
            failure.Error = static_cast<LoginErrorCode>(event.Error.Error.ErrCode);
            failure.Details = event.Error.Details;
            failure.Description = event.Error.Description;
            finish(Utils::detail::Err<std::shared_ptr<SdkState>, LoginFailure>(std::move(failure)));
        });
        try {
            // Opened after all three listeners are in place, so an event raised while it opens is
            // not missed.
            detail::ShowPasswordLoginUi();
        } catch (const std::exception& e) {
            // No account UI to wait for: the login ends here instead of waiting for ever.
            LogHelper::Instance().LogError(std::string("password login UI failed: ") + e.what());
            // Going through finish also removes the listeners added above.
            finish(Err(LoginErrorCode::InternalError, e.what()));
        }
    });
}

// Turns the hub's callbacks into a stream that gives one answer and completes. A missing hub or
// agent is thrown at once, before there is a stream. Login, Inspect and Bind all get their
// credential this way, and no time limit is set here.
rx::Observable<AccountSdk::AgentLoginResultHandle> AccountSdk::AgentLogin(UniversalSdkType type, const std::string& extra) {
    using CoreKit::Agent::AgentRef;
    using CoreKit::Agent::SdkError;
    LogHelper::Instance().Log("Call agentLogin");
    const auto hub = Hub();
    const auto agent = hub ? hub->GetAccountAgent(type) : nullptr;
    if (!agent) throw std::runtime_error("invalid agent config");

    // Kept alive by the two handlers that capture it, until Take removes them. It holds the hub so
    // that they can be removed later; asked is only compared, never dereferenced.
    struct Wait {
        rx::Subject<AgentLoginResultHandle> subject;
        engine::Ref<CoreKit::Agent::AgentHub> hub;
        const CoreKit::Agent::SdkAgent* asked = nullptr;
        platform::Event<std::string, AgentRef>::Token login = 0;
        platform::Event<SdkError, AgentRef>::Token fail = 0;

        // The first answer of the asked agent ends the wait; the handlers go with it.
        bool Take(const AgentRef& from) {
            // The hub's callbacks are not tied to one agent, so the sender is checked by identity.
            // An answer from another agent, or without a sender, leaves the wait as it was.
            if (!from || from.get() != asked) return false;
            if (hub) {
                hub->Callback().onLogin.Remove(login);
                hub->Callback().onLoginFail.Remove(fail);
            }
            LogHelper::Instance().Log("receive message in subject observer");
            return true;
        }
    };
    auto wait = std::make_shared<Wait>();
    wait->hub = hub;
    wait->asked = agent.get();
    auto& callback = hub->Callback();
    wait->login = callback.onLogin.Add([wait](const std::string& credential, const AgentRef& from) {
        if (!wait->Take(from)) return;
        LogHelper::Instance().Log("receive agent callback");
        const auto subject = wait->subject;
        subject.OnNext(Utils::detail::Ok<AgentLoginResponse, SdkError>(AgentLoginResponse{credential}));
        subject.OnCompleted();
    });
    wait->fail = callback.onLoginFail.Add([wait](const SdkError& error, const AgentRef& from) {
        if (!wait->Take(from)) return;
        LogHelper::Instance().Log("receive agent LoginFail callback");
        // Shown here, so a refused Inspect or Bind brings up this toast as well. An error code E12
        // gives "登录失败: E12" with the default text, and an empty code gives the text alone.
        std::string text = AccountTexts::Get("cloudsave/login_error", "登录失败");
        if (!error.errorCode.empty()) text += ": " + error.errorCode;
        CommonUiUtil::ShowMsg(AccountSdkController::ShowLoadingTransformParent, text, ToastSeconds);
        const auto subject = wait->subject;
        subject.OnNext(Utils::detail::Err<AgentLoginResponse, SdkError>(error));
        subject.OnCompleted();
    });
    const auto stream = wait->subject.AsObservable();
    // Must come after both handlers are added, since an answer raised earlier would find no
    // listener.
    agent->callLogin(extra);
    return stream;
}

// Only asks the agent to log out and does not touch the account state itself. A missing agent is
// logged, where AgentLogin would throw.
void AccountSdk::AgentLogout(UniversalSdkType type) {
    const auto hub = Hub();
    const auto agent = hub ? hub->GetAccountAgent(type) : nullptr;
    if (!agent) {
        LogHelper::Instance().LogWarning("AgentLogout: no account agent for " + Core::TextForm(type));
        return;
    }
    agent->callLogout("");
}

// With a warning, this returns as soon as the dialog is shown, and the logout runs only if the
// player confirms. onLogout is called after LogoutAll, and not at all on cancel.
void AccountSdk::Logout(std::function<void()> onLogout, bool isNeedWarning) {
    auto logout = [onLogout = std::move(onLogout)] {
        AccountSdkController::LogoutAll();
        if (onLogout) onLogout();
    };
    if (!isNeedWarning) {
        logout();
        return;
    }
    CommonUiUtil::ShowDialogWindow(AccountSdkController::ShowLoadingTransformParent, AccountTexts::Get("cloudsave/I_mul_tip6", "警告"),
                                   AccountTexts::Get("cloudsave/confirm_logout", "确定退出登录？"),
                                   CommonUiUtil::LabelledAction{AccountTexts::Get("cloudsave/confirm", "确定"), logout},
                                   CommonUiUtil::LabelledAction{AccountTexts::Get("cloudsave/cancel", "取消"), [] {}});
}

// Handles a credential that an agent hands over by itself, so AgentLogin is skipped. It calls
// LoginByCredential directly and reports through OnAccountChanged, not through
// OnLoginResultAction. A fixed type is used when the agent or its configuration is missing.
void AccountSdk::OnSwitchUserHandle(const std::string& credential, const CoreKit::Agent::AgentRef& agent) {
    const auto manager = Manager();
    const UniversalSdkType type =
        agent && agent->agentConfig ? agent->agentConfig->universalType : UniversalSdkType::Game4399;
    const auto hub = Hub();
    UserAuthExtensions::LoginByCredential(manager->Client->UserAuth, type, credential)
        .Subscribe([self = shared_from_this(), manager, hub, type](const LoginResultHandle& result) {
            if (result->IsOk()) {
                detail::RememberSessionAgent(hub ? hub->GetAccountAgent(type) : nullptr);
            } else {
                // Read before ExternalLogout, which may reset the state, so that the agent of the
                // ended session is the one asked to log out.
                const UniversalSdkType noted = manager->State->Session.LoginBy;
                manager->ExternalLogout();
                if (const auto ended = hub ? hub->GetAccountAgent(noted) : nullptr) ended->callLogout("");
                self->ShowMsg("切换账号失败");
            }
            // Raised for success and failure alike, after the agent has been recorded or the old
            // session ended, so listeners do not see a half-finished switch.
            manager->Events.OnAccountChanged(*result);
        });
}

}  // namespace Tandelle::Services::Accounts
