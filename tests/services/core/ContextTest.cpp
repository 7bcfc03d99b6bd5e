/*
 * Checks how an SDK context, its device id, its MD5 helper, the agent hub wait, the config reader
 * and the JSON converters behave, with a scripted Java side in place of a device. The fixtures
 * build on one base that resets process-wide state (application settings, current activity, cached
 * device id) before and after a test, so derived fixtures must call its SetUp first and its
 * TearDown last. Header tests attach a context to an HTTP client and read the client's default
 * headers, while one fixture sends real requests to a loopback server. The agent tests run on a
 * virtual clock, so time passes only when a test advances it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "ServicesCoreTestSupport.h"
#include "android/CurrentActivity.h"
#include "android/JavaRegistry.h"
#include "android/JavaVm.h"
#include "android/ScriptedFake.h"
#include "corekit/Sdk/Agent/AgentHub.h"
#include "corekit/Sdk/Config/GameConfig.h"
#include "corekit/Sdk/Config/SdkConfigManager.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Resources.h"
#include "json/Json.h"
#include "net/HttpClient.h"
#include "services/core/ConfigManager.h"
#include "services/core/JsonConverters.h"
#include "services/core/State/AgentAdaptor.h"
#include "services/core/State/MD5.h"
#include "services/core/State/NativeAdapter.h"
#include "services/core/State/SdkContext.h"
#include "services/core/Rest/RestClientJson.h"
#include "services/core/TandelleSdkHttpClient.h"
#include "crypto/Gzip.h"
#include "net/HostRouting.h"
#include "net/HttpRequestException.h"
#include "task/MainThreadDispatcher.h"
#include "task/VirtualClock.h"

using namespace Tandelle::Services::Core;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// MD5(MD5("abc")) in Base64 less its last 2 characters.
constexpr const char* kDerivedIdOfAbc = "r12p9Fr3owDjre2XL4/2hw";

// A fresh engine and Java side; the test's thread is the main thread, the device a zh-CN phone
// whose activity class answers "getAndroidID" from `androidId`.
class ContextFixture : public services_core_test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The adapter caches the id statically, so an id left by an earlier test would otherwise
        // be returned without asking this fixture's activity.
        NativeAdapter::ResetForTests();
        // The Java path is taken only outside the editor; with the flag set, the adapter gives the
        // placeholder id instead.
        engine::Application::SetIsEditor(false);
        engine::Application::SetCurrentCultureName("zh-CN");
        engine::Application::SetDeviceUniqueIdentifier("abc");

        activity = android::ScriptedFake::Register("com.tandelle.app.GameActivity");
        // The lambda reads the member at call time, so a test can change androidId after SetUp and
        // the next Java call sees it.
        activity->AnswerWith("getAndroidID", [this](const android::JavaArgs&) { return android::JavaValue(androidId); });
        android::SetCurrentActivity(activity->NewInstance());
    }

    void TearDown() override {
        EngineFixture::TearDown();
        android::SetCurrentActivity(nullptr);
        NativeAdapter::ResetForTests();
    }

    // Returns the separate values of one header in order, so a value added twice shows up as two
    // entries. The found flag is dropped; tests that need a header to be absent use Contains
    // instead.
    static std::vector<std::string> Values(const platform::HttpClient& client, std::string_view name) {
        std::vector<std::string> values;
        client.DefaultRequestHeaders().TryGetValues(name, values);
        return values;
    }

    std::string androidId = "android-42";
    std::shared_ptr<android::ScriptedFake> activity;
};

using SdkContextTest = ContextFixture;

TEST_F(SdkContextTest, PreparedClientCarriesEveryHeaderOnceAndNoAuthorization) {
    // No id is passed in: x-unique-id comes from the Java answer and x-locale from the device
    // culture, both set up by the fixture.
    auto context = SdkContext::From("distro-1", "Chinese", "2.3.4", "game-9");
    auto client = std::make_shared<platform::HttpClient>();
    // The same pointer comes back, which lets other tests prepare and keep a client in one
    // expression.
    EXPECT_EQ(context.PrepareHttpClient(client), client);
    context.PrepareHttpClient(client);  // a second call replaces, never adds second values

    const std::map<std::string, std::vector<std::string>> expected{
        {"x-distro-id", {"distro-1"}},      {"x-unique-id", {"android-42"}}, {"x-locale", {"zh-CN"}},
        {"x-game-version", {"2.3.4"}},      {"x-game-lang", {"Chinese"}},    {"x-game-id", {"game-9"}},
        {"x-sdk-version", {"1.19.20.0"}},   {"Accept-Language", {"zh-Hans-CN", "zh-CN"}},
    };
    for (const auto& [name, values] : expected) EXPECT_EQ(Values(*client, name), values) << name;
    EXPECT_FALSE(client->DefaultRequestHeaders().Contains("Authorization"));
    // Count goes by header name, not by value: Accept-Language holds two values but adds one to
    // the total of 8. The comparison also catches any header beyond the expected ones.
    EXPECT_EQ(client->DefaultRequestHeaders().Count(), expected.size());
    EXPECT_EQ(context.Locale(), "zh-CN");
    EXPECT_EQ(context.SDKVersion(), "1.19.20.0");
}

TEST_F(SdkContextTest, TokenSetsAndRemovesTheBearerHeader) {
    auto context = SdkContext::From("d", "English", "1", "g");
    context.SetToken("abc");  // before attaching: only stored
    auto client = std::make_shared<platform::HttpClient>();
    context.PrepareHttpClient(client);
    EXPECT_THAT(Values(*client, "Authorization"), ElementsAre("Bearer abc"));

    // The context keeps hold of the client it prepared, so a later token reaches the headers
    // without a second PrepareHttpClient call.
    context.SetToken("next");
    EXPECT_THAT(Values(*client, "Authorization"), ElementsAre("Bearer next"));
    // An empty token takes the whole header away rather than leaving a bare "Bearer " behind.
    context.SetToken("");
    EXPECT_FALSE(client->DefaultRequestHeaders().Contains("Authorization"));
    EXPECT_EQ(context.Token(), "");
}

TEST_F(SdkContextTest, SettersEditHeadersOnlyOnceAClientIsAttached) {
    auto context = SdkContext::From("before", "English", "1", "g");
    auto client = std::make_shared<platform::HttpClient>();
    // The client exists but has not been handed to the context, so this changes only the stored
    // value.
    context.SetDistroId("stored");
    EXPECT_TRUE(client->DefaultRequestHeaders().Empty());
    EXPECT_EQ(context.DistroId(), "stored");

    context.PrepareHttpClient(client);
    context.SetDistroId("after");
    EXPECT_THAT(Values(*client, "x-distro-id"), ElementsAre("after"));
    // Unlike the token, an empty game version stays on the client as a header with an empty value.
    context.SetGameVersion("");
    EXPECT_THAT(Values(*client, "x-game-version"), ElementsAre(""));
    context.SetUniqueId("line\r\nX-Injected: 1");  // refused by the header syntax: left out
    // The earlier value android-42 has to go as well: after a refused value the client sends no id
    // rather than a stale one.
    EXPECT_FALSE(client->DefaultRequestHeaders().Contains("x-unique-id"));
    EXPECT_FALSE(client->DefaultRequestHeaders().Contains("X-Injected"));

    // One setter rewrites two headers: the plain name goes to x-game-lang and the language tag
    // leads Accept-Language. Japanese takes its region from the device culture zh-CN, hence ja-CN.
    context.SetGameLang("Japanese");
    EXPECT_THAT(Values(*client, "Accept-Language"), ElementsAre("ja-CN", "zh-CN"));
    EXPECT_THAT(Values(*client, "x-game-lang"), ElementsAre("Japanese"));
}

// One row of the language table: the device culture, the game language as given to the context,
// and the Accept-Language values expected in order.
struct LanguageCase {
    const char* culture;
    const char* gameLang;
    std::vector<std::string> acceptLanguage;
};

class AcceptLanguageTest : public ContextFixture, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(AcceptLanguageTest, FollowsTheLanguageTable) {
    // Set before the context is built and the client prepared, so the case's culture replaces the
    // fixture's zh-CN in time for both steps.
    engine::Application::SetCurrentCultureName(GetParam().culture);
    auto context = SdkContext::From("d", GetParam().gameLang, "1", "g");
    auto client = context.PrepareHttpClient(std::make_shared<platform::HttpClient>());
    EXPECT_EQ(Values(*client, "Accept-Language"), GetParam().acceptLanguage);
    // The game language is passed on unchanged even when no tag is known for it, as with
    // "Klingon".
    EXPECT_THAT(Values(*client, "x-game-lang"), ElementsAre(GetParam().gameLang));
}

// A known language puts its tag before the device culture; an unknown one leaves the culture
// alone. FarsiIran and ArabicEgypt keep their own region on a CN device. Equal tags are not
// merged, so English on en-US gives en-US twice. For zh-Hant-TW the first tag keeps the script,
// while the second is reduced to zh-TW.
INSTANTIATE_TEST_SUITE_P(
    Cases, AcceptLanguageTest,
    ::testing::Values(LanguageCase{"zh-CN", "FarsiIran", {"fa-IR", "zh-CN"}},
                      LanguageCase{"zh-CN", "ArabicEgypt", {"ar-EG", "zh-CN"}},
                      LanguageCase{"zh-CN", "chinese", {"zh-CN"}},        // names are case-sensitive
                      LanguageCase{"zh-CN", "Klingon", {"zh-CN"}},
                      LanguageCase{"zh-CN", "", {"zh-CN"}},
                      LanguageCase{"zh-CN", "1", {"zh-Hans-CN", "zh-CN"}},  // a member's number
                      LanguageCase{"zh-CN", "16", {"zh-CN"}},               // a number without a member
                      LanguageCase{"en-US", "English", {"en-US", "en-US"}},
                      LanguageCase{"zh-Hant-TW", "ChineseTraditional", {"zh-Hant-TW", "zh-TW"}}));

// The REST scheme over the transport's own client, as the system builds it: the handler decodes gzip,
// the context adds its headers and the token.
struct Counted {
    std::int64_t count = 0;
    // Ties the JSON name to the member, so the same type serves as request body and as reply.
    static constexpr auto JsonMembers() { return std::tuple{platform::JsonMember("count", &Counted::count)}; }
};

class CountClient : public Rest::RestClient {
public:
    static constexpr Rest::RestOperation Count{"POST", "/Test/Count"};
    using RestClient::RestClient;
    // The operation supplies the verb and path; the template argument is the type the reply is
    // read into.
    platform::Task<Counted> CountAsync(const Counted& body) { return SendAsync<Counted>(Count, body, {}); }
};

class SharedClientRestTest : public ContextFixture {
protected:
    void SetUp() override {
        ContextFixture::SetUp();
        server_.set_tcp_nodelay(true);
        server_.Post("/Test/Count", [this](const httplib::Request& req, httplib::Response& res) {
            {
                // The handler runs on a server thread while Seen reads on the test's thread, so
                // both take the lock around the stored headers.
                std::lock_guard lock(mutex_);
                seen_ = req.headers;
            }
            // The reply ignores the request's count: it is a number made of reply_ ones, so the
            // default 3 gives {"count":111}. Only the packed bytes are sent, so the client must
            // decode them before the JSON can be read.
            const auto packed = platform::Gzip::Compress(platform::AsByteSpan(R"({"count":)" + std::string(reply_, '1') + "}"));
            res.set_header("Content-Encoding", "gzip");
            res.set_content(std::string(packed.begin(), packed.end()), "application/octet-stream");
        });
        // Binding happens on the test's thread so the port is known before the server thread
        // starts; listening then blocks that thread until stop is called.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
        // Requests for the made-up host go to the loopback port, so the base address can be fixed
        // at construction, before the port is known.
        platform::HostRouting::Add("sdk.test", "127.0.0.1:" + std::to_string(port_));
        http_ = sdk_.Client->AsHttpClient();
    }
    void TearDown() override {
        // Stopping ends the listen call, and only then can join return. The join must happen
        // before the fixture is destroyed, because destroying a joinable std::thread ends the
        // process.
        server_.stop();
        thread_.join();
        platform::HostRouting::Clear();
        ContextFixture::TearDown();
    }
    std::string Seen(const std::string& name) {
        std::lock_guard lock(mutex_);
        const auto it = seen_.find(name);
        return it == seen_.end() ? "<none>" : it->second;
    }

    // Built with the fixture object, before SetUp runs; its HTTP client is taken in SetUp.
    TandelleSdkHttpClient sdk_{"http://sdk.test/", false, Tandelle::RPC::RPCClient::CertificateValidationPolicy::Loose};
    std::shared_ptr<platform::HttpClient> http_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    httplib::Headers seen_;
    size_t reply_ = 3;  // digits of the count
};

TEST_F(SharedClientRestTest, RepliesAreDecodedOnceAndRequestsCarryTheContext) {
    auto context = SdkContext::From("distro-1", "English", "2.3.4", "game-9");
    context.PrepareHttpClient(http_);
    context.SetToken("tok-1");
    auto client = std::make_shared<CountClient>(std::string(), http_);  // resolved against the transport's base
    // Sending 5 and getting 111 shows that the value comes from the decoded reply and is not the
    // request echoed back. Decoding twice, or not at all, would fail before this comparison.
    EXPECT_EQ(client->CountAsync({5}).Get().count, 111);
    EXPECT_EQ(Seen("Authorization"), "Bearer tok-1");
    EXPECT_EQ(Seen("x-game-id"), "game-9");
    EXPECT_EQ(Seen("Accept-Encoding"), "gzip");

    // The REST client was built before this change and still sends the new token, since it shares
    // the HTTP client whose default headers the context edits.
    context.SetToken("tok-2");
    EXPECT_EQ(client->CountAsync({5}).Get().count, 111);
    EXPECT_EQ(Seen("Authorization"), "Bearer tok-2");

    // The handler's bound holds for what it decodes.
    http_->SetMaxResponseContentBufferSize(64);
    // A hundred ones make a body of 110 bytes once unpacked, above the bound of 64, although such
    // a run packs into far fewer bytes.
    reply_ = 100;
    auto big = client->CountAsync({5});
    // Waiting outside EXPECT_THROW requires the failure to stay in the task until Get. The
    // expected type matters too: a hundred digits do not fit an int64, so a parsing error could
    // otherwise pass for the size failure.
    big.Wait();
    EXPECT_THROW(big.Get(), platform::HttpRequestException);
}

using NativeAdapterTest = ContextFixture;

TEST_F(NativeAdapterTest, JavaAnswerIsTheUniqueIdAndIsAskedOnce) {
    EXPECT_EQ(NativeAdapter::GetUniqueId(), "android-42");
    // The instance property and the static call share one cached id, so the two reads together
    // cost a single Java call.
    EXPECT_EQ(NativeAdapter().DeviceId(), "android-42");
    EXPECT_EQ(activity->CountOf("getAndroidID"), 1);
}

TEST_F(NativeAdapterTest, PlaceholderOrEmptyAnswerGivesTheDerivedId) {
    // The empty answer comes last on purpose, because the check after the loop relies on it having
    // left nothing cached.
    for (const std::string answer : {"default_device_id", ""}) {
        // Without a reset for each answer, an id kept from the first round could hide what the
        // second answer does.
        NativeAdapter::ResetForTests();
        androidId = answer;
        const std::string id = NativeAdapter::GetUniqueId();
        EXPECT_EQ(id, kDerivedIdOfAbc) << "answer '" << answer << "'";
        // An MD5 digest has 16 bytes, which is 24 characters in Base64; dropping the 2 padding
        // characters leaves 22.
        EXPECT_EQ(id.size(), 22u);
    }
    // An empty answer is not cached: the next read asks Java again.
    const int asked = activity->CountOf("getAndroidID");
    androidId = "late-id";
    EXPECT_EQ(NativeAdapter::GetUniqueId(), "late-id");
    EXPECT_EQ(activity->CountOf("getAndroidID"), asked + 1);
}

TEST_F(NativeAdapterTest, MissingJavaMethodOrEditorGivesTheDerivedId) {
    // No answer for getAndroidID is scripted on this class, so the lookup has to fall back to the
    // derived id.
    auto strict = android::ScriptedFake::Register("com.tandelle.app.StrictActivity", true);
    android::SetCurrentActivity(strict->NewInstance());
    engine::Engine::Reset();  // a new hub fetches the new activity
    // Both settings are given again after the engine reset, because the expected id is derived
    // from "abc" and the Java path needs the editor flag off.
    engine::Application::SetIsEditor(false);
    engine::Application::SetDeviceUniqueIdentifier("abc");
    EXPECT_EQ(NativeAdapter::GetUniqueId(), kDerivedIdOfAbc);

    // Clears the id derived in the first half, so the editor branch has to work it out afresh.
    NativeAdapter::ResetForTests();
    engine::Application::SetIsEditor(true);
    engine::Application::SetDeviceUniqueIdentifier("abc");
    // In the editor the raw id is the placeholder, but GetUniqueId does not pass it on: it treats
    // it like a missing answer and derives an id.
    EXPECT_EQ(NativeAdapter::GetAndroidID(), "default_device_id");
    EXPECT_EQ(NativeAdapter::GetUniqueId(), kDerivedIdOfAbc);
}

TEST(MD5Test, RepeatedDigestsAndPadding) {
    const platform::Bytes bytes{0x01, 0x02};
    // With zero rounds nothing is hashed: the bytes are written as hex and filled with zeros on
    // the left to 32 digits. Two bytes give 4 digits, so 28 zeros come first.
    EXPECT_EQ(MD5::GetHashFromBytes(bytes, 0), std::string(28, '0') + "0102");
    EXPECT_EQ(MD5::GetHashFromString("abc", 1), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(MD5::GetHashFromString("abc", 2), "af5da9f45af7a300e3aded972f8ff687");
    // The same two-round digest as above, in Base64 with 2 characters cut: its first bytes af 5d
    // a9 become "r12p".
    EXPECT_EQ(MD5::GetBase64HashFromString("abc", 2, 2), kDerivedIdOfAbc);
    EXPECT_EQ(MD5::GetBase64HashFromString("abc", 0, 0), "YWJj");
    // Cutting 10 characters from the 4 of "YWJj" gives an empty string instead of an underflowing
    // length.
    EXPECT_EQ(MD5::GetBase64HashFromString("abc", 0, 10), "");

    // The process id in the name keeps test processes running side by side from sharing the file.
    const auto path = std::filesystem::temp_directory_path() / ("md5-test-" + std::to_string(::getpid()));
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is hashed.
    std::ofstream(path, std::ios::binary) << "abc";
    EXPECT_EQ(MD5::GetHashFromFile(path.string(), 2), "af5da9f45af7a300e3aded972f8ff687");
    std::filesystem::remove(path);
    // The file is gone by now: an unreadable path gives an empty string, not an exception and not
    // the digest of empty input.
    EXPECT_EQ(MD5::GetHashFromFile(path.string(), 1), "");
}

// A hub whose one account agent has no Java kind: it stays uninitialised until told.
class AgentAdaptorTest : public ContextFixture {
protected:
    void SetUp() override {
        ContextFixture::SetUp();
        auto config = std::make_shared<CoreKit::Config::GameConfig>();
        CoreKit::Config::AccountAgentConfig account;
        account.stageAgent = CoreKit::Config::StageAccountAgent::AndroidAccountAgent;
        config->Distro.BuildConfig.accountAgentConfigs = {account};
        // The configuration must be in place before a test creates its AgentAdaptor, which is why
        // this belongs in SetUp.
        CoreKit::Config::SdkConfigManager::setGameConfig(std::move(config));
    }

    // Counts checks by their log line. The match is on the start of the line, so the separate
    // "retrying... " messages with the exception name are left out.
    static std::size_t Checks(const engine::LogCapture& log) {
        std::size_t n = 0;
        for (const auto& line : log.Messages(engine::LogType::Log))
            if (line.starts_with("Called and retrying... ")) ++n;
        return n;
    }
};

TEST_F(AgentAdaptorTest, EmitsTrueAtTheFirstCheckAfterTheHubIsReady) {
    AgentAdaptor adaptor;
    ASSERT_TRUE(adaptor.AgentHub);
    ASSERT_FALSE(adaptor.AgentHub->Inited());
    auto& clock = platform::VirtualClock::Instance();
    const auto hub = adaptor.AgentHub;
    // The hub becomes ready at 1800 ms, between two checks. The lambda holds its own copy of the
    // hub pointer for when the clock reaches that time.
    clock.Schedule(std::chrono::milliseconds(1800), [hub] { hub->Account()->recvSdkInitSuccess(""); });

    // Capturing starts before subscribing because the first check runs during Subscribe itself.
    engine::LogCapture log;
    std::vector<bool> values;
    bool completed = false, failed = false;
    auto subscription = adaptor.EnsureInitialized().Subscribe([&](bool v) { values.push_back(v); },
                                                              [&](std::exception_ptr) { failed = true; },
                                                              [&] { completed = true; });
    // Checks fall at 0, 500, 1000 and 1500 ms, so 4 have run. Readiness at 1800 ms is not reported
    // yet, because the adaptor polls and is not notified.
    clock.Advance(std::chrono::milliseconds(1900));
    EXPECT_THAT(values, IsEmpty());
    EXPECT_EQ(Checks(log), 4u);
    // Reaches 2000 ms, where the fifth check finds the hub ready, emits true and completes.
    clock.Advance(std::chrono::milliseconds(100));
    EXPECT_THAT(values, ElementsAre(true));
    EXPECT_TRUE(completed);
    EXPECT_FALSE(failed);
    EXPECT_EQ(Checks(log), 5u);
    EXPECT_TRUE(log.Contains(engine::LogType::Log, "Called and retrying... True"));
    // The four failed checks log one error apiece; the fifth, successful one adds none.
    EXPECT_EQ(log.Count(engine::LogType::Error), 4u);  // "agentHub not ready... False"
    EXPECT_TRUE(log.Contains(engine::LogType::Log, "retrying... EnsureAgentHubInitializedRetryException"));
}

TEST_F(AgentAdaptorTest, GivesUpWithFalseAfterThirtyChecksAndEachSubscriptionStartsOver) {
    AgentAdaptor adaptor;
    auto& clock = platform::VirtualClock::Instance();
    // Kept in a variable so that both subscriptions below use the same observable.
    const auto ensure = adaptor.EnsureInitialized();

    engine::LogCapture log;
    std::vector<bool> values;
    bool failed = false;
    auto subscription = ensure.Subscribe([&](bool v) { values.push_back(v); }, [&](std::exception_ptr) { failed = true; });
    // Thirty checks have 29 gaps of 500 ms, so the last falls at 14500 ms; this stops 1 ms short
    // of it.
    clock.Advance(std::chrono::milliseconds(14499));
    EXPECT_THAT(values, IsEmpty());
    clock.Advance(std::chrono::milliseconds(1));
    // Giving up arrives as an ordinary value, so a subscriber has to look at the bool and cannot
    // rely on its error callback.
    EXPECT_THAT(values, ElementsAre(false));
    EXPECT_FALSE(failed);
    EXPECT_EQ(Checks(log), 30u);
    // The failed checks before the last are retried without an exception entry; only the final one
    // is logged as an exception.
    EXPECT_EQ(log.Count(engine::LogType::Exception), 1u);

    // Disposing a second run stops its checks.
    log.Clear();
    // The baseline is taken before the second run, so the comparison after Dispose shows that the
    // run's own retry timer was removed.
    const auto timers = clock.PendingTimers();
    auto second = ensure.Subscribe([&](bool v) { values.push_back(v); });
    EXPECT_EQ(Checks(log), 1u);
    second.Dispose();
    EXPECT_EQ(clock.PendingTimers(), timers);
    // Longer than a whole run of 14.5 s, so a check that survived disposal would have shown
    // itself.
    clock.Advance(std::chrono::seconds(20));
    EXPECT_EQ(Checks(log), 1u);
    EXPECT_EQ(values.size(), 1u);
}

TEST_F(AgentAdaptorTest, ReadyHubAnswersAtOnce) {
    AgentAdaptor adaptor;
    adaptor.AgentHub->Account()->recvSdkInitSuccess("");
    // The clock is never advanced here, so the answer can come only from the check made on
    // subscribing.
    EXPECT_TRUE(adaptor.EnsureInitialized().FirstToTask().Get());
}

class ConfigManagerTest : public ContextFixture {
protected:
    void TearDown() override {
        // The text asset is registered outside the fixture and would still be found by later tests
        // if left in place.
        engine::Resources::Unregister("Configs/game");
        ContextFixture::TearDown();
    }
};

TEST_F(ConfigManagerTest, ReadsGrantTypesAndLogsNoConfigurationText) {
    engine::Resources::RegisterTextAsset("Configs/game", R"({
        "id": "game-1", "name": "s3cr3t-name", "version": "1.0",
        "distro": {"id": "d-1", "grantTypes": [{"type": "Password", "forceLogin": true}, {"type": "Google"}]}})");
    engine::LogCapture log;
    const auto config = ConfigManager::From("Configs/game");
    ASSERT_TRUE(config);
    EXPECT_EQ(config->Id, "game-1");
    ASSERT_TRUE(config->Distro.GrantTypes);
    ASSERT_EQ(config->Distro.GrantTypes->size(), 2u);
    // The list holds base pointers, so casts show which class each "type" text selected: Password
    // has its own class, while Google is read as the native grant type.
    const auto* password = dynamic_cast<const CoreKit::Config::PasswordAuthGrantType*>((*config->Distro.GrantTypes)[0].get());
    ASSERT_NE(password, nullptr);
    EXPECT_TRUE(password->ForceLogin);
    EXPECT_NE(dynamic_cast<const CoreKit::Config::NativeAuthGrantType*>((*config->Distro.GrantTypes)[1].get()), nullptr);

    // Proves first that the parse was logged at all; otherwise the check that the configured name
    // is absent from the log would pass on an empty log.
    ASSERT_TRUE(log.Contains(engine::LogType::Log, "[game-config][dynamic-object]"));
    EXPECT_TRUE(log.Contains("Configs/game"));
    EXPECT_TRUE(log.Contains("distro"));
    EXPECT_FALSE(log.Contains("s3cr3t"));
}

TEST_F(ConfigManagerTest, FailuresLogAndGiveNull) {
    const std::vector<std::string> texts{
        R"({"$type": "System.Diagnostics.Process, System", "name": "s3cr3t"})",  // not a registered type
        R"({"id": "s3cr3t)",                                                      // broken text
        R"({"distro": {"grantTypes": "s3cr3t"}})",                                // wrong shape
    };
    for (const auto& text : texts) {
        engine::Resources::RegisterTextAsset("Configs/game", text);
        // A new capture for each text makes the count of one exception apply to that text alone.
        engine::LogCapture log;
        EXPECT_EQ(ConfigManager::From("Configs/game"), nullptr) << text;
        EXPECT_TRUE(log.Contains(engine::LogType::Error, "game config parse failed"));
        EXPECT_EQ(log.Count(engine::LogType::Exception), 1u);
        EXPECT_FALSE(log.Contains("s3cr3t")) << text;
    }
    engine::LogCapture log;
    // This path has no asset registered. A missing resource ends like a broken one, with null and
    // the same error message.
    EXPECT_EQ(ConfigManager::From("Configs/none"), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "game config parse failed"));
}

struct Longs {
    std::int64_t plain = 0;
    std::optional<std::int64_t> nullable;
    std::optional<std::int64_t> none;
    std::vector<std::int64_t> list;

    static constexpr auto JsonMembers() {
        using platform::JsonMember;
        return std::tuple{JsonMember("plain", &Longs::plain, LongToStringConverter{}),
                          JsonMember("nullable", &Longs::nullable, LongToStringConverter{}),
                          JsonMember("none", &Longs::none, LongToStringConverter{}),
                          JsonMember("list", &Longs::list, ValueToStringConverter{})};
    }
};

TEST(LongToStringConverterTest, OnlyThePlainTypeGoesAsText) {
    // 9007199254740993 is 2^53 + 1, the first positive integer a double cannot hold, so any detour
    // through floating point would change the digits.
    Longs longs{9007199254740993, -9007199254740993, std::nullopt, {-1, 2}};
    // LongToStringConverter writes a plain int64 as text but leaves an optional one as a number,
    // while the list converter turns each element into text.
    EXPECT_EQ(platform::ToJson(longs, {.indent = -1}),
              R"({"plain":"9007199254740993","nullable":-9007199254740993,"none":null,"list":["-1","2"]})");
    // Reading is more lenient than writing: numbers and text are both accepted, whichever form the
    // member is written in, so values sent either way can be read.
    const auto read = platform::FromJson<Longs>(R"({"plain": 5, "nullable": "-7", "none": null, "list": [1, "2"]})");
    EXPECT_EQ(read.plain, 5);
    EXPECT_EQ(read.nullable, -7);
    EXPECT_EQ(read.none, std::nullopt);
    EXPECT_EQ(read.list, (std::vector<std::int64_t>{1, 2}));
}

enum class Kind : std::int32_t { Native = 0, Password = 1 };
// The unnamed parameter only selects the overload for this enum; the table pairs each value with
// the name used in JSON.
constexpr auto EnumMembers(Kind) {
    return std::to_array<platform::EnumMember<Kind>>({{Kind::Native, "Native"}, {Kind::Password, "Password"}});
}

struct Keyed {
    std::map<Kind, std::int64_t> byKind;
    // The narrow key type gives the tests a range, -32768 to 32767, that a key can exceed.
    std::map<std::int16_t, std::string> byNumber;

    static constexpr auto JsonMembers() {
        using platform::JsonMember;
        return std::tuple{JsonMember("byKind", &Keyed::byKind, NumericDictionaryConverter{}),
                          JsonMember("byNumber", &Keyed::byNumber, NumericDictionaryConverter{})};
    }
};

TEST(NumericDictionaryConverterTest, KeysByNameOrNumberAndRefusesBadOrRepeatedKeys) {
    Keyed keyed;
    keyed.byKind = {{Kind::Password, 9007199254740993}};
    keyed.byNumber = {{-3, "x"}};
    // Enum keys are written by name and number keys as quoted digits, since JSON keys must be
    // text. The int64 value under "Password" becomes text, too.
    EXPECT_EQ(platform::ToJson(keyed, {.indent = -1}),
              R"({"byKind":{"Password":"9007199254740993"},"byNumber":{"-3":"x"}})");

    // Enum keys are matched without regard to case, and a member's number works as well: "0" is
    // Native. A null in place of the object leaves the map empty.
    const auto read = platform::FromJson<Keyed>(R"({"byKind": {"password": 1, "0": "2"}, "byNumber": null})");
    EXPECT_EQ(read.byKind, (std::map<Kind, std::int64_t>{{Kind::Password, 1}, {Kind::Native, 2}}));
    EXPECT_TRUE(read.byNumber.empty());

    // Turns the outcome into text, so input that is wrongly accepted shows up as "no failure" in
    // the comparison.
    const auto failure = [](const char* text) {
        try {
            platform::FromJson<Keyed>(text);
        } catch (const platform::JsonError& e) {
            return std::string(e.what());
        }
        return std::string("no failure");
    };
    EXPECT_EQ(failure(R"({"byKind": {"Pasword": 1}})"), "failed to parse json property Pasword");
    // "Password" and "1" name the same member, so the second is refused as a repeat instead of
    // overwriting the first value; the message names the key that failed.
    EXPECT_EQ(failure(R"({"byKind": {"Password": 1, "1": 2}})"), "failed to parse json property 1");
    // 70000 is above the int16 maximum of 32767 and must be refused, not wrapped to 4464. Only the
    // start of the message is compared, up to where the target is named.
    EXPECT_THAT(failure(R"({"byNumber": {"70000": "x"}})"), ::testing::StartsWith("failed to parse json property 70000 into "));
}

}  // namespace
