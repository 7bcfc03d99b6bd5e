/*
 * Sends a gift-code exchange through RestClient's SendAsync, with the request record as the body.
 */
#include "services/core/Features/GiftCode/GiftCodeClient.h"

#include "services/core/Rest/RestClientJson.h"

namespace Tandelle::GiftCode::V1 {

using Services::Core::Rest::RestOperation;
using Services::Core::Rest::RestReachability;
using platform::Task;

namespace {

// PostCheck is set explicitly because this operation must not be held back by a network report;
// leaving it out would select RestOperation's default.
constexpr RestOperation Exchange{"POST", "/v1/GiftCode/Exchange", RestReachability::PostCheck};

}  // namespace

Task<ExchangeReply> GiftCodeClient::ExchangeAsync(const ExchangeRequest& body) { return ExchangeAsync(body, {}); }
Task<ExchangeReply> GiftCodeClient::ExchangeAsync(const ExchangeRequest& body, std::stop_token cancellationToken) {
    return SendAsync<ExchangeReply>(Exchange, body, std::move(cancellationToken));
}

}  // namespace Tandelle::GiftCode::V1
