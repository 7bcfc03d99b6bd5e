// The renewal of the stored session by the account front.

#include <algorithm>
#include <array>
#include <optional>

#include "services/accounts/Features/Accounts/AccountSdk.h"
#include "services/accounts/Features/Accounts/AccountSdkInternal.h"
#include "services/accounts/Features/Localize/Localization.h"
#include "services/accounts/StateManager/Cache.h"
#include "services/core/Libs/Logger/LogHelper.h"
#include "services/types/TypeName.h"

namespace Tandelle::Services::Accounts {
namespace {

using CoreKit::Config::UniversalSdkType;
using Core::Errors::ApiException;
using Core::Libs::LogHelper;
using Observable = rx::Observable<LoginResultHandle>;

// The service's own codes (before mapping) that are worth another attempt.
constexpr std::array<std::int32_t, 6> kRetrySet{10005, 100015, 10006, 10007, 4, 31};

// E-mail and phone logins count as one family, so a session stored by Phone may be renewed by a
// call that asks for Email.
bool IsPasswordType(UniversalSdkType type) { return type == UniversalSdkType::Email || type == UniversalSdkType::Phone; }

LoginResultHandle Err(LoginFailure failure) {
    return Utils::detail::Err<std::shared_ptr<SdkState>, LoginFailure>(std::move(failure));
}

LoginResultHandle Err(LoginErrorCode code, std::string description = {}, std::exception_ptr exception = nullptr) {
    return detail::LoginErr(code, std::move(description), std::move(exception));
}

// The event names the login type held in the state's session, not the type the caller asked to
// renew with.
AccountGenericResult RenewFailed(const SdkState& state, int code, std::string message, std::exception_ptr exception) {
    AccountFailure failure;
    failure.Error = AccountFailResult(state.Session.LoginBy, true, code, std::move(message));
    failure.Exception = std::move(exception);
    return AccountGenericResult::Err(std::move(failure));
}

}  // namespace

Observable AccountSdk::Renew() { return Renew(Manager()->Config->GetDefaultGrantTypeKey()); }

// A check that fails before the request answers an Err value, so the subscriber gets a result
// rather than a stream error, and OnRenewResultAction is not raised for it. Once the request is
// out, the failure handlers below raise that event and also answer an Err.
Observable AccountSdk::Renew(UniversalSdkType loginType) {
    const auto manager = Manager();
    const auto stored = Cache::GetSdkStateCache(*manager->Front().Cache);
    if (!stored || !stored->Session) return Observable::Return(Err(LoginErrorCode::Unauthenticated));
    const Session& session = *stored->Session;
    const bool matches = session.LoginBy == loginType || (IsPasswordType(session.LoginBy) && IsPasswordType(loginType));
    // A session without a token is treated like one with an empty token: both answer
    // Unauthenticated and nothing is sent.
    if (!matches || session.Token.value_or("").empty()) return Observable::Return(Err(LoginErrorCode::Unauthenticated));
    // Reachability is tested after the session, so an offline player without a usable session gets
    // Unauthenticated, not NetworkUnavailable.
    if (engine::Application::internetReachability() == engine::NetworkReachability::NotReachable)
        return Observable::Return(Err(LoginErrorCode::NetworkUnavailable,
                                      Localization::Instance().GetErrorCodeLocalization(LegacyErrCode::ConnectError, "")));

    UserAuthService::GetUserProfileWhereInput where;
    where.GrantTypes = manager->Config->GetAllGrantTypeKey();
    const auto profile = manager->Client->UserProfile;
    // A throw while the request is being started becomes a failed task, so it takes the same Catch
    // path as a failed reply instead of escaping from Renew. The captures are copies because a
    // retry calls this after Renew has returned.
    auto send = [profile, where] {
        try {
            return profile->GetUserProfileAsync(where);
        } catch (...) {
            return platform::Task<UserAuthService::LoginReply>::FromException(std::current_exception());
        }
    };
    // The first request goes out now; a retry sends a new one.
    auto first = std::make_shared<std::optional<platform::Task<UserAuthService::LoginReply>>>(send());

    const std::shared_ptr<SdkState> state = manager->State;
    const SdkEvents events = manager->Events;
    const auto attempt =
        Observable::Return(nullptr).SelectMany([first, send, state, events, loginType](const LoginResultHandle&) {
            // The first run takes the request already sent. The reset must follow, because a
            // moved-from optional still has a value and a retry would take the spent task instead
            // of calling send.
            auto request = first->has_value() ? std::move(**first) : send();
            first->reset();
            // The timeout covers one attempt, not the whole renewal. The hop to the main thread
            // comes before Select, so ApplyRenewal changes the shared state there.
            return rx::Observable<UserAuthService::LoginReply>::FromTask(std::move(request))
                .Timeout(RenewAttemptTimeout)
                .ObserveOnMainThread()
                .Select([state, events, loginType](const UserAuthService::LoginReply& reply) {
                    AccountStateManager::ApplyRenewal(*state, events, reply, loginType);
                    return Utils::detail::Ok<std::shared_ptr<SdkState>, LoginFailure>(state);
                })
                .template Catch<ApiException>([state, events](const ApiException& e) {
                    LoginFailure failure = UserAuthExtensions::ToLoginFailure(e);
                    if (failure.Error == LoginErrorCode::PlayerHasBeenBanned)
                        UserAuthExtensions::HandleBanInfo(state->User, failure.Details);
                    // The raw code decides, not the mapped one: 10006 is in the set, so the throw
                    // goes on to RetryWithDelay without raising an event, while 10001 is not and
                    // ends the renewal below.
                    if (std::find(kRetrySet.begin(), kRetrySet.end(), e.Result().Error) != kRetrySet.end())
                        return Observable::Throw(std::make_exception_ptr(AutoRenewRetryError()));
                    // The event must be raised before the return, which moves the failure away.
                    events.OnRenewResultAction(
                        RenewFailed(*state, static_cast<int>(failure.Error), failure.Description, failure.Exception));
                    return Observable::Return(Err(std::move(failure)));
                });
        });

    return attempt
        .RetryWithDelay<AutoRenewRetryError>(RenewAttempts, RenewRetryDelay,
                                             [](const AutoRenewRetryError&) {
                                                 LogHelper::Instance().LogError("renew attempt failed: AutoRenewRetryError");
                                             })
        .Catch([state, events](std::exception_ptr error) {
            LogHelper::Instance().LogError("renew failed: " + Core::ExceptionText(error));
            // This handles errors that the ApiException handler did not turn into a result. The
            // event carries code 0 and an empty text, while the subscriber gets UnExpectError with
            // the text of InternalError.
            events.OnRenewResultAction(RenewFailed(*state, 0, "", error));
            return Observable::Return(
                Err(LoginErrorCode::UnExpectError, LoginErrorCodeExtension::Localize(LoginErrorCode::InternalError), error));
        });
}

}  // namespace Tandelle::Services::Accounts
