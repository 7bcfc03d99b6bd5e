/*
 * Turns each typed call into a POST through the inherited SendAsync. The overload without a stop
 * token forwards to the one with it, which joins the body to a constant RestOperation and fixes
 * the reply type by template argument. Two hooks apply to all operations: PrepareRequest stops a
 * request while the device is offline, and ProcessResponse logs the status. The client adds no
 * state of its own, so storing the session from a reply is the caller's task.
 */
#include "services/accounts/UserAuthService/UserAuthClient.h"

#include "engine/Application.h"
#include "engine/Debug.h"
#include "net/HttpStatusCode.h"
#include "services/accounts/UserAuthService/UserAuthErrorCodes.h"
#include "services/core/Rest/RestClientJson.h"

namespace Tandelle::Services::UserAuthService {

using Core::Rest::RestOperation;
using platform::Task;

namespace {

// The unnamed namespace keeps short names such as Login and Password local to this translation
// unit. Inside the client's methods they mean these constants, not the fields of the argument
// records.
constexpr RestOperation Login{"POST", "/UserAuth/Login"};
constexpr RestOperation RegisterByPhone{"POST", "/UserAuth/RegisterByPhone"};
constexpr RestOperation RegisterByEmail{"POST", "/UserAuth/RegisterByEmail"};
constexpr RestOperation SendVerificationCode{"POST", "/UserAuth/SendVerificationCode"};
constexpr RestOperation ValidateVerificationCode{"POST", "/UserAuth/ValidateVerificationCode"};
constexpr RestOperation ResetPasswordByEmail{"POST", "/UserAuth/ResetPasswordByEmail"};
constexpr RestOperation ResetPasswordByPhone{"POST", "/UserAuth/ResetPasswordByPhone"};
constexpr RestOperation Password{"POST", "/UserAuth/Password"};
// The two Google operations take the same body and give the same reply type, so the compiler
// cannot notice if their constants are swapped.
constexpr RestOperation GooglePlayLogin{"POST", "/UserAuth/GooglePlayLogin"};
constexpr RestOperation GooglePlay{"POST", "/UserAuth/GooglePlay"};
constexpr RestOperation CancelDeactivationRequest{"POST", "/UserAuth/CancelDeactivationRequest"};

}  // namespace

// Kept outside the unnamed namespace because the header offers it to the other user client as
// well. Just the status name is written; the body, which may hold tokens, stays out of the log.
void LogReceivedResponse(const platform::HttpResponseMessage& response) {
    engine::Debug::Log("[UserAuthClient] received response: " + platform::HttpStatusCodeName(response.StatusCode()));
}


// The parameters are unnamed because the decision rests on the device's reachability alone,
// whatever the address or body.
void UserAuthClient::PrepareRequest(platform::HttpClient&, platform::HttpRequestMessage&, const std::string&) {
    // Every state other than NotReachable passes, mobile data included. This is a local check, so
    // a request that passes it can still fail on the way.
    if (engine::Application::internetReachability() != engine::NetworkReachability::NotReachable) return;
    // The failure takes the form of a service error, so callers can handle being offline in the
    // same place as a refused request.
    Core::Errors::ErrorResponse offline;
    // A scoped enum does not convert to an integer by itself, hence the cast; the stored value is
    // 10005.
    offline.Error = static_cast<std::int32_t>(LoginErrorKind::NetworkUnavailable);
    offline.Msg = "Network unavailable";
    // The 400 is made up here and no server has answered; error 10005 is what identifies the case.
    // Moving the record is fine because it is not used again.
    throw Core::Errors::ApiException("Bad Request", 400, std::nullopt, std::nullopt, std::move(offline), nullptr);
}

// Runs for failures as well as successes and leaves the response unchanged; it does not judge the
// status.
void UserAuthClient::ProcessResponse(platform::HttpClient&, platform::HttpResponseMessage& response) {
    LogReceivedResponse(response);
}

// The braces build a stop token without a stop state, so this form cannot be cancelled. The inner
// call is virtual, which means that an override of the two-argument form also serves this one.
Task<LoginReply> UserAuthClient::LoginAsync(const LoginArgs& body) { return LoginAsync(body, {}); }
Task<LoginReply> UserAuthClient::LoginAsync(const LoginArgs& body, std::stop_token cancellationToken) {
    // Not a coroutine: the task from SendAsync is returned as it is. Moving the token passes on
    // its share of the stop state without another reference count.
    return SendAsync<LoginReply>(Login, body, std::move(cancellationToken));
}

Task<LoginReply> UserAuthClient::RegisterByPhoneAsync(const RegisterByPhoneArgs& body) {
    return RegisterByPhoneAsync(body, {});
}
Task<LoginReply> UserAuthClient::RegisterByPhoneAsync(const RegisterByPhoneArgs& body, std::stop_token cancellationToken) {
    // The phone registration gives a LoginReply, so the new player can go on with the session in
    // it, without a second login.
    return SendAsync<LoginReply>(RegisterByPhone, body, std::move(cancellationToken));
}

Task<void> UserAuthClient::RegisterByEmailAsync(const RegisterByEmailArgs& body) { return RegisterByEmailAsync(body, {}); }
Task<void> UserAuthClient::RegisterByEmailAsync(const RegisterByEmailArgs& body, std::stop_token cancellationToken) {
    // With void there is no session to read from the result; after an e-mail registration the
    // session has to come from a login call.
    return SendAsync<void>(RegisterByEmail, body, std::move(cancellationToken));
}

Task<void> UserAuthClient::SendVerificationCodeAsync(const SendVerificationCodeArgs& body) {
    return SendVerificationCodeAsync(body, {});
}
Task<void> UserAuthClient::SendVerificationCodeAsync(const SendVerificationCodeArgs& body,
                                                     std::stop_token cancellationToken) {
    // The body goes on as given, so a Type left at 0 is not caught here.
    return SendAsync<void>(SendVerificationCode, body, std::move(cancellationToken));
}

Task<void> UserAuthClient::ValidateVerificationCodeAsync(const VerifyCodeArgs& body) {
    return ValidateVerificationCodeAsync(body, {});
}
Task<void> UserAuthClient::ValidateVerificationCodeAsync(const VerifyCodeArgs& body, std::stop_token cancellationToken) {
    // The task carries no value, so a wrong code cannot come back as false; a caller has to handle
    // it as a failed operation.
    return SendAsync<void>(ValidateVerificationCode, body, std::move(cancellationToken));
}

Task<void> UserAuthClient::ResetPasswordByEmailAsync(const ResetPasswordByEmailArgs& body) {
    return ResetPasswordByEmailAsync(body, {});
}
Task<void> UserAuthClient::ResetPasswordByEmailAsync(const ResetPasswordByEmailArgs& body,
                                                     std::stop_token cancellationToken) {
    // A completed reset brings no session, and the same holds for the phone variant; the player
    // logs in with the new password afterwards.
    return SendAsync<void>(ResetPasswordByEmail, body, std::move(cancellationToken));
}

Task<void> UserAuthClient::ResetPasswordByPhoneAsync(const ResetPasswordByPhoneArgs& body) {
    return ResetPasswordByPhoneAsync(body, {});
}
Task<void> UserAuthClient::ResetPasswordByPhoneAsync(const ResetPasswordByPhoneArgs& body,
                                                     std::stop_token cancellationToken) {
    return SendAsync<void>(ResetPasswordByPhone, body, std::move(cancellationToken));
}

Task<LoginReply> UserAuthClient::PasswordAsync(const PasswordLogin& body) { return PasswordAsync(body, {}); }
Task<LoginReply> UserAuthClient::PasswordAsync(const PasswordLogin& body, std::stop_token cancellationToken) {
    // Differs from a password login through LoginAsync in path and in body: the kind goes as a
    // LoginType number instead of a name.
    return SendAsync<LoginReply>(Password, body, std::move(cancellationToken));
}

Task<LoginReply> UserAuthClient::GooglePlayLoginAsync(const GooglePlayLoginArgs& body) {
    return GooglePlayLoginAsync(body, {});
}
Task<LoginReply> UserAuthClient::GooglePlayLoginAsync(const GooglePlayLoginArgs& body, std::stop_token cancellationToken) {
    return SendAsync<LoginReply>(GooglePlayLogin, body, std::move(cancellationToken));
}

Task<LoginReply> UserAuthClient::GooglePlayAsync(const GooglePlayLoginArgs& body) { return GooglePlayAsync(body, {}); }
Task<LoginReply> UserAuthClient::GooglePlayAsync(const GooglePlayLoginArgs& body, std::stop_token cancellationToken) {
    // Same types as GooglePlayLoginAsync but a different path, so the two methods are not
    // interchangeable.
    return SendAsync<LoginReply>(GooglePlay, body, std::move(cancellationToken));
}

Task<void> UserAuthClient::CancelDeactivationRequestAsync(const CancelDeactivationRequestArgs& body) {
    return CancelDeactivationRequestAsync(body, {});
}
Task<void> UserAuthClient::CancelDeactivationRequestAsync(const CancelDeactivationRequestArgs& body,
                                                          std::stop_token cancellationToken) {
    // Completion gives no LoginReply. The login that was refused has to be made again to obtain a
    // session.
    return SendAsync<void>(CancelDeactivationRequest, body, std::move(cancellationToken));
}

}  // namespace Tandelle::Services::UserAuthService
