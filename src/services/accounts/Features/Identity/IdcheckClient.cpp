/*
 * Sends the nine operations of the identity-verification service as POST requests, each described
 * by a constant that joins its path, its reachability mode and its status texts. A call made
 * without a stop token forwards to its overload with an empty one, and that overload hands
 * operation and token to the base client's SendAsync. Calls that take a body pass through
 * SendChecked on the way, where a missing body becomes a failed task. The functions here keep no
 * state between calls and enforce no order among them.
 */
#include "services/accounts/Features/Identity/IdcheckClient.h"

#include <array>

#include "services/core/Rest/RestClientJson.h"
#include "services/types/Errors/ArgumentNullException.h"

namespace Tandelle::Idcheck::V1 {

using platform::Task;
using Services::Core::Rest::RestErrorStatus;
using Services::Core::Rest::RestOperation;
using Services::Core::Rest::RestReachability;
using Services::Core::Rest::RestStatusTexts;

namespace {

// In English the Chinese texts say "parameter error", "the user does not exist or the user's
// id-card number is empty" and "internal server error".
constexpr std::string_view BadRequest = "参数错误";
constexpr std::string_view Unauthorized = "Unauthorized";
constexpr std::string_view NoIdentity = "用户不存在或用户身份证号为空";
constexpr std::string_view ServerError = "服务器内部错误";

constexpr std::array<RestErrorStatus, 2> ErrorBodies{{{400, BadRequest}, {401, Unauthorized}}};
// The identity reads also answer 404 with an error body when the player has no identity on record.
constexpr std::array<RestErrorStatus, 3> IdentityErrorBodies{{{400, BadRequest}, {401, Unauthorized}, {404, NoIdentity}}};
// The two sets share the ServerError text and differ only in the 404 row.
const RestStatusTexts Texts{ErrorBodies, ServerError};
const RestStatusTexts IdentityTexts{IdentityErrorBodies, ServerError};

constexpr auto PostCheck = RestReachability::PostCheck;
// An operation holds the address of its status texts, so those must live as long as it does; at
// namespace scope both last until the program ends. Member functions look names up in their class
// first, so a member called Validate or GetIdentity, there or in a base, would hide the constant
// of that name.
const RestOperation Validate{"POST", "/Idcheck/Validate", PostCheck, &Texts};
const RestOperation GetIdentity{"POST", "/Idcheck/GetIdentity", PostCheck, &IdentityTexts};
const RestOperation NotifyUserSession{"POST", "/Idcheck/NotifyUserSession", PostCheck, &Texts};
const RestOperation SessionHeartBeat{"POST", "/Idcheck/SessionHeartBeat", PostCheck, &Texts};
const RestOperation GetPurchasedAmount{"POST", "/Idcheck/GetPurchasedAmount", PostCheck, &Texts};
const RestOperation GameTimeReport{"POST", "/Idcheck/GameTimeReport", PostCheck, &Texts};
const RestOperation GetGameTime{"POST", "/Idcheck/GetGameTime", PostCheck, &Texts};
const RestOperation ValidateVN{"POST", "/Idcheck/ValidateVN", PostCheck, &Texts};
const RestOperation GetIdentityVN{"POST", "/Idcheck/GetIdentityVN", PostCheck, &IdentityTexts};

}  // namespace

// Reply is named by the caller and Body is deduced: ValidateAsync gives Reply = ValidateResponse
// and Body = ValidateRequest. The template is defined in this source file, so its instantiations
// have to come from here as well.
template <class Reply, class Body>
Task<Reply> IdcheckClient::SendChecked(const RestOperation& operation, const std::optional<Body>& body,
                                       std::stop_token stop) {
    // This test has to precede *body, because dereferencing an empty optional is undefined. Only
    // the optional itself is tested: a request that is present with none in its fields passes and
    // is sent.
    if (!body)
        return Task<Reply>::FromException(std::make_exception_ptr(Services::Core::Errors::ArgumentNullException("body")));
    return SendAsync<Reply>(operation, *body, std::move(stop));
}

Task<ValidateResponse> IdcheckClient::ValidateAsync(const std::optional<ValidateRequest>& body) {
    // The braces make a default stop_token, which has no stop source and so can never ask for
    // cancellation. The forwarded call is virtual, so a subclass that overrides the overload with
    // the token receives this one too.
    return ValidateAsync(body, {});
}
Task<ValidateResponse> IdcheckClient::ValidateAsync(const std::optional<ValidateRequest>& body,
                                                    std::stop_token cancellationToken) {
    return SendChecked<ValidateResponse>(Validate, body, std::move(cancellationToken));
}

// The explicit token selects the other overload; without an argument the call would recurse into
// itself.
Task<GetIdentityResponse> IdcheckClient::GetIdentityAsync() { return GetIdentityAsync(std::stop_token{}); }
Task<GetIdentityResponse> IdcheckClient::GetIdentityAsync(std::stop_token cancellationToken) {
    // There is no request body to check, so SendChecked is not needed.
    return SendAsync<GetIdentityResponse>(GetIdentity, std::move(cancellationToken));
}

Task<void> IdcheckClient::NotifyUserSessionAsync(const std::optional<NotifyUserSessionRequest>& body) {
    return NotifyUserSessionAsync(body, {});
}
Task<void> IdcheckClient::NotifyUserSessionAsync(const std::optional<NotifyUserSessionRequest>& body,
                                                 std::stop_token cancellationToken) {
    // With Reply = void, success carries no value; the caller learns only that the task completed
    // or failed.
    return SendChecked<void>(NotifyUserSession, body, std::move(cancellationToken));
}

Task<void> IdcheckClient::SessionHeartBeatAsync(const std::optional<SessionHeartBeatRequest>& body) {
    return SessionHeartBeatAsync(body, {});
}
Task<void> IdcheckClient::SessionHeartBeatAsync(const std::optional<SessionHeartBeatRequest>& body,
                                                std::stop_token cancellationToken) {
    return SendChecked<void>(SessionHeartBeat, body, std::move(cancellationToken));
}

Task<GetPurchasedAmountResponse> IdcheckClient::GetPurchasedAmountAsync() {
    return GetPurchasedAmountAsync(std::stop_token{});
}
Task<GetPurchasedAmountResponse> IdcheckClient::GetPurchasedAmountAsync(std::stop_token cancellationToken) {
    // Uses Texts and not IdentityTexts, so 404 has no text of its own here.
    return SendAsync<GetPurchasedAmountResponse>(GetPurchasedAmount, std::move(cancellationToken));
}

Task<void> IdcheckClient::GameTimeReportAsync(const std::optional<GameTimeReportRequest>& body) {
    return GameTimeReportAsync(body, {});
}
Task<void> IdcheckClient::GameTimeReportAsync(const std::optional<GameTimeReportRequest>& body,
                                              std::stop_token cancellationToken) {
    return SendChecked<void>(GameTimeReport, body, std::move(cancellationToken));
}

Task<GetGameTimeResponse> IdcheckClient::GetGameTimeAsync(const std::optional<GetGameTimeRequest>& body) {
    return GetGameTimeAsync(body, {});
}
Task<GetGameTimeResponse> IdcheckClient::GetGameTimeAsync(const std::optional<GetGameTimeRequest>& body,
                                                          std::stop_token cancellationToken) {
    return SendChecked<GetGameTimeResponse>(GetGameTime, body, std::move(cancellationToken));
}

Task<ValidateVNResponse> IdcheckClient::ValidateVNAsync(const std::optional<ValidateVNRequest>& body) {
    return ValidateVNAsync(body, {});
}
Task<ValidateVNResponse> IdcheckClient::ValidateVNAsync(const std::optional<ValidateVNRequest>& body,
                                                        std::stop_token cancellationToken) {
    // A request left at its defaults goes out as {"birthday":0,"agreeTermTime":0}: the numbers are
    // always written, the texts are left out while none.
    return SendChecked<ValidateVNResponse>(ValidateVN, body, std::move(cancellationToken));
}

Task<GetIdentityVNResponse> IdcheckClient::GetIdentityVNAsync() { return GetIdentityVNAsync(std::stop_token{}); }
Task<GetIdentityVNResponse> IdcheckClient::GetIdentityVNAsync(std::stop_token cancellationToken) {
    return SendAsync<GetIdentityVNResponse>(GetIdentityVN, std::move(cancellationToken));
}

}  // namespace Tandelle::Idcheck::V1
