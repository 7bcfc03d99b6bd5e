/*
 * Sends the configuration request through RestClient's SendAsync. The overload without a token
 * passes an empty one to the virtual overload with a token, so both calls share a single path and
 * a single override point.
 */
#include "services/core/Features/Configurator/ConfiguratorClient.h"

#include "services/core/Rest/RestClientJson.h"

namespace Tandelle::Configurator::V1 {

using Services::Core::Rest::RestOperation;
using platform::Task;

namespace {

constexpr RestOperation Configurations{"POST", "/Configurator/Configurations"};

}  // namespace

Task<ConfigurationInfo> ConfiguratorClient::ConfigurationsAsync() { return ConfigurationsAsync(std::stop_token{}); }
Task<ConfigurationInfo> ConfiguratorClient::ConfigurationsAsync(std::stop_token cancellationToken) {
    return SendAsync<ConfigurationInfo>(Configurations, std::move(cancellationToken));
}

}  // namespace Tandelle::Configurator::V1
