/*
 * Sends login requests and turns their outcome into a result value. A password login first passes
 * the account-type and network checks, while a credential login goes straight to Send; both then
 * run through SetupAgentHubUserInfoAndCatchApiException. There a reply is stored in the
 * AccountStateManager and told to the agent hub, and an exception from the request or from that
 * handling becomes a LoginFailure. The same error mapping serves other callers through
 * ToLoginFailure, and a ban also writes into the manager's user.
 */
#include "services/accounts/Features/Accounts/Operators/UserAuthExtensions.h"

#include <charconv>
#include <stdexcept>

#include "engine/Application.h"
#include "net/HttpRequestException.h"
#include "services/accounts/Features/Localize/Localization.h"
#include "services/accounts/StateManager/AccountStateManager.h"
#include "services/core/Libs/Logger/LogHelper.h"
#include "services/types/TypeName.h"

namespace Tandelle::Services::Accounts {
namespace {

using Core::Errors::ApiException;
using Core::Libs::LogHelper;
using UserAuthService::LoginReply;

// A reply that lacks what a login needs; reported as an unexpected failure.
class IncompleteLoginReply : public std::runtime_error {
public:
    IncompleteLoginReply() : std::runtime_error("the login reply lacks its session, user or player") {}
};

// The result is held through a shared pointer to const, so holders of the handle share one object
// and must copy it before changing anything.
template <class T>
Utils::ResultHandle<T, LoginFailure> Ok(T value) {
    return std::make_shared<const Core::IResult<T, LoginFailure>>(Core::IResult<T, LoginFailure>::Ok(std::move(value)));
}
template <class T>
Utils::ResultHandle<T, LoginFailure> Err(LoginFailure failure) {
    return std::make_shared<const Core::IResult<T, LoginFailure>>(Core::IResult<T, LoginFailure>::Err(std::move(failure)));
}

LoginFailure MakeFailure(LoginErrorCode code, std::string description, std::exception_ptr exception = nullptr) {
    LoginFailure failure;
    failure.Error = code;
    failure.Description = std::move(description);
    failure.Exception = std::move(exception);
    return failure;
}

std::string TypeName(UniversalSdkType type) { return Core::TextForm(type); }

// Something thrown that is not a std::exception has no message to read and gives empty text.
std::string MessageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return {};
    }
}

// A decimal signed 64-bit integer, blanks around it allowed; anything else is nothing.
std::optional<std::int64_t> ParseInt64(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    // from_chars accepts a leading minus but no plus, so one plus is dropped here: " +42 " becomes
    // "42" and gives 42. In "+-5" the plus is kept so that parsing fails, and a lone "+" fails in
    // the same way.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed: "12a" stops at the "a" and is rejected. A number outside
    // the 64-bit range sets ec and is rejected too.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Throws rather than returning null, so callers can dereference the result at once. Inside the
// login stream that exception ends up as an unexpected failure.
std::shared_ptr<AccountStateManager> Manager() {
    auto manager = AccountStateManager::Instance.load();
    if (!manager) throw std::logic_error("AccountStateManager is not initialised");
    return manager;
}

// Who logged in, for the native-agent bridge.
void TellAgentHub(const AccountStateManager& manager, UniversalSdkType type, const LoginReply& reply) {
    // Call it after the manager's Login, because the user id may come from the manager's state. A
    // missing hub or agent throws, which turns the login into a failure result although the
    // manager has already taken in the reply.
    const auto hub = manager.Front().AgentAdaptor->AgentHub;
    if (!hub) throw std::logic_error("the agent hub is gone");
    const auto& native = reply.NativeUser;
    std::string extra;
    // Guests, and replies without a usable native id, are reported under the service's own user id
    // with an empty name and no extra text. Otherwise the native id, name and extra are passed on.
    if (!native || native->Id.value_or("").empty() || type == UniversalSdkType::Guest) {
        hub->userInfo.SetUserId(std::to_string(manager.State->User.Id));
        hub->userInfo.SetUserName("");
    } else {
        hub->userInfo.SetUserId(native->Id);
        hub->userInfo.SetUserName(native->Name);
        extra = native->Extra.value_or("");
    }
    const auto agent = hub->Account();
    if (!agent) throw std::logic_error("the account agent is gone");
    agent->callLoginConfirmSuccess(extra);
}

// The failure carries the code UnExpectError but the player text of InternalError. The type and
// message of the exception go to the log.
LoginFailure UnknownFailure(UniversalSdkType type, const std::exception_ptr& error) {
    auto& log = LogHelper::Instance();
    log.LogError("login failed and got unknown exception, type: " + TypeName(type) + ", e: " +
                 Core::ExceptionText(error) + ", message: " + MessageOf(error));
    log.LogError(Core::ExceptionText(error));
    return MakeFailure(LoginErrorCode::UnExpectError, LoginErrorCodeExtension::Localize(LoginErrorCode::InternalError),
                       error);
}

// Service answers are mapped by their code, HTTP request failures become NetworkUnavailable, and
// whatever is left is logged as unknown.
LoginFailure FailureOf(UniversalSdkType type, std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        // Mapping the failure or noting the ban can itself throw, for example when there is no
        // manager. That second exception is then the one reported, since letting it out of here
        // would make it an error of the stream.
        try {
            LoginFailure failure = UserAuthExtensions::ToLoginFailure(e);
            // ToLoginFailure stores a new exception made from its argument; this puts back the
            // pointer that was really caught, which keeps the thrown object and its exact type.
            failure.Exception = error;
            // A ban changes the manager's user even though the login failed, so the remaining time
            // and the account id can be read from the state afterwards.
            if (failure.Error == LoginErrorCode::PlayerHasBeenBanned)
                UserAuthExtensions::HandleBanInfo(Manager()->State->User, failure.Details);
            LogHelper::Instance().LogError("login failed, type: " + TypeName(type) + ", e: " + Core::ExceptionText(error) +
                                           ", message: " + e.what() + ", error: " + Core::TextForm(failure.Error) +
                                           ", description: " + failure.Description);
            return failure;
        } catch (...) {
            return UnknownFailure(type, std::current_exception());
        }
    } catch (const platform::HttpRequestException&) {
        return MakeFailure(LoginErrorCode::NetworkUnavailable,
                           LoginErrorCodeExtension::Localize(LoginErrorCode::NetworkUnavailable), error);
    } catch (...) {
    }
    return UnknownFailure(type, error);
}

rx::Observable<LoginReply> Send(const std::shared_ptr<UserAuthService::UserAuthClient>& client,
                                const UserAuthService::LoginArgs& args) {
    // The request starts here and not on subscription. A null client, or a throw while sending,
    // becomes a failed task and so travels down the same path as a failed request.
    platform::Task<LoginReply> request;
    try {
        if (!client) throw std::invalid_argument("no user-auth client");
        request = client->LoginAsync(args);
    } catch (...) {
        request = platform::Task<LoginReply>::FromException(std::current_exception());
    }
    return rx::Observable<LoginReply>::FromTask(std::move(request)).ObserveOnMainThread();
}

}  // namespace

rx::Observable<LoginResultHandle> UserAuthExtensions::LoginByCredential(
    const std::shared_ptr<UserAuthService::UserAuthClient>& client, UniversalSdkType type, const std::string& credential) {
    UserAuthService::LoginArgs args;
    args.LoginType = type;
    args.Credential = credential;
    return SetupAgentHubUserInfoAndCatchApiException(type, Send(client, args));
}

rx::Observable<LoginResultHandle> UserAuthExtensions::LoginByPassword(
    const std::shared_ptr<UserAuthService::UserAuthClient>& client, UniversalSdkType type, const std::string& account,
    const std::string& password) {
    using Utils::ObservableResultExtension;
    // The type check comes first, so an unsupported account type is reported as InvalidArgument
    // even when the device is offline.
    const auto checked =
        ObservableResultExtension::AndThen(AccountTypeCheck(type).ObserveOnMainThread(), &InternetReachabilityCheck);
    // Runs only when both checks succeed. The captures are copies because the lambda can run after
    // LoginByPassword has returned and its reference parameters are gone.
    return ObservableResultExtension::AndThen(checked, [client, type, account, password](const rx::Unit&) {
        UserAuthService::LoginArgs args;
        args.LoginType = type;
        args.Account = account;
        args.Password = password;
        return SetupAgentHubUserInfoAndCatchApiException(type, Send(client, args));
    });
}

rx::Observable<CheckResultHandle> UserAuthExtensions::AccountTypeCheck(UniversalSdkType accountType) {
    const auto manager = AccountStateManager::Instance.load();
    // Without a manager the type counts as unsupported, so this gives a failed result and does not
    // throw.
    if (manager && (manager->AcceptLoginType(accountType) || manager->OnlyLoginByOAuth()))
        return rx::Observable<CheckResultHandle>::Return(Ok(rx::Unit{}));
    return rx::Observable<CheckResultHandle>::Return(Err<rx::Unit>(
        MakeFailure(LoginErrorCode::InvalidArgument,
                    Localization::Instance().GetNetLocalization("cloudsave/config_not_support_loginType",
                                                                "暂时不支持此账号类型进行登录"))));
}

rx::Observable<CheckResultHandle> UserAuthExtensions::InternetReachabilityCheck(const rx::Unit&) {
    if (engine::Application::internetReachability() != engine::NetworkReachability::NotReachable)
        return rx::Observable<CheckResultHandle>::Return(Ok(rx::Unit{}));
    return rx::Observable<CheckResultHandle>::Return(Err<rx::Unit>(MakeFailure(
        LoginErrorCode::NetworkUnavailable, Localization::Instance().GetErrorCodeLocalization(LegacyErrCode::ConnectError, ""))));
}

rx::Observable<LoginResultHandle> UserAuthExtensions::SetupAgentHubUserInfoAndCatchApiException(
    UniversalSdkType type, const rx::Observable<LoginReply>& reply) {
    // The order of the two operators matters: Catch stands after Select, so it receives the
    // request's own failure and also whatever the success handling throws. An incomplete reply is
    // thrown on purpose to take that path.
    return reply
        .Select([type](const LoginReply& loginReply) {
            LogHelper::Instance().Log("login success, type: " + TypeName(type));
            const auto manager = Manager();
            if (!manager->Login(type, loginReply)) throw IncompleteLoginReply();
            TellAgentHub(*manager, type, loginReply);
            // The handle shares the manager's state object instead of a snapshot, so later changes
            // to the state show through it.
            return Ok(manager->State);
        })
        .Catch([type](std::exception_ptr error) {
            return rx::Observable<LoginResultHandle>::Return(Err<std::shared_ptr<SdkState>>(FailureOf(type, error)));
        });
}

// Several service codes fold into one login code: 0 and 2 both give UserNotExists, 30 and 32 both
// give NetworkUnavailable. A code that is not listed, such as 10007, gives UnExpectError.
LoginErrorCode UserAuthExtensions::ToLoginErrorCode(std::int32_t serviceCode) {
    switch (serviceCode) {
        case 0:
        case 2: return LoginErrorCode::UserNotExists;
        case 1: return LoginErrorCode::InvalidArgument;
        case 4: return LoginErrorCode::ServiceUnavailable;
        case 5: return LoginErrorCode::CloseServices;
        case 30:
        case 32: return LoginErrorCode::NetworkUnavailable;
        case 31: return LoginErrorCode::Timeout;
        case 100:
        case 100015: return LoginErrorCode::InternalError;
        // The user-auth client's own offline refusal.
        case 10005: return LoginErrorCode::NetworkUnavailable;
        case 10000:
        case 10001:
        case 10004:
        case 10010:
        case 10011:
        case 10012:
        case 10013:
        case 10016:
        case 10017:
        // These codes pass through by number, so the LoginErrorCode enumerators must keep the same
        // values as the service's codes.
        case 10018: return static_cast<LoginErrorCode>(serviceCode);
        default: return LoginErrorCode::UnExpectError;
    }
}

std::map<std::string, std::string> UserAuthExtensions::DetailsOf(const ApiException& failure) {
    std::map<std::string, std::string> details;
    if (const auto& stored = failure.Result().Errordetails)
        for (const auto& [key, value] : *stored) details.emplace(key, value.value_or(""));
    return details;
}

LoginFailure UserAuthExtensions::ToLoginFailure(const ApiException& failure) {
    const LoginErrorCode mapped = ToLoginErrorCode(failure.Result().Error);
    LoginFailure result = MakeFailure(mapped, LoginErrorCodeExtension::Localize(mapped), std::make_exception_ptr(failure));
    result.Details = DetailsOf(failure);
    // The service's text wins as soon as the key exists, even when it is empty: DetailsOf turns a
    // null value into "", which then replaces the localized text.
    if (const auto it = result.Details.find("localizedDetail"); it != result.Details.end()) result.Description = it->second;
    return result;
}

void UserAuthExtensions::HandleBanInfo(User& user, const std::map<std::string, std::string>& details) {
    user.Banned = true;
    // Set before parsing, so a missing or unreadable "timeLeft" leaves -1 and no value from an
    // earlier ban stays behind. A "timeLeft" of "3600" gives 3600.
    user.RemainingBanTime = -1;
    if (const auto it = details.find("timeLeft"); it != details.end()) {
        if (const auto seconds = ParseInt64(it->second)) user.RemainingBanTime = *seconds;
        else LogHelper::Instance().LogWarning("HandleBanInfo: timeLeft is not a number");
    }
    // Unlike the time, the id is not reset first: without a readable "uid" the user keeps the id
    // it had.
    if (const auto it = details.find("uid"); it != details.end()) {
        if (const auto id = ParseInt64(it->second)) user.Id = *id;
        else LogHelper::Instance().LogWarning("HandleBanInfo: uid is not a number");
    }
}

// Only the service is told; the local account state is not touched here. A null client becomes a
// failed task, so it ends in the same warning as a failed request.
void UserAuthExtensions::RevokeLatestSessionOrDefault(const std::shared_ptr<UserAuthService::UserProfileClient>& client) {
    platform::Task<UserAuthService::LogoutReply> request;
    try {
        if (!client) throw std::invalid_argument("no user-profile client");
        request = client->LogoutAsync();
    } catch (...) {
        request = platform::Task<UserAuthService::LogoutReply>::FromException(std::current_exception());
    }
    request.Then([](const platform::Task<UserAuthService::LogoutReply>& done) {
        try {
            done.Result();
        } catch (...) {
            LogHelper::Instance().LogWarning("RevokeLatestSessionOrDefault failed: " +
                                             Core::ExceptionText(std::current_exception()));
        }
    });
}

}  // namespace Tandelle::Services::Accounts
