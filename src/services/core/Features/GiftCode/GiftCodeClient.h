#pragma once

// The REST client of gift-code exchange. It sends even while the device reports no network (the
// report can be stale); a send that then fails is reported as "Network Unreachable" (-100).

#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "services/core/Features/GiftCode/GiftCodeRecords.h"
#include "services/core/Rest/RestClient.h"

namespace Tandelle::GiftCode::V1 {

class GiftCodeClient : public Services::Core::Rest::RestClient {
public:
    using RestClient::RestClient;

    // POST "/v1/GiftCode/Exchange". A request without a code fails with the JSON writer's error.
    virtual platform::Task<ExchangeReply> ExchangeAsync(const ExchangeRequest& body);
    virtual platform::Task<ExchangeReply> ExchangeAsync(const ExchangeRequest& body, std::stop_token cancellationToken);
};

}  // namespace Tandelle::GiftCode::V1
