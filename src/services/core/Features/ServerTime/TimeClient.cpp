/*
 * Asks the server for its current time through the base client's SendAsync; the overload without
 * arguments passes an empty stop token, which can never request a stop.
 */
#include "services/core/Features/ServerTime/TimeClient.h"

#include "services/core/Rest/RestClientJson.h"

namespace Tandelle::ServerTime::V1 {

using Services::Core::Rest::RestOperation;
using platform::Task;

namespace {

constexpr RestOperation UtcNow{"GET", "/Time/UtcNow"};

}  // namespace

Task<UtcNowResponse> TimeClient::UtcNowAsync() { return UtcNowAsync(std::stop_token{}); }
Task<UtcNowResponse> TimeClient::UtcNowAsync(std::stop_token cancellationToken) {
    return SendAsync<UtcNowResponse>(UtcNow, std::move(cancellationToken));
}

}  // namespace Tandelle::ServerTime::V1
