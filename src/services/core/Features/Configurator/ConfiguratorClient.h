#pragma once

// The REST client of the remote configuration.

#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "services/core/Features/Configurator/ConfigurationInfo.h"
#include "services/core/Rest/RestClient.h"

namespace Tandelle::Configurator::V1 {

class ConfiguratorClient : public Services::Core::Rest::RestClient {
public:
    using RestClient::RestClient;

    // POST "/Configurator/Configurations" without a body.
    virtual platform::Task<ConfigurationInfo> ConfigurationsAsync();
    virtual platform::Task<ConfigurationInfo> ConfigurationsAsync(std::stop_token cancellationToken);
};

}  // namespace Tandelle::Configurator::V1
