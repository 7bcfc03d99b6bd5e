#pragma once

// The REST client of the questionnaire service's access-token endpoints; for the game's own use.

#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "services/core/Rest/RestClient.h"

namespace Tandelle::Questionnaire::V1 {

class AccessTokenClient : public Services::Core::Rest::RestClient {
public:
    using RestClient::RestClient;

    // PUT "/AccessToken/Refresh"; a 200 completes whatever its body.
    virtual platform::Task<void> RefreshAsync();
    virtual platform::Task<void> RefreshAsync(std::stop_token cancellationToken);
    // GET "/AccessToken/Get"; the reply is one JSON string.
    virtual platform::Task<std::string> GetAsync();
    virtual platform::Task<std::string> GetAsync(std::stop_token cancellationToken);
};

}  // namespace Tandelle::Questionnaire::V1
