#pragma once

// The REST client of the server's current time.

#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "services/core/Features/ServerTime/UtcNowResponse.h"
#include "services/core/Rest/RestClient.h"

namespace Tandelle::ServerTime::V1 {

class TimeClient : public Services::Core::Rest::RestClient {
public:
    using RestClient::RestClient;

    // GET "/Time/UtcNow".
    virtual platform::Task<UtcNowResponse> UtcNowAsync();
    virtual platform::Task<UtcNowResponse> UtcNowAsync(std::stop_token cancellationToken);
};

}  // namespace Tandelle::ServerTime::V1
