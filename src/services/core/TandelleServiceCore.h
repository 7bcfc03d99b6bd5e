#pragma once

// The game's one front object of the online services. Its constructor builds the service
// foundation in a fixed order: request context, agent adaptor, per-game settings, the log, JSON
// and data facades, the web view client and last the SDK HTTP client with the shared transport.
// Afterwards it holds them for the account SDK and the online-service operations. Built and used
// on the main thread.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corekit/Sdk/Config/GameConfig.h"
#include "json/OrderedMap.h"
#include "rpc/RPCClient.h"
#include "rx/Observable.h"
#include "services/core/Features/OnlineOperations.h"
#include "services/core/Features/OnlineOperationsJson.h"
#include "services/core/Features/OnlineResults.h"
#include "services/core/Features/WebViewTools/WebViewClient.h"
#include "services/core/Libs/CacheAdaptor/SdkCache.h"
#include "services/core/Libs/LazySlot.h"
#include "services/core/State/AgentAdaptor.h"
#include "services/core/State/SdkContext.h"
#include "services/core/TandelleSdkHttpClient.h"
#include "task/Task.h"
#include "text/DateTimeOffset.h"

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
    // the last step with the URL parser's error. Without additionalRules or app parameters the
    // front uses their defaults (logged as one warning) and leaves the configuration as given.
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

    // --- Online-service operations (called by the game on the main thread) ----------------------
    // Cold streams send one request per subscription; hot ones (ExchangeAsync, the network answer of
    // IsAnswered) send at the call. Each delivers one item, then completes.

    // The announcements shown at `serverTime` (compared as instants); delivered on a pool thread.
    rx::Observable<ResultHandle<Online::Announcements, Failure<FetchAnnouncementsErrorKind>>> FetchAnnouncements(
        platform::DateTimeOffset serverTime);
    // The remote configuration read into T; delivered on a pool thread.
    template <class T>
    rx::Observable<ResultHandle<T, Failure<FetchConfigurationsErrorKind>>> FetchServerDynamicConfig() {
        return Online::FetchServerDynamicConfig<T>(ClientOf(Configurator));
    }
    // The distribution's login rules; never fails (the defaults stand in for any failure). Completes
    // on the main thread when called there.
    platform::Task<DistroSetting> SyncDistroSetting();
    // Exchanges at the call, whether or not anybody subscribes.
    rx::Observable<ResultHandle<GiftInfo, ExchangeGiftCodeError>> ExchangeAsync(std::optional<std::string> giftCode);
    platform::Task<::Tandelle::Questionnaire::V1::QuestionnaireInfo> GetQuestionnaireAsync(std::optional<std::string> url);
    rx::Observable<std::optional<std::string>> GetQuestionnaire(std::optional<std::string> url);
    // Whether this session's player answered the questionnaire; answered on the main thread.
    rx::Observable<bool> IsAnswered(const std::optional<std::string>& url);
    rx::Observable<platform::DateTimeOffset> GetUtcDateTimeFromRemoteServer();
    rx::Observable<ResultHandle<platform::DateTimeOffset, Failure<GetUtcDateTimeErrorKind>>>
    GetUtcDateTimeFromRemoteServerV2();

    // Calendar questions over clock readings as they stand.
    static bool HasPassedOneDay(const platform::DateTimeOffset& utcTime1, const platform::DateTimeOffset& utcTime2) {
        return Online::HasPassedOneDay(utcTime1, utcTime2);
    }
    static bool IsAfterAndSameDay(const platform::DateTimeOffset& utcTime1, const platform::DateTimeOffset& utcTime2) {
        return Online::IsAfterAndSameDay(utcTime1, utcTime2);
    }
    static bool IsInSameWeek(const platform::DateTimeOffset& utcTime1, const platform::DateTimeOffset& utcTime2) {
        return Online::IsInSameWeek(utcTime1, utcTime2);
    }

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

    template <class C>
    using Slot = std::shared_ptr<Libs::LazySlot<C>>;

    // The client of a slot, made on first use with base address "" over the shared HTTP client.
    // The source owns the slot and the transport, so a stream subscribed later needs no front.
    template <class C>
    Online::ClientSource<C> ClientOf(const Slot<C>& slot) const {
        return [slot, client = Client] {
            return slot->GetOrMake([&] { return std::make_shared<C>(std::string(), client->Client->AsHttpClient()); });
        };
    }

    using AnnouncementClient = ::Tandelle::Announcement::V1::AnnouncementClient;
    using ConfiguratorClient = ::Tandelle::Configurator::V1::ConfiguratorClient;
    using GiftCodeClient = ::Tandelle::GiftCode::V1::GiftCodeClient;
    using QuestionnaireClient = ::Tandelle::Questionnaire::V1::QuestionnaireClient;
    using TimeClient = ::Tandelle::ServerTime::V1::TimeClient;
    template <class C>
    static Slot<C> EmptySlot() {
        return std::make_shared<Libs::LazySlot<C>>();
    }

    // Made by the online-service operations on first use, from any thread.
    Slot<AnnouncementClient> Announcement = EmptySlot<AnnouncementClient>();
    Slot<ConfiguratorClient> Configurator = EmptySlot<ConfiguratorClient>();
    Slot<GiftCodeClient> GiftCode = EmptySlot<GiftCodeClient>();
    Slot<QuestionnaireClient> Questionnaire = EmptySlot<QuestionnaireClient>();
    Slot<TimeClient> Time = EmptySlot<TimeClient>();
};

}  // namespace Tandelle::Services::Core
