// Profile, inspection and binding of the account front.

#include "json/Json.h"
#include "services/accounts/Features/Accounts/AccountSdk.h"
#include "services/core/Libs/Logger/LogHelper.h"
#include "services/types/TypeName.h"

namespace Tandelle::Services::Accounts {
namespace {

using CoreKit::Config::UniversalSdkType;
using Core::Errors::ApiException;
using Core::Libs::LogHelper;
using InspectObservable = rx::Observable<AccountSdk::InspectResultHandle>;
using BindObservable = rx::Observable<AccountSdk::BindResultHandle>;

// Refreshes the user profile, and inspects or binds a Google or Apple account. Inspect and Bind
// get a credential from AgentLogin, parse it into that platform's arguments and send it through
// Requested, which turns an exception thrown while sending into a failed task, so one Catch covers
// both kinds of failure. A refresh or a bind writes into the manager's shared SdkState and hands
// on that same pointer. A native refusal comes back as an Err value, while an unsupported type is
// thrown or ends the stream with an error.
template <class T>
rx::Observable<T> Requested(const std::function<platform::Task<T>()>& send) {
    platform::Task<T> request;
    try {
        request = send();
    } catch (...) {
        request = platform::Task<T>::FromException(std::current_exception());
    }
    // The switch comes before the steps that callers add, so their writes to the shared state run
    // on the main thread.
    return rx::Observable<T>::FromTask(std::move(request)).ObserveOnMainThread();
}

AccountSdk::InspectResultHandle InspectOk(bool ok) {
    UserAuthService::InspectResult result;
    result.Ok = ok;
    return Utils::detail::Ok<UserAuthService::InspectResult, AccountSdk::InspectFailure>(result);
}

// Serves both Inspect and Bind: the error kind selects the success type, which is the SdkState
// pointer for BindErrorKind and InspectResult for anything else. The native code and message are
// kept in the exception.
template <class Kind>
std::shared_ptr<const Core::IResult<std::conditional_t<std::is_same_v<Kind, AccountSdk::BindErrorKind>, std::shared_ptr<SdkState>,
                                                        UserAuthService::InspectResult>,
                                     Core::Failure<Kind>>>
NativeFailure(Kind kind, const CoreKit::Agent::SdkError& error) {
    Core::Failure<Kind> failure;
    failure.Error = kind;
    failure.Exception = std::make_exception_ptr(AccountSdk::NativeClientException(error.errorCode, error.message));
    using T = std::conditional_t<std::is_same_v<Kind, AccountSdk::BindErrorKind>, std::shared_ptr<SdkState>,
                                 UserAuthService::InspectResult>;
    return Utils::detail::Err<T, Core::Failure<Kind>>(std::move(failure));
}

AccountSdk::BindResultHandle BindErr(AccountSdk::BindErrorKind kind, std::exception_ptr exception) {
    AccountSdk::BindFailure failure;
    failure.Error = kind;
    failure.Exception = std::move(exception);
    return Utils::detail::Err<std::shared_ptr<SdkState>, AccountSdk::BindFailure>(std::move(failure));
}

}  // namespace

// Local mode returns the current state without a request. Otherwise the profile is fetched for all
// configured grant types. There is no Catch here, so a failed or late request reaches the
// subscriber as a stream error, and the state keeps its old user.
rx::Observable<std::shared_ptr<SdkState>> AccountSdk::GetUserProfile(GetUserProfileMode mode) {
    const auto manager = Manager();
    const auto state = manager->State;
    if (mode == GetUserProfileMode::Local) return rx::Observable<std::shared_ptr<SdkState>>::Return(state);
    UserAuthService::GetUserProfileWhereInput where;
    where.GrantTypes = manager->Config->GetAllGrantTypeKey();
    const auto profile = manager->Client->UserProfile;
    platform::Task<UserAuthService::LoginReply> request;
    try {
        request = profile->GetUserProfileAsync(where);
    } catch (...) {
        // An exception thrown while sending becomes a failed task, so the subscriber meets it in
        // the stream like a failed reply.
        request = platform::Task<UserAuthService::LoginReply>::FromException(std::current_exception());
    }
    return rx::Observable<UserAuthService::LoginReply>::FromTask(std::move(request))
        .Timeout(RenewAttemptTimeout)
        .ObserveOnMainThread()
        .Select([state](const UserAuthService::LoginReply& reply) {
            // The whole user is replaced, not merged, and everyone who holds this state sees the
            // new one.
            state->User = User::From(reply);
            LogHelper::Instance().Log(std::string("[nativeUserInfo] refresh user profile, nativeUser is null: ") +
                                      (state->User.NativeUserInfo ? "False" : "True"));
            return state;
        });
}

// Returns a copy, so a later refresh or bind does not change what the caller holds.
User AccountSdk::GetUserInfo() const { return Manager()->State->User; }

// A type other than Google or Apple is thrown before the agent is asked. After that, the two
// failures look different to the caller: a native refusal is an Err, while a failed service
// request is an Ok result whose Ok field is false.
rx::Observable<AccountSdk::InspectResultHandle> AccountSdk::Inspect(UniversalSdkType type) {
    if (type != UniversalSdkType::Google && type != UniversalSdkType::Apple)
        throw std::invalid_argument("inspect type not supported");
    const auto profile = Manager()->Client->UserProfile;
    return AgentLogin(type, "").SelectMany([profile, type](const AgentLoginResultHandle& answer) -> InspectObservable {
        if (!answer->IsOk()) return InspectObservable::Return(NativeFailure(UserAuthService::InspectErrorKind::NativeClientError, answer->Error));
        // Holds the call without making it, so that Requested makes it inside its own try.
        std::function<platform::Task<UserAuthService::InspectResult>()> send;
        // A credential that does not parse ends the stream with that error.
        if (type == UniversalSdkType::Apple) {
            const auto args = platform::FromJson<UserAuthService::AppleLogin>(answer->Data.Json);
            send = [profile, args] { return profile->InspectWithAppleIdAsync(args); };
        } else {
            const auto args = platform::FromJson<UserAuthService::GooglePlayLoginArgs>(answer->Data.Json);
            send = [profile, args] { return profile->InspectWithGooglePlayAsync(args); };
        }
        return Requested(send)
            .Select([](const UserAuthService::InspectResult& result) {
                return Utils::detail::Ok<UserAuthService::InspectResult, InspectFailure>(result);
            })
            .Catch([type](std::exception_ptr error) {
                try {
                    std::rethrow_exception(error);
                } catch (const ApiException&) {
                    LogHelper::Instance().LogError("inspect failed and got api exception, type: " + Core::TextForm(type));
                } catch (...) {
                    LogHelper::Instance().LogError("inspect failed, type: " + Core::TextForm(type) + ", e: " + Core::ExceptionText(error));
                }
                // The cause is only logged; the caller learns that the inspection did not succeed,
                // not why.
                return InspectObservable::Return(InspectOk(false));
            });
    });
}

// Unknown stands for the configured default, and the second check catches a configuration that is
// itself Unknown. The password types are refused before the agent is asked, as they have no agent
// credential to bind. The state is taken at the call, so a reply is written to the state that was
// current then.
rx::Observable<AccountSdk::BindResultHandle> AccountSdk::Bind(UniversalSdkType type, const std::string& extra) {
    const auto manager = Manager();
    if (type == UniversalSdkType::Unknown) type = manager->Config->GetDefaultGrantTypeKey();
    if (type == UniversalSdkType::Unknown) throw std::invalid_argument("invalid grantType config");
    if (type == UniversalSdkType::Email || type == UniversalSdkType::Phone || type == UniversalSdkType::AccountName)
        throw std::logic_error("The method or operation is not implemented.");
    const auto profile = manager->Client->UserProfile;
    const auto state = manager->State;
    return AgentLogin(type, extra).SelectMany([profile, state, type](const AgentLoginResultHandle& answer) -> BindObservable {
        const std::string name = Core::TextForm(type);
        LogHelper::Instance().Log("send bind request, type: " + name);
        if (!answer->IsOk()) return BindObservable::Return(NativeFailure(BindErrorKind::NativeClientError, answer->Error));
        BindObservable bound;
        if (type == UniversalSdkType::Google) {
            const auto args = platform::FromJson<UserAuthService::GooglePlayLoginArgs>(answer->Data.Json);
            bound = Requested<UserAuthService::GooglePlayProfile>([profile, args] { return profile->BindingWithGooglePlayAsync(args); })
                        .Select([state, name](const UserAuthService::GooglePlayProfile& reply) {
                            LogHelper::Instance().Log("bind success, type: " + name);
                            // Only this platform's field changes; the rest of the user stays,
                            // unlike in GetUserProfile.
                            state->User.GooglePlay = reply;
                            return Utils::detail::Ok<std::shared_ptr<SdkState>, BindFailure>(state);
                        });
        } else if (type == UniversalSdkType::Apple) {
            const auto args = platform::FromJson<UserAuthService::AppleLogin>(answer->Data.Json);
            bound = Requested<UserAuthService::AppleProfile>([profile, args] { return profile->BindingWithAppleIdAsync(args); })
                        .Select([state, name](const UserAuthService::AppleProfile& reply) {
                            LogHelper::Instance().Log("bind success, type: " + name);
                            state->User.Apple = reply;
                            return Utils::detail::Ok<std::shared_ptr<SdkState>, BindFailure>(state);
                        });
        } else {
            // Returns before the Catch below is attached, so this reaches the subscriber as a
            // stream error and not as a BindFailure.
            return BindObservable::Throw(std::make_exception_ptr(std::runtime_error("bind type not supported")));
        }
        return bound.Catch([name](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const ApiException& e) {
                LogHelper::Instance().LogError("bind failed and got api exception, type: " + name);
                // The service's bind errors share the kinds' values; anything else is our own.
                const std::int32_t code = e.Result().Error;
                // Codes from 0 up to UnExpected are cast as they are. One outside that range, such
                // as -1 or UnExpected plus one, becomes UnExpected, so the caller never receives a
                // kind beyond the last one.
                const auto kind = code >= 0 && code <= static_cast<std::int32_t>(BindErrorKind::UnExpected)
                                      ? static_cast<BindErrorKind>(code)
                                      : BindErrorKind::UnExpected;
                return BindObservable::Return(BindErr(kind, error));
            } catch (...) {
                LogHelper::Instance().LogError("bind failed and got unknown exception, type: " + name + ", e: " +
                                               Core::ExceptionText(error));
            }
            // Reached when the error was not an ApiException, such as a transport failure. The
            // original exception goes along, so the caller can still look at the cause.
            return BindObservable::Return(BindErr(BindErrorKind::UnExpected, error));
        });
    });
}

}  // namespace Tandelle::Services::Accounts
