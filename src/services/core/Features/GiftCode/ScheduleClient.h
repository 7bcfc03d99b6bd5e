#pragma once

// The REST client of the gift-code stock refresh; for the game's own use. Both operations complete
// on a 200 whatever its body.

#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "services/core/Rest/RestClient.h"

namespace Tandelle::GiftCode::V1 {

class ScheduleClient : public Services::Core::Rest::RestClient {
public:
    using RestClient::RestClient;

    // POST "/v1/Schedule/RefreshStockInfo".
    virtual platform::Task<void> RefreshStockInfoPostAsync();
    virtual platform::Task<void> RefreshStockInfoPostAsync(std::stop_token cancellationToken);
    // GET "/v1/Schedule/RefreshStockInfo".
    virtual platform::Task<void> RefreshStockInfoGetAsync();
    virtual platform::Task<void> RefreshStockInfoGetAsync(std::stop_token cancellationToken);
};

}  // namespace Tandelle::GiftCode::V1
