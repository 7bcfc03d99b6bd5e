/*
 * Drives TandelleServiceCore from construction to finished requests, together with its certificate
 * policy parsing and the slot type for values made once. The fixture tests work on a temporary
 * folder, a scripted Java activity and process-wide engine, store and routing state, which SetUp
 * and TearDown reset around each test. Configurations come from Config or, in one test, from a
 * file written by the build tool. Requests go to an in-process emulator, so the host route is
 * added and PrepareHttpClient is called before the first of them. Results are awaited on the main
 * thread, which has to keep draining its own dispatcher.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ServicesCoreTestSupport.h"
#include "android/CurrentActivity.h"
#include "android/ScriptedFake.h"
#include "emulator/Emulator.h"
#include "emulator/OnlineServices.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Screen.h"
#include "fixtures/tools/RunProgram.h"
#include "json/Json.h"
#include "net/HostRouting.h"
#include "prefs/PrefsStore.h"
#include "prefs/SecureStore.h"
#include "services/core/Libs/LazySlot.h"
#include "services/core/Libs/Logger/LogHelper.h"
#include "services/core/TandelleSdkHttpClient.h"
#include "services/core/TandelleServiceCore.h"

namespace {

namespace fs = std::filesystem;
using CoreKit::Config::GameConfig;
using Tandelle::Services::Core::GameOrientation;
using Tandelle::Services::Core::TandelleServiceCore;
using Tandelle::Services::Core::WebViewClient;
using Policy = Tandelle::RPC::RPCClient::CertificateValidationPolicy;
using engine::ScreenOrientation;

constexpr const char* kEndpoint = "http://api.tandelle.test";
constexpr const char* kPage = "https://accounts.tandelle.test/bind";

// Polls instead of blocking, because a continuation queued for the main thread can run only when
// this thread drains the dispatcher. Each round waits up to 1 ms and then drains. There is no
// timeout, so a task that never completes hangs the test.
template <class T>
T Await(const platform::Task<T>& task) {
    while (!task.Wait(std::chrono::milliseconds(1))) platform::MainThreadDispatcher::Instance().Drain();
    return task.Get();
}

// A device with its own folders and stores, and a Java activity that answers the channel id.
class ServiceFrontTest : public services_core_test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The process id keeps test processes that run side by side apart, and the test name does
        // so within one process. A folder left over under the same name is deleted before use.
        root = fs::temp_directory_path() / ("service-front-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "assets");
        engine::Application::SetPersistentDataPath((root / "persistent").string());
        engine::Application::SetStreamingAssetsPath((root / "assets").string());
        engine::Application::SetInternalFilesPath((root / "files").string());
        platform::PrefsStore::CloseDefault();
        platform::SecureStore::CloseDefault();
        // Must follow the base SetUp, which resets the Java registry. The answer 200 is the
        // channel that Config(true) has an entry for, so a blend test finds its sub-distribution
        // unless it scripts another answer.
        activity = android::ScriptedFake::Register("com.tandelle.app.GameActivity");
        activity->Answer("callGetChannelId", android::JavaValue("200"));
        android::SetCurrentActivity(activity->NewInstance());
    }
    void TearDown() override {
        EngineFixture::TearDown();
        // The activity, the host routes and IsShowLog are process-wide and would reach the next
        // test. The stores are closed before the folder is deleted, so that no open store works on
        // removed files.
        android::SetCurrentActivity(nullptr);
        platform::HostRouting::Clear();
        Tandelle::Services::Core::Libs::LogHelper::IsShowLog = false;
        platform::PrefsStore::CloseDefault();
        platform::SecureStore::CloseDefault();
        engine::Application::ResetForTests();
        fs::remove_all(root);
    }

    // Fills both optional parts, AdditionalRules and appParams, so that the front has no missing
    // part to warn about. With blend set, channel 200 maps to sub-distribution sub-200. Each call
    // makes a new object, which matters because EnsureInitialized writes to it.
    static std::shared_ptr<GameConfig> Config(bool blend = false) {
        auto config = std::make_shared<GameConfig>();
        config->Id = "game-1";
        config->Version = "3.1";
        config->Distro.Id = "main";
        config->Distro.AdditionalRules.emplace();
        config->Distro.BuildConfig.appParams.emplace();
        if (blend) {
            CoreKit::Config::SubDistroInfo sub;
            sub.Id = "sub-200";
            config->Distro.SubDistroInfos.emplace();
            config->Distro.SubDistroInfos->insert_or_assign("200", sub);
        }
        return config;
    }
    // Reads what the transport sends by default rather than what the context says, so a test can
    // see whether a change of distribution reached the client. A missing header and an empty one
    // both give an empty string.
    static std::string DistroHeader(const TandelleServiceCore& front) {
        std::vector<std::string> values;
        front.Client->Client->AsHttpClient()->DefaultRequestHeaders().TryGetValues("x-distro-id", values);
        return values.empty() ? std::string() : values.front();
    }

    fs::path root;
    std::shared_ptr<android::ScriptedFake> activity;
};

// Values are matched exactly: Loose and 1 choose Loose, 2 and ValidateTandelleHosts choose
// ValidateTandelleHosts. A different case, a leading space, an empty text or an unknown word falls
// back to ValidateTandelleHosts. Only a recognised value is logged, so the third column separates
// a chosen policy from a fallback with the same result.
TEST(ServiceFrontPolicy, CAPolicyTable) {
    const struct {
        const char* value;  // nullptr: no "CAPolicy" at all
        Policy policy;
        const char* log;
    } cases[] = {
        {nullptr, Policy::ValidateTandelleHosts, nullptr},
        {"Loose", Policy::Loose, "caPolicy:Loose"},
        {"1", Policy::Loose, "caPolicy:Loose"},
        {"2", Policy::ValidateTandelleHosts, "caPolicy:ValidateTandelleHosts"},
        {"ValidateTandelleHosts", Policy::ValidateTandelleHosts, "caPolicy:ValidateTandelleHosts"},
        {"loose", Policy::ValidateTandelleHosts, nullptr},
        {"", Policy::ValidateTandelleHosts, nullptr},
        {"0", Policy::ValidateTandelleHosts, nullptr},
        {"TrustAll", Policy::ValidateTandelleHosts, nullptr},
        {" 1", Policy::ValidateTandelleHosts, nullptr},
    };
    for (const auto& c : cases) {
        platform::OrderedMap<std::string, std::string> params{{"other", "1"}};
        if (c.value) params.insert_or_assign("CAPolicy", c.value);
        engine::LogCapture log;
        EXPECT_EQ(TandelleServiceCore::CertificatePolicyOf(params), c.policy) << (c.value ? c.value : "(none)");
        const auto lines = log.Messages(engine::LogType::Log);
        if (c.log) EXPECT_EQ(lines, std::vector<std::string>{c.log});
        else EXPECT_TRUE(lines.empty()) << c.value;
    }
}

TEST(ServiceFrontSlots, MadeOnceUnderConcurrentFirstUse) {
    Tandelle::Services::Core::Libs::LazySlot<int> slot;
    EXPECT_EQ(slot.Peek(), nullptr);
    // A factory that throws must leave the slot empty and usable. The counter is declared after
    // this call, so the single creation counted below is the first successful one.
    EXPECT_THROW(slot.GetOrMake([]() -> std::shared_ptr<int> { throw std::runtime_error("no"); }), std::runtime_error);
    std::atomic<int> made = 0;
    std::vector<std::thread> threads;
    std::vector<std::shared_ptr<int>> got(8);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            got[i] = slot.GetOrMake([&] {
                ++made;
                return std::make_shared<int>(7);
            });
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(made, 1);
    for (const auto& p : got) EXPECT_EQ(p, slot.Peek());
}

TEST_F(ServiceFrontTest, WebViewGeometryUserAgentAndPublicDnsFollowScreenAndConfiguration) {
    const struct {
        int width, height;
        ScreenOrientation orientation;
        GameOrientation game;
        bool complexPassword, publicDns;
        const char* userAgentEnd;
    } cases[] = {
        {1080, 2400, ScreenOrientation::Portrait, GameOrientation::PortraitAuto, false, false, " Tdwv/1.0.1"},
        {2400, 1080, ScreenOrientation::LandscapeLeft, GameOrientation::LandscapeAuto, true, true, " Tdwv/1.0.1 ComplexPassword"},
    };
    for (const auto& c : cases) {
        engine::Screen::SetResolution(c.width, c.height);
        engine::Screen::SetOrientation(c.orientation);
        auto config = Config();
        config->Distro.AdditionalRules->UseComplexPasswordCheck = c.complexPassword;
        config->Distro.BuildConfig.usePDns = c.publicDns;
        TandelleServiceCore front(kEndpoint, "English", config);
        EXPECT_EQ(WebViewClient::GAME_ORIENTATION(), c.game);
        // Width is the longer side whatever the orientation: a 1080 x 2400 portrait screen also
        // gives 2400 and 1080.
        EXPECT_EQ(WebViewClient::GAMEWIDTH(), 2400);
        EXPECT_EQ(WebViewClient::GAMEHEIGHT(), 1080);
        const auto view = front.WebViewClient->GetWebView();
        ASSERT_TRUE(view);
        EXPECT_TRUE(view->GetUserAgent().ends_with(c.userAgentEnd));
        EXPECT_FALSE(view->GetUserAgent().ends_with(" Tdwv/1.0.1 Tdwv/1.0.1"));
        EXPECT_EQ(view->CreatedWith().publicDns, c.publicDns);
        EXPECT_TRUE(view->IsToolbarShown());
        // Compares pointers: the front must keep the caller's object and not a copy, because a
        // later change of the distribution id has to show in both.
        EXPECT_EQ(front.GameConfig, config);
        EXPECT_EQ(front.Context->GameVersion(), "3.1");
        EXPECT_EQ(front.Context->GameId(), "game-1");
        EXPECT_EQ(front.Cache->CacheId, "game-1");
        EXPECT_EQ(front.AgentAdaptor.AgentHub, CoreKit::Agent::AgentHub::Instance());
    }
}

TEST_F(ServiceFrontTest, OnlyTheExactClosePathClosesTheView) {
    TandelleServiceCore front(kEndpoint, "English", Config());
    auto& web = *front.WebViewClient;
    web.ShowOrCreateWebview(kPage, std::nullopt);
    engine::LogCapture log;
    for (const char* message : {"tdwv://Close", "tdwv://close/", "tdwv://closeAll"}) {
        web.GetWebView()->PostMessage(kPage, message);
        EXPECT_TRUE(web.isShowing) << message;
    }
    EXPECT_FALSE(log.Contains("received close webview message"));
    // Taken before the message, because the client replaces its view while it handles the close.
    const auto before = web.GetWebView();
    before->PostMessage(kPage, "tdwv://close");
    EXPECT_TRUE(log.Contains("received close webview message"));
    EXPECT_FALSE(web.isShowing);
    ASSERT_TRUE(web.GetWebView());  // a fresh hidden view, ready for the next opening
    EXPECT_NE(web.GetWebView(), before);
}

TEST_F(ServiceFrontTest, EnsureInitializedSetsTheSubDistributionOfTheChannel) {
    // Not a blend distribution: no Java call, nothing changes.
    {
        TandelleServiceCore front(kEndpoint, "English", Config());
        Await(front.EnsureInitialized());
        EXPECT_EQ(activity->CountOf("callGetChannelId"), 0);
        EXPECT_EQ(front.Context->DistroId(), "main");
    }
    auto config = Config(true);
    TandelleServiceCore front(kEndpoint, "English", config);
    // The headers are written to the transport here, while the id is still main. The later checks
    // show that EnsureInitialized updates the header as well, without another PrepareHttpClient.
    front.Context->PrepareHttpClient(front.Client->Client->AsHttpClient());
    EXPECT_EQ(DistroHeader(front), "main");

    // A channel without an entry, and a null channel id: nothing changes, the task completes.
    activity->Answer("callGetChannelId", android::JavaValue("999"));
    Await(front.EnsureInitialized());
    engine::LogCapture log;
    activity->Answer("callGetChannelId", android::JavaValue());
    Await(front.EnsureInitialized());
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "the channel id is null"));
    EXPECT_EQ(config->Distro.Id, "main");
    EXPECT_EQ(front.Context->DistroId(), "main");

    activity->Answer("callGetChannelId", android::JavaValue("200"));
    Await(front.EnsureInitialized());
    // The lookup goes from channel 200 to its entry, and the entry's id has to arrive in three
    // places: the configuration object, the context and the default header.
    EXPECT_EQ(config->Distro.Id, "sub-200");
    EXPECT_EQ(front.Context->DistroId(), "sub-200");
    EXPECT_EQ(DistroHeader(front), "sub-200");
    Await(front.EnsureInitialized());  // looked up again, the same id again
    // Four calls: 999, null, 200 and 200 again. A finished lookup isn't remembered, and the first
    // front made none.
    EXPECT_EQ(activity->CountOf("callGetChannelId"), 4);
    EXPECT_EQ(config->Distro.Id, "sub-200");
}

TEST_F(ServiceFrontTest, MissingPartsOfTheConfigurationGetDefaults) {
    auto config = Config();
    config->Version = "";
    config->Distro.AdditionalRules.reset();
    config->Distro.BuildConfig.appParams.reset();
    engine::LogCapture log;
    TandelleServiceCore front(kEndpoint, "English", config);
    // Both missing parts are named in one warning, not one each. The empty version is replaced by
    // the application's, which causes no warning of its own.
    EXPECT_EQ(log.Count(engine::LogType::Warning), 1u);
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "additionalRules, buildConfig.appParams"));
    EXPECT_EQ(front.Context->GameVersion(), engine::Application::version());
    EXPECT_TRUE(front.Client->Client->IsReady());
    EXPECT_TRUE(front.WebViewClient->GetWebView()->GetUserAgent().ends_with(" Tdwv/1.0.1"));

    EXPECT_THROW(TandelleServiceCore(kEndpoint, "English", nullptr), std::invalid_argument);
}

TEST_F(ServiceFrontTest, FrontFromTheBuildToolsConfigurationTalksToTheEmulator) {
    const std::string bytes = CoreKit::Config::SdkConfigManager::GameConfigPath();
    const auto written = fixtures::RunProgram(BUILDTOOL_EXE, {"write-distro", SERVICES_CORE_FIXTURES "/serviceFrontConfig.json", bytes});
    ASSERT_EQ(written.exitCode, 0) << written.output;
    // The fixture has installed an empty configuration. It must be dropped after the file is
    // written, so that the next gameConfig call loads that file.
    CoreKit::Config::SdkConfigManager::ResetForTests();
    const auto config = CoreKit::Config::SdkConfigManager::gameConfig();
    ASSERT_TRUE(config);

    emulator::Emulator services;
    platform::HostRouting::Add("api.tandelle.test", "127.0.0.1:" + std::to_string(services.Start()));
    engine::LogCapture log;
    TandelleServiceCore front(kEndpoint, "ChineseSimplified", config);
    EXPECT_TRUE(log.Contains("caPolicy:Loose"));
    EXPECT_EQ(front.Context->GameVersion(), engine::Application::version());
    EXPECT_EQ(front.Context->GameLang(), "ChineseSimplified");
    EXPECT_TRUE(front.WebViewClient->GetWebView()->GetUserAgent().ends_with(" Tdwv/1.0.1 ComplexPassword"));

    front.Context->PrepareHttpClient(front.Client->Client->AsHttpClient());
    Await(front.EnsureInitialized());
    EXPECT_EQ(front.Context->DistroId(), "blend-sub-200");

    const platform::JsonValue login = {
        {"loginType", "Guest"},
        {"credential", platform::JsonValue({{"UniqueId", front.Context->UniqueId()}, {"guestId", ""}}).dump()}};
    const auto reply = Await(front.Client->Post<platform::JsonValue>("/UserAuth/Login", login));
    ASSERT_TRUE(reply.Ok);
    EXPECT_FALSE(reply.Data["session"]["token"].get<std::string>().empty());
    const auto seen = services.Requests().ForPath("/UserAuth/Login");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Header("x-distro-id"), "blend-sub-200");
    EXPECT_EQ(seen[0].Header("x-game-id"), "game-2001");
}

struct Tuning {
    int hp = 0;
    // Tells the JSON layer which key fills which field, so FetchServerDynamicConfig can return a
    // type that only this test knows.
    static constexpr auto JsonMembers() { return std::tuple{platform::JsonMember("hp", &Tuning::hp)}; }
};

TEST_F(ServiceFrontTest, OnlineOperationsReachTheServicesThroughTheSharedTransport) {
    emulator::Emulator services;
    platform::HostRouting::Add("api.tandelle.test", "127.0.0.1:" + std::to_string(services.Start()));
    auto& online = services.Online();
    online.AddGiftCode("GIFT-1", "100 gold");
    online.SetAnnouncements({{{"title", "hello"}, {"availableSince", "2024-01-01T00:00:00Z"}}});
    online.SetConfiguration({{"configurations", R"({"hp": 9})"}});
    // Milliseconds since the Unix epoch: 1714521600000 is 2024-05-01T00:00:00Z, the time expected
    // back below.
    online.SetTime(emulator::OrderedJson("1714521600000"));
    online.SetAnswered("https://q/1");

    auto front = std::make_unique<TandelleServiceCore>(kEndpoint, "English", Config());
    front->Context->PrepareHttpClient(front->Client->Client->AsHttpClient());
    // Set before the calls, because the preference key of an answered question is derived from
    // this token.
    front->Context->SetToken("front-session-token");

    // Sent at the call, nobody subscribed yet.
    const auto exchange = front->ExchangeAsync("GIFT-1");
    // Unlike the exchange, this one sends a request for each ToTask: the two reads below give two
    // requests, while the gift code is exchanged once.
    const auto announcements = front->FetchAnnouncements(*platform::DateTimeOffset::Parse("2024-05-01T00:00:00Z"));
    const auto config = front->FetchServerDynamicConfig<Tuning>();
    const auto time = front->GetUtcDateTimeFromRemoteServerV2();
    const auto answered = front->IsAnswered("https://q/1");
    const auto setting = front->SyncDistroSetting();  // on the main thread: completes there
    EXPECT_TRUE(Await(setting).AllowLogin);

    // Cold streams own their client and transport: they work after the front is gone.
    front.reset();
    const auto gift = Await(exchange.ToTask());
    ASSERT_TRUE(gift->IsOk());
    EXPECT_EQ(gift->Data.PayLoad, "100 gold");
    EXPECT_EQ(Await(announcements.ToTask())->Data.size(), 1u);
    EXPECT_EQ(Await(announcements.ToTask())->Data.size(), 1u);
    EXPECT_EQ(Await(config.ToTask())->Data.hp, 9);
    EXPECT_EQ(Await(time.ToTask())->Data.ToString(), "2024-05-01T00:00:00+00:00");
    EXPECT_TRUE(Await(answered.ToTask()));

    EXPECT_EQ(services.Requests().CountForPath("/Announcement/Announcements"), 2u);
    const auto sent = services.Requests().ForPath("/v1/GiftCode/Exchange");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Header("x-game-id"), "game-1");
    EXPECT_EQ(services.Requests().CountForPath("/Distro/Setting"), 1u);
    // The answer is stored under a tag made from the question and the session token, followed by #
    // and the game id. Rebuilding the key here pins that format, on which finding stored answers
    // again depends.
    const std::string key = Tandelle::Services::Core::Online::AnsweredTag("https://q/1", "front-session-token") + "#game-1";
    EXPECT_EQ(platform::PrefsStore::Default().GetString(key), "1");
}

}  // namespace
