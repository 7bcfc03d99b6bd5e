#pragma once

// The game's one front object of the online services. Its constructor builds the service
// foundation in a fixed order: request context, agent adaptor, per-game settings, the log, JSON
// and data facades, the web view client and last the SDK HTTP client with the shared transport.
// Afterwards it holds them for the account SDK and the online-service operations. Built and used
// on the main thread.

#include <memory>
#include <string>
#include <string_view>

#include "corekit/Sdk/Config/GameConfig.h"
#include "json/OrderedMap.h"
#include "rpc/RPCClient.h"
#include "services/core/Features/WebViewTools/WebViewClient.h"
#include "services/core/Libs/CacheAdaptor/SdkCache.h"
#include "services/core/Libs/LazySlot.h"
#include "services/core/State/AgentAdaptor.h"
#include "services/core/State/SdkContext.h"
#include "services/core/TandelleSdkHttpClient.h"
#include "task/Task.h"

namespace Tandelle::Announcement::V1 {
class AnnouncementClient;
}
namespace Tandelle::Configurator::V1 {
class ConfiguratorClient;
}
namespace Tandelle::GiftCode::V1 {
class GiftCodeClient;
}
namespace Tandelle::Questionnaire::V1 {
class QuestionnaireClient;
}
namespace Tandelle::ServerTime::V1 {
class TimeClient;
}

namespace Tandelle::Services::Core {

// Read by nothing: the front takes its public-DNS switch from the build configuration.
struct TandelleServiceCoreOptions {
    bool EnableCustomDNSResolver = false;
};

class TandelleServiceCore {
public:
    static constexpr std::string_view UserAgentToken = " Tdwv/1.0.1";
    static constexpr std::string_view ComplexPasswordSuffix = " ComplexPassword";
    static constexpr std::string_view CAPolicyParam = "CAPolicy";
    static constexpr std::string_view CloseMessagePath = "close";

    // `endpoint`: absolute URL of the online services (its scheme and host are used); `language`:
    // the game's language name; `config`: the distribution's configuration, kept (not copied).
    // Throws std::invalid_argument for a null config; an endpoint that is no absolute URL fails
    // the last step with the URL parser's error. A configuration without additionalRules or
    // app parameters gets their defaults first (logged as one warning).
    TandelleServiceCore(std::string endpoint, std::string language, std::shared_ptr<CoreKit::Config::GameConfig> config);
    ~TandelleServiceCore();
    TandelleServiceCore(const TandelleServiceCore&) = delete;
    TandelleServiceCore& operator=(const TandelleServiceCore&) = delete;

    // Waits for the agent hub without blocking; then, for a distribution with sub-distributions,
    // the channel's sub-distribution id (asked of the Java side) becomes the distro id of the
    // configuration and of the context. A null channel id changes nothing.
    platform::Task<void> EnsureInitialized();

    // "CAPolicy" of the app parameters: "Loose"/"1" or "ValidateTandelleHosts"/"2" (logged as
    // "caPolicy:<name>"); anything else, or none, gives ValidateTandelleHosts without a log line.
    static RPC::RPCClient::CertificateValidationPolicy CertificatePolicyOf(
        const platform::OrderedMap<std::string, std::string>& appParams);

private:
    const std::string Endpoint;

public:
    std::shared_ptr<SdkContext> Context;
    Core::AgentAdaptor AgentAdaptor;
    // The SDK's own: the configuration object given to the constructor.
    std::shared_ptr<CoreKit::Config::GameConfig> GameConfig;
    std::shared_ptr<Libs::SdkCache> Cache;
    // Read by the account SDK; replaced by nothing outside the SDK.
    std::shared_ptr<Core::WebViewClient> WebViewClient;
    std::shared_ptr<TandelleSdkHttpClient> Client;

private:
    void OnJsMessageReceived(Core::WebViewClient& webView, const Core::WebViewClient::JSMessage& message);

    // Made by the online-service operations on first use, from any thread.
    Libs::LazySlot<::Tandelle::Announcement::V1::AnnouncementClient> Announcement;
    Libs::LazySlot<::Tandelle::Configurator::V1::ConfiguratorClient> Configurator;
    Libs::LazySlot<::Tandelle::GiftCode::V1::GiftCodeClient> GiftCode;
    Libs::LazySlot<::Tandelle::Questionnaire::V1::QuestionnaireClient> Questionnaire;
    Libs::LazySlot<::Tandelle::ServerTime::V1::TimeClient> Time;
};

}  // namespace Tandelle::Services::Core
