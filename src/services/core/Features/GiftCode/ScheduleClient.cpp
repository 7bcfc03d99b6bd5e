/*
 * Sends the stock refresh as either a POST or a GET to the same path. SendAsync<void> is used
 * because the reply carries no value for the caller, so the task tells only completion or failure.
 * The overloads without a token pass an empty one to their virtual counterparts, so overriding
 * those covers both.
 */
#include "services/core/Features/GiftCode/ScheduleClient.h"

#include "services/core/Rest/RestClientJson.h"

namespace Tandelle::GiftCode::V1 {

using Services::Core::Rest::RestOperation;
using platform::Task;

namespace {

constexpr RestOperation RefreshStockInfoPost{"POST", "/v1/Schedule/RefreshStockInfo"};
constexpr RestOperation RefreshStockInfoGet{"GET", "/v1/Schedule/RefreshStockInfo"};

}  // namespace

Task<void> ScheduleClient::RefreshStockInfoPostAsync() { return RefreshStockInfoPostAsync(std::stop_token{}); }
Task<void> ScheduleClient::RefreshStockInfoPostAsync(std::stop_token cancellationToken) {
    return SendAsync<void>(RefreshStockInfoPost, std::move(cancellationToken));
}

Task<void> ScheduleClient::RefreshStockInfoGetAsync() { return RefreshStockInfoGetAsync(std::stop_token{}); }
Task<void> ScheduleClient::RefreshStockInfoGetAsync(std::stop_token cancellationToken) {
    return SendAsync<void>(RefreshStockInfoGet, std::move(cancellationToken));
}

}  // namespace Tandelle::GiftCode::V1
