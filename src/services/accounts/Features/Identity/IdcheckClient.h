#pragma once

// The REST client of the identity-verification service ("/Idcheck/"): the real-name check and the
// stored identity, play-session notices and heartbeats, the purchased amount, game time, and the VN
// form of the check and of the identity read. The game decides when to call what.
//
// A request that is none fails the task with ArgumentNullException naming "body" and sends nothing.
// The device's reachability is read just before sending, and the request goes out anyway; a send that
// fails while the device said it had no network is "Network Unreachable" (-100). A player without an
// identity on record is told by StatusCode 404 on GetIdentityAsync and GetIdentityVNAsync. No log line
// is written; failure messages never carry the records' values.

#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "services/accounts/Features/Identity/IdcheckRecords.h"
#include "services/core/Rest/RestClient.h"

namespace Tandelle::Idcheck::V1 {

class IdcheckClient : public Services::Core::Rest::RestClient {
public:
    using RestClient::RestClient;

    virtual platform::Task<ValidateResponse> ValidateAsync(const std::optional<ValidateRequest>& body);
    virtual platform::Task<ValidateResponse> ValidateAsync(const std::optional<ValidateRequest>& body,
                                                           std::stop_token cancellationToken);
    virtual platform::Task<GetIdentityResponse> GetIdentityAsync();
    virtual platform::Task<GetIdentityResponse> GetIdentityAsync(std::stop_token cancellationToken);
    virtual platform::Task<void> NotifyUserSessionAsync(const std::optional<NotifyUserSessionRequest>& body);
    virtual platform::Task<void> NotifyUserSessionAsync(const std::optional<NotifyUserSessionRequest>& body,
                                                        std::stop_token cancellationToken);
    virtual platform::Task<void> SessionHeartBeatAsync(const std::optional<SessionHeartBeatRequest>& body);
    virtual platform::Task<void> SessionHeartBeatAsync(const std::optional<SessionHeartBeatRequest>& body,
                                                       std::stop_token cancellationToken);
    virtual platform::Task<GetPurchasedAmountResponse> GetPurchasedAmountAsync();
    virtual platform::Task<GetPurchasedAmountResponse> GetPurchasedAmountAsync(std::stop_token cancellationToken);
    virtual platform::Task<void> GameTimeReportAsync(const std::optional<GameTimeReportRequest>& body);
    virtual platform::Task<void> GameTimeReportAsync(const std::optional<GameTimeReportRequest>& body,
                                                     std::stop_token cancellationToken);
    virtual platform::Task<GetGameTimeResponse> GetGameTimeAsync(const std::optional<GetGameTimeRequest>& body);
    virtual platform::Task<GetGameTimeResponse> GetGameTimeAsync(const std::optional<GetGameTimeRequest>& body,
                                                                 std::stop_token cancellationToken);
    virtual platform::Task<ValidateVNResponse> ValidateVNAsync(const std::optional<ValidateVNRequest>& body);
    virtual platform::Task<ValidateVNResponse> ValidateVNAsync(const std::optional<ValidateVNRequest>& body,
                                                               std::stop_token cancellationToken);
    virtual platform::Task<GetIdentityVNResponse> GetIdentityVNAsync();
    virtual platform::Task<GetIdentityVNResponse> GetIdentityVNAsync(std::stop_token cancellationToken);

private:
    template <class Reply, class Body>
    platform::Task<Reply> SendChecked(const Services::Core::Rest::RestOperation& operation,
                                      const std::optional<Body>& body, std::stop_token stop);
};

}  // namespace Tandelle::Idcheck::V1
