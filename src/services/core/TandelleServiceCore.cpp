/*
 * Assembles the front of the online services and forwards feature calls to the Online functions.
 * The constructor builds the request context and cache, sets up the process-wide facades, then
 * creates the web view client and the transport from the distribution configuration.
 * EnsureInitialized later waits for the agent and may replace the distro id according to the
 * channel. The configuration, context and clients are held by shared pointer, which lets
 * asynchronous steps keep the ones they need alive.
 */
#include "services/core/TandelleServiceCore.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "corekit/Sdk/Agent/AgentHub.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Screen.h"
#include "services/core/Libs/CacheAdaptor/ConcreteDataFileAgent.h"
#include "services/core/Libs/CacheAdaptor/DataHelper.h"
#include "services/core/Libs/DefaultJson.h"
#include "services/core/Libs/JsonHelper.h"
#include "services/core/Libs/Logger/ConcreteLog.h"
#include "services/core/Libs/Logger/LogHelper.h"
#include "task/MainThreadDispatcher.h"

namespace Tandelle::Services::Core {

namespace {

using CoreKit::Config::GameConfig;
using Policy = RPC::RPCClient::CertificateValidationPolicy;

// What the constructor reads of the configuration, with defaults where parts are missing, so that
// the front is never left half-built. The shared configuration itself stays as given: other
// readers (the privacy set-up) decide on a missing part in their own way.
struct FrontSettings {
    bool complexPassword = false;
    // The same policy that CertificatePolicyOf falls back to, so missing parameters and an
    // unrecognised value behave alike.
    RPC::RPCClient::CertificateValidationPolicy policy = Policy::ValidateTandelleHosts;
};

// The two parts are tested independently, so one warning can name both: "additionalRules,
// buildConfig.appParams".
FrontSettings SettingsOf(const GameConfig& config) {
    FrontSettings settings;
    std::vector<std::string> missing;
    const auto& distro = config.Distro;
    if (distro.AdditionalRules) settings.complexPassword = distro.AdditionalRules->UseComplexPasswordCheck;
    else missing.emplace_back("additionalRules");
    if (distro.BuildConfig.appParams) settings.policy = TandelleServiceCore::CertificatePolicyOf(*distro.BuildConfig.appParams);
    else missing.emplace_back("buildConfig.appParams");
    if (!missing.empty()) {
        std::string names;
        for (const auto& name : missing) names += (names.empty() ? "" : ", ") + name;
        engine::Debug::LogWarning("TandelleServiceCore: the distribution configuration has no " + names +
                                  "; their defaults are used");
    }
    return settings;
}

// Lets the constructor's initialiser list reject a null configuration before anything dereferences
// it.
const GameConfig& Checked(const std::shared_ptr<GameConfig>& config) {
    if (!config) throw std::invalid_argument("config");
    return *config;
}

// An empty configured version is replaced by the application's own; missing distro and game ids
// become empty texts.
std::shared_ptr<SdkContext> MakeContext(const GameConfig& config, std::string language) {
    const std::string version = config.Version.empty() ? engine::Application::version() : config.Version;
    return std::make_shared<SdkContext>(
        SdkContext::From(config.Distro.Id.value_or(""), std::move(language), version, config.Id.value_or("")));
}

}  // namespace

// The comparison is exact: "Loose" or "1" selects the loose policy, while "loose", an empty text
// or an absent parameter gives ValidateTandelleHosts. The fallback is not logged, so a log line
// means that the parameter was recognised.
RPC::RPCClient::CertificateValidationPolicy TandelleServiceCore::CertificatePolicyOf(
    const platform::OrderedMap<std::string, std::string>& appParams) {
    const auto found = appParams.find(std::string(CAPolicyParam));
    if (found == appParams.end()) return Policy::ValidateTandelleHosts;
    const std::string& value = found->second;
    if (value == "Loose" || value == "1") {
        engine::Debug::Log("caPolicy:Loose");
        return Policy::Loose;
    }
    if (value == "ValidateTandelleHosts" || value == "2") {
        engine::Debug::Log("caPolicy:ValidateTandelleHosts");
        return Policy::ValidateTandelleHosts;
    }
    return Policy::ValidateTandelleHosts;
}

// Members are initialised in declaration order, not in the order written here. Context must come
// before GameConfig, since it reads the parameter that GameConfig then moves from, and Cache must
// come after GameConfig, since it reads the member. From there on the body has to use GameConfig,
// because the parameter `config` is empty.
TandelleServiceCore::TandelleServiceCore(std::string endpoint, std::string language,
                                         std::shared_ptr<CoreKit::Config::GameConfig> config)
    : Endpoint(std::move(endpoint)),
      Context(MakeContext(Checked(config), std::move(language))),
      GameConfig(std::move(config)),
      Cache(std::make_shared<Libs::SdkCache>(GameConfig->Id.value_or(""))) {
    // Process-wide facades: a second front keeps the first log and data agents (each logs why).
    Libs::LogHelper::Instance().Init(std::make_shared<Libs::ConcreteLog>(), false);
    Libs::LogHelper::IsShowLog = true;
    Libs::JsonHelper::Instance().Inject(std::make_shared<Libs::DefaultJson>());
    // One agent object fills both roles that Init takes.
    const auto agent = std::make_shared<Libs::ConcreteDataFileAgent>();
    Libs::DataHelper::Instance().Init(agent, agent, false);

    const int width = engine::Screen::width();
    const int height = engine::Screen::height();
    const bool landscape = Core::WebViewClient::IsLandscape(engine::Screen::orientation());
    // The longer side goes first whatever the orientation: a 1080 by 1920 portrait screen passes
    // 1920, 1080 together with PortraitAuto.
    Core::WebViewClient::SetGameOrientationAndSize(landscape ? GameOrientation::LandscapeAuto : GameOrientation::PortraitAuto,
                                                   std::max(width, height), std::min(width, height));

    const auto& distro = GameConfig->Distro;
    const FrontSettings settings = SettingsOf(*GameConfig);
    std::string userAgent(UserAgentToken);
    // The suffix is how the distribution's complex password rule reaches the web pages: it travels
    // in the user agent.
    if (settings.complexPassword) userAgent += ComplexPasswordSuffix;
    WebviewSetting setting;
    setting.IsFullScreen = true;
    setting.IsShowToolBar = true;
    setting.IsShowSpinnerWhileLoading = true;
    setting.OpenPdns = distro.BuildConfig.usePDns;
    setting.UserAgent = std::move(userAgent);
    WebViewClient = std::make_shared<Core::WebViewClient>(std::move(setting));
    // The subscription holds a plain `this`, so it must not outlast the front; the destructor
    // removes it with the same object and method pair.
    WebViewClient->OnJSMessageReceived.Add(this, &TandelleServiceCore::OnJsMessageReceived);

    // usePDns governs both the web view above and this transport's resolver. An endpoint that is
    // not an absolute http or https URI throws here, and the construction fails.
    Client = std::make_shared<TandelleSdkHttpClient>(Endpoint, distro.BuildConfig.usePDns, settings.policy);
}

TandelleServiceCore::~TandelleServiceCore() {
    // The web view client may outlive the front in other holders' hands.
    if (WebViewClient) WebViewClient->OnJSMessageReceived.Remove(this, &TandelleServiceCore::OnJsMessageReceived);
}

// Closes the view that sent the message, taken from the parameter and not from the member.
// Messages with any other path are ignored here.
void TandelleServiceCore::OnJsMessageReceived(Core::WebViewClient& webView, const Core::WebViewClient::JSMessage& message) {
    if (message.Path != CloseMessagePath) return;
    engine::Debug::Log("received close webview message");
    webView.Close();
}

// Completes after the agent's initialisation and, for a blend distro, after the distro id has been
// chosen by channel. Code that depends on the distro id should wait for this task, since until
// then the context carries the configured id.
platform::Task<void> TandelleServiceCore::EnsureInitialized() {
    auto& mainThread = platform::MainThreadDispatcher::Instance();
    // A caller on the main thread gets the step after the wait run through the main thread's
    // dispatcher; for other callers no executor is named.
    platform::Executor* callerContext = mainThread.IsMainThread() ? &mainThread : nullptr;
    // The step after the wait owns what it uses: the front may be gone by then.
    return AgentAdaptor.EnsureInitialized().ToTask().Then(
        [config = GameConfig, context = Context, hub = AgentAdaptor.AgentHub](platform::Task<bool> ready) {
            // The call is kept although its value is unused: Result() throws if the initialisation
            // failed, which skips the lookup and fails the returned task.
            ready.Result();  // true or false: the distro id is looked up either way
            if (!config->Distro.IsBlendDistro()) return;
            std::optional<std::string> channelId;
            // The lambda writes to a local by reference and the next line reads it, so this relies
            // on the call having finished when it returns.
            CoreKit::Agent::AgentHub::CallJNIWithSafeThread([&] { channelId = hub->callGetChannelId(); });
            if (!channelId) {
                engine::Debug::LogWarning("TandelleServiceCore: the channel id is null, the distro id stays");
                return;
            }
            // The dereference depends on the IsBlendDistro() check above: SubDistroInfos has to be
            // set whenever that returns true.
            const auto& subDistros = *config->Distro.SubDistroInfos;
            const auto entry = subDistros.find(*channelId);
            // A channel without an entry keeps the configured distro id.
            if (entry == subDistros.end()) return;
            const std::string distroId = entry->second.Id.value_or("");
            // Configuration and context must change together: readers of the shared configuration
            // see the new id, and SetDistroId rewrites "x-distro-id" on an attached client. A
            // matching entry without an id sets both to an empty text.
            config->Distro.Id = distroId;
            context->SetDistroId(distroId);
        },
        callerContext);
}

rx::Observable<ResultHandle<Online::Announcements, Failure<FetchAnnouncementsErrorKind>>>
TandelleServiceCore::FetchAnnouncements(platform::DateTimeOffset serverTime) {
    return Online::FetchAnnouncements(ClientOf(Announcement), serverTime);
}

platform::Task<DistroSetting> TandelleServiceCore::SyncDistroSetting() {
    // The lambda owns a copy of the Client pointer instead of `this`, so it stays usable after the
    // front is gone. The HTTP client is obtained when the lambda runs, not here.
    return Online::SyncDistroSetting([client = Client] { return client->Client->AsHttpClient(); });
}

// A missing code is handed on as it is; nothing is checked at this level.
rx::Observable<ResultHandle<GiftInfo, ExchangeGiftCodeError>> TandelleServiceCore::ExchangeAsync(
    std::optional<std::string> giftCode) {
    return Online::Exchange(ClientOf(GiftCode), std::move(giftCode));
}

platform::Task<::Tandelle::Questionnaire::V1::QuestionnaireInfo> TandelleServiceCore::GetQuestionnaireAsync(
    std::optional<std::string> url) {
    return Online::GetQuestionnaireAsync(ClientOf(Questionnaire), std::move(url));
}

rx::Observable<std::optional<std::string>> TandelleServiceCore::GetQuestionnaire(std::optional<std::string> url) {
    return Online::GetQuestionnaire(ClientOf(Questionnaire), std::move(url));
}

// Needs the cache and the login token besides the URL, so set the token on Context before calling;
// it is read at the time of the call.
rx::Observable<bool> TandelleServiceCore::IsAnswered(const std::optional<std::string>& url) {
    return Online::IsAnswered(ClientOf(Questionnaire), Cache, Context->Token(), url);
}

rx::Observable<platform::DateTimeOffset> TandelleServiceCore::GetUtcDateTimeFromRemoteServer() {
    return Online::GetUtcDateTimeFromRemoteServer(ClientOf(Time));
}

// Uses the same Time client as the call above, but its result type can carry an error kind instead
// of a bare time.
rx::Observable<ResultHandle<platform::DateTimeOffset, Failure<GetUtcDateTimeErrorKind>>>
TandelleServiceCore::GetUtcDateTimeFromRemoteServerV2() {
    return Online::GetUtcDateTimeFromRemoteServerV2(ClientOf(Time));
}

}  // namespace Tandelle::Services::Core
