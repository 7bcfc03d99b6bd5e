/*
 * Takes the privacy consent flow from the configuration switch through the Java activity, the
 * grant and cache files, and the windows the player sees. The base fixture gives each test its own
 * folders and a scripted activity that serves a sample document, and calls the client or its view
 * manager. The window fixture adds hand-built templates and a web client on top. Consent state is
 * static to the process, so it is reset before and after each test. Tasks and windows move on only
 * when the tests drain the dispatcher or tick the engine.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ServicesCoreTestSupport.h"
#include "android/CurrentActivity.h"
#include "android/ScriptedFake.h"
#include "corekit/Sdk/Agent/AgentHub.h"
#include "corekit/Sdk/Config/CoreKitSettings.h"
#include "corekit/Sdk/Module/PopWindow/CommonUIUtils.h"
#include "corekit/Sdk/Module/PopWindow/TDPopWindowView.h"
#include "corekit/Utils/CommonUtils/EncryptHandler.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/RectTransform.h"
#include "engine/Resources.h"
#include "engine/Transform.h"
#include "net/HttpClient.h"
#include "services/core/Features/Agreement/AgreementClient.h"
#include "services/core/Features/Privacy/GameConfigParse.h"
#include "services/core/Features/Privacy/LocalizeManager.h"
#include "services/core/Features/Privacy/PrivacyLinks.h"
#include "services/core/Features/Privacy/PrivacyPopWindow.h"
#include "services/core/Features/Privacy/PrivacySumWindow.h"
#include "services/core/Features/Privacy/PrivacyViewManager.h"
#include "services/core/Features/Privacy/PrivacyViewManagerTesting.h"
#include "services/core/Features/WebViewTools/WebViewClient.h"
#include "services/core/TandelleServiceCore.h"
#include "services/core/Utils/RichTextExtension/TandelleHyperlinkText.h"
#include "engine/Screen.h"
#include "ui/Canvas.h"
#include "webview/EmbeddedWebView.h"
#include "task/MainThreadDispatcher.h"
#include "ui/Button.h"
#include "ui/EventSystem.h"
#include "ui/Image.h"
#include "ui/Text.h"

namespace {

namespace fs = std::filesystem;
using CoreKit::Config::GameConfig;
using CoreKit::Module::CommonUIUtils;
using CoreKit::Module::TDPopWindowView;
using Tandelle::Agreement::V1::AgreementClient;
using Tandelle::Privacy::AgreementLink;
using Tandelle::Privacy::PrivacyResult;
using Tandelle::Privacy::PrivacyViewManager;

using Logs = services_core_test::LogLines;

// A missing file reads as an empty text, so comparisons with "True" or "False" fail on it as well.
// Binary mode keeps the bytes exact, which the comparison with the whole document needs.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Replaces any earlier content. The temporary stream closes at the end of its statement, so the
// code under test finds the complete text.
void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Runs main-thread work until the task is done (its continuations hop to the main thread).
template <class T>
void Await(const platform::Task<T>& task) {
    // Up to 1000 rounds of 10 ms give about ten seconds. Draining between the short waits is
    // needed because a plain wait on this thread would hold up the continuations the task depends
    // on.
    for (int i = 0; i < 1000 && !task.IsCompleted(); ++i) {
        platform::MainThreadDispatcher::Instance().Drain();
        task.Wait(std::chrono::milliseconds(10));
    }
    // Runs what was posted while the last wait was ending.
    platform::MainThreadDispatcher::Instance().Drain();
    ASSERT_TRUE(task.IsCompleted());
}

// Two agreements are authorised, one of them through the text "true" and with quotes inside its
// address; the third is not, and its address is no web page. The window texts are JSON packed into
// a string, and the id differs from the one cached in the retry test. Many expected values below
// come from here.
constexpr const char* kDocument = R"json({
  "id": "doc-2",
  "agreements": [
    {"name": "《用户协议》", "url": "https://p.example/user", "isAuthorized": true},
    {"name": "《隐私政策》", "url": "\"https://p.example/privacy\"", "isAuthorized": "true"},
    {"name": "《儿童隐私》", "url": "javascript:alert(1)", "isAuthorized": false}
  ],
  "modalConfig": "{\"title\":\"隐私保护\",\"text\":\"请阅读《用户协议》和《隐私政策》\",\"agreeButton\":\"同意\",\"exitButton\":\"拒绝\",\"cancelButton\":\"取消\",\"disagreeButton\":\"撤回\",\"warningTitle\":\"警告\",\"warningDesc\":\"撤回后退出\",\"resetAndExitButton\":\"撤回并退出\",\"modalVisible\":\"True\"}"
})json";

// A device with its own folders, a distribution configuration and a Java activity that answers
// the privacy calls.
class PrivacyTest : public services_core_test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        root = fs::temp_directory_path() / ("privacy-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run with the same process id may have left.
        fs::remove_all(root);
        fs::create_directories(root / "assets");
        engine::Application::SetPersistentDataPath((root / "persistent").string());
        engine::Application::SetStreamingAssetsPath((root / "assets").string());
        // The view manager and the parsed configuration outlive a test, so both are cleared before
        // the code under test can see this test's folders.
        Tandelle::Privacy::PrivacyTesting::Reset();
        Tandelle::Privacy::GameConfigParse::ResetForTests();
        activity = android::ScriptedFake::Register("com.tandelle.app.GameActivity");
        // A test can script the same call again, and the later answer replaces this one.
        activity->Answer("callGetProtocolsJson", android::JavaValue(std::string(kDocument)));
        activity->Accept("callShowPrivacy");
        // The privacy code finds its activity through this global, so it must be set before any
        // set-up runs and cleared in TearDown.
        android::SetCurrentActivity(activity->NewInstance());
        // The switch is on unless a test calls UseConfig again.
        UseConfig(true);
    }
    void TearDown() override {
        EngineFixture::TearDown();
        android::SetCurrentActivity(nullptr);
        Tandelle::Privacy::PrivacyTesting::Reset();
        Tandelle::Privacy::GameConfigParse::ResetForTests();
        engine::Application::ResetForTests();
        fs::remove_all(root);
    }

    // Hands a finished object to the configuration manager, so no packaged file has to be read.
    static void UseConfig(bool privacySwitch, bool usePDns = false) {
        auto config = std::make_shared<GameConfig>();
        config->Id = "game-1";
        // The rules are optional and have to exist before the switch can be written. Leaving them
        // out is a separate error case with its own test.
        config->Distro.AdditionalRules.emplace();
        config->Distro.AdditionalRules->ShowPrivacyPolicy = privacySwitch;
        config->Distro.BuildConfig.usePDns = usePDns;
        CoreKit::Config::SdkConfigManager::setGameConfig(config);
    }

    // Starts a set-up on each call, so a test can change the scripted answers and run it again
    // within the same process.
    static PrivacyResult SetupResult() {
        auto task = AgreementClient::Setup();
        Await(task);
        return task.Result();
    }

    // Tests read and write these two files directly, which checks the stored format and not just
    // what the module reports about it.
    fs::path GrantFile() const { return root / "persistent/Privacy/grant_state.txt"; }
    fs::path CacheFile() const { return root / "persistent/Privacy/cache.txt"; }

    // The pop-ups on the SDK canvas, oldest first.
    static std::vector<engine::Ref<TDPopWindowView>> PopUps() {
        // No canvas yet means no pop-ups and gives an empty list. Children without a pop-up view
        // are skipped.
        std::vector<engine::Ref<TDPopWindowView>> out;
        if (auto canvas = CommonUIUtils::SDKCanvas())
            for (int i = 0; i < canvas->transform().childCount(); ++i)
                if (auto view = canvas->transform().GetChild(i)->gameObject().GetComponent<TDPopWindowView>())
                    out.push_back(view);
        return out;
    }
    static std::string TextAt(const engine::Component& c, const char* path) {
        engine::Transform* node = c.transform().Find(path);
        // A wrong path gives a marker text, so the comparison fails with a readable message and no
        // null is followed.
        return node ? node->gameObject().GetComponent<platform::Text>()->text() : "<missing>";
    }

    fs::path root;
    std::shared_ptr<android::ScriptedFake> activity;
};

// With the switch off, set-up succeeds without asking Java for a document, and the manager is left
// not ready.
TEST_F(PrivacyTest, SwitchOffLetsTheGameGoOnWithoutADocument) {
    UseConfig(false);
    Logs logs;
    EXPECT_EQ(SetupResult(), (PrivacyResult{true, "隐私V2 无法在Eidtor下的Android 平台测试，请知悉！默认通过！"}));
    auto manager = PrivacyViewManager::Instance();
    EXPECT_FALSE(manager->HasReady());
    // Without data the request to show the window is logged and dropped, so the count below stays
    // at 0.
    manager->ShowPopWindow(0, nullptr);
    EXPECT_TRUE(logs.Has("中台 隐私模块 行为：ShowPopWindow Reason:还未获取到隐私数据!"));
    EXPECT_EQ(activity->CountOf("callShowPrivacy"), 0);
    EXPECT_EQ(activity->CountOf("callGetProtocolsJson"), 0);
    EXPECT_EQ(manager->gameObject().name(), "PrivacyComponent");
}

// The result is the same positive one for an empty document, a full one and a Java exception.
TEST_F(PrivacyTest, SwitchOnFetchesFromJavaAndAlwaysGoesOn) {
    activity->Answer("callGetProtocolsJson", android::JavaValue(std::string()));
    Logs logs;
    EXPECT_EQ(SetupResult(), (PrivacyResult{true, "安卓原生"}));
    auto manager = PrivacyViewManager::Instance();
    // Ready means that the fetch has been made, not that it brought a document; the null text
    // below is what tells an empty answer apart.
    EXPECT_TRUE(manager->HasReady());
    EXPECT_EQ(AgreementClient::GetPrivacyJson(), nullptr);
    EXPECT_TRUE(logs.Has("[中台] 获取到安卓的隐私配置为空"));

    activity->Answer("callGetProtocolsJson", android::JavaValue(std::string(kDocument)));
    EXPECT_EQ(SetupResult(), (PrivacyResult{true, "安卓原生"}));
    ASSERT_NE(AgreementClient::GetPrivacyJson(), nullptr);
    AgreementClient::ShowPopWindow(5, nullptr);
    EXPECT_EQ(activity->CountOf("callShowPrivacy"), 1);

    // The Java layer failing is logged and still lets the game go on.
    activity->Throw("callGetProtocolsJson", "java.lang.IllegalStateException", "no activity");
    EXPECT_EQ(SetupResult(), (PrivacyResult{true, "安卓原生"}));
    // The document from the run before is dropped as well, so a failed fetch does not leave an old
    // text in place.
    EXPECT_EQ(AgreementClient::GetPrivacyJson(), nullptr);
}

// The negative result is delivered at once and does not wait for the dialog, whose button is what
// ends the game.
TEST_F(PrivacyTest, UnreadableConfigurationShowsTheQuitDialogAndRefusesAtOnce) {
    CoreKit::Config::SdkConfigManager::setGameConfig(nullptr);  // and no "distroConfig.bytes"
    Logs logs;
    EXPECT_EQ(SetupResult(), (PrivacyResult{false, "游戏配置解析错误"}));
    EXPECT_TRUE(logs.Has("隐私V2 游戏配置解析错误"));
    EXPECT_FALSE(PrivacyViewManager::Instance()->HasReady());
    const auto popUps = PopUps();
    ASSERT_EQ(popUps.size(), 1u);
    EXPECT_EQ(TextAt(*popUps[0], "title"), "Error");
    EXPECT_EQ(TextAt(*popUps[0], "content/Text"), "The game configuration resolution failed");
    EXPECT_EQ(TextAt(*popUps[0], "content/confirmButton/Text"), "Exit");
    // Checked before the click, so that the quit is known to come from the button.
    EXPECT_FALSE(engine::Application::quitRequested());
    platform::EventSystem::Click(popUps[0]->confirmButton()->gameObject());
    EXPECT_TRUE(engine::Application::quitRequested());

    // Init lets the failure through.
    EXPECT_ANY_THROW(PrivacyViewManager::Instance()->Init());
}

TEST_F(PrivacyTest, ConfigurationWithoutRulesShowsTheQuitDialogWhetherOrNotAFrontWasBuiltFirst) {
    // Building a front takes the same shared configuration object, so both orders are run to show
    // that it does not fill in the missing rules.
    for (const bool frontFirst : {false, true}) {
        SCOPED_TRACE(frontFirst);
        // Both rounds run inside one test, so the state left by the first has to be cleared by
        // hand.
        Tandelle::Privacy::PrivacyTesting::Reset();
        auto config = std::make_shared<GameConfig>();
        config->Id = "game-1";
        CoreKit::Config::SdkConfigManager::setGameConfig(config);
        // Held in an optional so that the front, when there is one, lives until the round is over.
        std::optional<Tandelle::Services::Core::TandelleServiceCore> front;
        if (frontFirst) front.emplace("http://api.tandelle.test", "English", config);
        EXPECT_EQ(SetupResult(), (PrivacyResult{false, "游戏配置解析错误"}));
        // The object still lacks both parts, so neither the front nor the set-up has written
        // defaults into it.
        EXPECT_FALSE(config->Distro.AdditionalRules.has_value());
        EXPECT_FALSE(config->Distro.BuildConfig.appParams.has_value());
    }
}

TEST_F(PrivacyTest, AgreeAndRefuseWriteTheGrantStateAndChangeNoDeliveredResult) {
    EXPECT_EQ(SetupResult(), (PrivacyResult{true, "安卓原生"}));
    auto manager = PrivacyViewManager::Instance();
    // Started before the button is pressed, so its outcome can be compared with the stored one
    // afterwards.
    auto pending = manager->InitWithCommonHttpClient();
    manager->OnAgreeBtnClick();
    EXPECT_EQ(ReadFile(GrantFile()), "True");
    // The stored result now has an empty message, while the task started earlier keeps the one
    // from set-up.
    EXPECT_EQ(manager->StoredResult(), (PrivacyResult{true, ""}));
    ASSERT_TRUE(pending.Wait(std::chrono::seconds(10)));
    EXPECT_EQ(pending.Result(), (PrivacyResult{true, "安卓原生"}));

    // Refusing replaces the grant on disk and asks the game to quit, but a result already handed
    // out stays positive.
    manager->OnRefuseBtnClick();
    EXPECT_EQ(ReadFile(GrantFile()), "False");
    EXPECT_TRUE(engine::Application::quitRequested());
    EXPECT_EQ(pending.Result(), (PrivacyResult{true, "安卓原生"}));
}

// No set-up has run here, so the manager must work out the path of the grant file by itself.
TEST_F(PrivacyTest, AButtonBeforeSetUpWritesTheRightFile) {
    PrivacyViewManager::Instance()->OnAgreeBtnClick();
    EXPECT_EQ(ReadFile(GrantFile()), "True");
    EXPECT_TRUE(PrivacyViewManager::GetLocalGrantState());
}

TEST_F(PrivacyTest, GrantFileReadsAsABooleanOrAsNotGranted) {
    // Letter case and surrounding white space are ignored. Anything other than a boolean word,
    // including an empty file or 100 letters, reads as not granted.
    const std::vector<std::pair<std::string, bool>> cases = {
        {" true ", true}, {"TRUE\n", true}, {"True", true}, {"False", false}, {"yes", false}, {"", false},
        {std::string(100, 't'), false}};
    for (const auto& [content, granted] : cases) {
        SCOPED_TRACE(content);
        WriteFile(GrantFile(), content);
        EXPECT_EQ(PrivacyViewManager::GetLocalGrantState(), granted);
    }
    // A missing file gives the same answer as an unreadable one, but with its own log line about a
    // first installation.
    fs::remove(GrantFile());
    Logs logs;
    EXPECT_FALSE(PrivacyViewManager::GetLocalGrantState());
    EXPECT_TRUE(logs.Has("未获取到隐私的缓存，可能是第一次安装或者清除了数据！"));
}

TEST_F(PrivacyTest, RetryRoadTriesUpToTheRetryTimesThenOffersRetryOrQuit) {
    // An empty document counts as a failed try, so the road has to use up its tries.
    activity->Answer("callGetProtocolsJson", android::JavaValue(std::string()));
    int finished = 0;
    AgreementClient::SetRetryTimes(3, [&] { ++finished; });
    EXPECT_EQ(PrivacyViewManager::RetryTimes(), 3);
    EXPECT_EQ(PrivacyViewManager::RetryFinishCallbackCount(), 1u);
    auto manager = PrivacyViewManager::Instance();
    // Cleared so that the 7 shown in the dialog cannot be a code left from earlier.
    manager->apiErrorCode = "";
    auto road = manager->HandleHasNetWork();
    Await(road);
    EXPECT_EQ(activity->CountOf("callGetProtocolsJson"), 3);
    // Running out of tries leads to the dialog, and the finish callback has not been called by
    // then.
    EXPECT_EQ(finished, 0);

    const auto popUps = PopUps();
    ASSERT_EQ(popUps.size(), 1u);
    EXPECT_EQ(TextAt(*popUps[0], "content/Text"), "The privacy configuration resolution failed,Error Code:7");
    EXPECT_EQ(TextAt(*popUps[0], "content/confirmButton/Text"), "Retry");
    EXPECT_EQ(TextAt(*popUps[0], "content/cancelButton/Text"), "Exit");
    // Only the exit button is pressed here; the other one carries the offer to retry.
    platform::EventSystem::Click(popUps[0]->cancelButton()->gameObject());
    EXPECT_TRUE(engine::Application::quitRequested());
}

TEST_F(PrivacyTest, RetryRoadWithANewVisibleDocumentResetsTheGrantAndShowsTheConsent) {
    // The grant starts as "True" and the cache names another document, so "False" afterwards
    // proves that the change of document withdrew the grant.
    WriteFile(GrantFile(), "True");
    WriteFile(CacheFile(), R"({"id": "doc-1"})");
    auto manager = PrivacyViewManager::Instance();
    auto road = manager->HandleHasNetWork();
    Await(road);
    EXPECT_EQ(ReadFile(GrantFile()), "False");
    // The cache holds the document as it was received, character for character, and so also serves
    // as the value the next run compares with.
    EXPECT_EQ(ReadFile(CacheFile()), kDocument);
    EXPECT_EQ(activity->CountOf("callShowPrivacy"), 1);

    // The same document again: granted players go on without seeing it.
    WriteFile(GrantFile(), "True");
    road = manager->HandleHasNetWork();
    Await(road);
    // The count still stands at 1 from the first run, so the unchanged document did not open the
    // window again.
    EXPECT_EQ(activity->CountOf("callShowPrivacy"), 1);
    EXPECT_EQ(manager->StoredResult(), (PrivacyResult{true, ""}));
}

// The lookup is optional: with nothing to ask through it ends empty, and the set-up result stays
// as it was.
TEST_F(PrivacyTest, PublicDnsWithoutAgreementClientYieldsNothingAndLeavesTheResult) {
    UseConfig(true, true);
    Logs logs;
    EXPECT_EQ(SetupResult(), (PrivacyResult{true, "安卓原生"}));
    const auto& lookup = PrivacyViewManager::Instance()->PdnsLookup();
    // The task has to exist before it can be waited on; a switch that started no lookup would stop
    // the test here.
    ASSERT_TRUE(lookup.Valid());
    ASSERT_TRUE(lookup.Wait(std::chrono::seconds(10)));
    EXPECT_EQ(lookup.Result(), std::nullopt);
    EXPECT_TRUE(logs.Has("GetIpByPdns"));
}

// Works with packaged configuration files, which hold encrypted text and are read from the
// streaming assets folder.
class GameConfigParseTest : public PrivacyTest {
protected:
    void Package(const char* file, const std::string& json) {
        // Encrypts with the key of the current settings, the same one the reader is expected to
        // use, so a file written this way can be opened.
        WriteFile(root / "assets" / file,
                  CoreKit::Util::EncryptHandler::Encrypt(json, CoreKit::Config::CoreKitSettings::Current().ConfigKeyText()));
    }
};

TEST_F(GameConfigParseTest, ReadsTheOlderFileWhenTheNewOneIsMissing) {
    using Tandelle::Privacy::GameConfigParse;
    Logs logs;
    // The fixture's configuration object has the switch on, yet the answer here is off: the switch
    // is looked up in the two files, and neither exists yet.
    EXPECT_FALSE(GameConfigParse::GetPrivacySwitch());
    EXPECT_TRUE(logs.Has("在V2和V1的配置路径下都未读取到配置"));

    Package("abo.bytes", R"({"distro": {"additionalRules": {"showPrivacyPolicy": true}}})");
    // No reset comes between the two reads, so finding nothing the first time is not remembered.
    EXPECT_TRUE(GameConfigParse::GetPrivacySwitch());
    EXPECT_EQ(GameConfigParse::GameConfigPathOld(), (root / "assets/abo.bytes").string());
}

TEST_F(GameConfigParseTest, MissingMemberIsOffAndABadValueOrKeyIsAnError) {
    using Tandelle::Privacy::GameConfigParse;
    // The rules are absent but the file is readable, which counts as switched off and not as an
    // error.
    Package("distroConfig.bytes", R"({"distro": {}})");
    EXPECT_FALSE(GameConfigParse::GetPrivacySwitch());

    // Done before each new file so that nothing parsed from the one before is used again.
    GameConfigParse::ResetForTests();
    Package("distroConfig.bytes", R"({"distro": {"additionalRules": {"showPrivacyPolicy": "maybe"}}})");
    // A value that is no boolean must not pass silently as off, since that would skip the consent.
    EXPECT_THROW(GameConfigParse::GetPrivacySwitch(), std::runtime_error);

    GameConfigParse::ResetForTests();
    // Written directly and not through Package, so this text was not encrypted with the key and
    // decrypting it has to fail.
    WriteFile(root / "assets/distroConfig.bytes", "bm90IGRlcyB0ZXh0");
    try {
        GameConfigParse::GetPrivacySwitch();
        // Without this line the test would pass when nothing is thrown.
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "密钥错误,数据包解密失败.");
    }
}

// Two names are joined by one conjunction. With three, the first two stand side by side and a
// different conjunction comes before the last.
TEST(PrivacyTextsTest, AuthorisedNamesJoinWithTheRightConjunction) {
    using Tandelle::Privacy::JoinAuthorisedNames;
    EXPECT_EQ(JoinAuthorisedNames({}), "");
    EXPECT_EQ(JoinAuthorisedNames({"《A》"}), "《A》");
    EXPECT_EQ(JoinAuthorisedNames({"《A》", "《B》"}), "《A》和《B》");
    EXPECT_EQ(JoinAuthorisedNames({"《A》", "《B》", "《C》"}), "《A》《B》以及《C》");
}

TEST(PrivacyTextsTest, NamesBecomeOneAnchorPerOccurrenceAndNeverNest) {
    using Tandelle::Privacy::MakeAgreementLinks;
    // The second name is the tail of the first, so "用户协议" must become one link and not a link
    // inside a link. Characters outside ASCII in an address are percent-encoded from UTF-8, so "用"
    // turns into %E7%94%A8. In the third entry the space becomes %20, the quote is removed, and an
    // invisible character after "<" stops the name from being read as a tag.
    const std::vector<AgreementLink> agreements = {
        {"用户协议", "https://p.example/用户协议", true},
        {"协议", "https://p.example/x", true},
        {"<b>", "https://p.example/a b\"c", true},
    };
    // "协议" occurs inside the first name and inside its URL: neither is touched again.
    EXPECT_EQ(MakeAgreementLinks("读用户协议和协议", agreements),
              "读<a href=\"https://p.example/%E7%94%A8%E6%88%B7%E5%8D%8F%E8%AE%AE\">用户协议</a>和"
              "<a href=\"https://p.example/x\">协议</a>");
    // Each occurrence is linked, not just the first.
    EXPECT_EQ(MakeAgreementLinks("协议,协议", agreements),
              "<a href=\"https://p.example/x\">协议</a>,<a href=\"https://p.example/x\">协议</a>");
    // A URL that would break the anchor and a name that would open a tag are made safe.
    EXPECT_EQ(MakeAgreementLinks("<b>", agreements), "<a href=\"https://p.example/a%20bc\"><\u200Bb></a>");
    // Text without any of the names comes back unchanged.
    EXPECT_EQ(MakeAgreementLinks("none here", agreements), "none here");
}

TEST(PrivacyTextsTest, LinksAreCleanedAndOnlyWebPagesOpen) {
    using Tandelle::Privacy::IsOpenableLink;
    using Tandelle::Privacy::ProcessLink;
    // The documents can carry quotes as part of the address, and these are stripped before the
    // link is used.
    EXPECT_EQ(ProcessLink("\"https://a/b\""), "https://a/b");
    services_core_test::LogLines logs;
    EXPECT_EQ(ProcessLink(""), "");
    EXPECT_TRUE(logs.Has("错误，链接为空"));
    EXPECT_TRUE(IsOpenableLink("https://a"));
    // The scheme is compared without regard to letter case.
    EXPECT_TRUE(IsOpenableLink("HTTP://a"));
    EXPECT_FALSE(IsOpenableLink("javascript:alert(document.cookie)"));
    EXPECT_TRUE(logs.Has("scheme:javascript"));
    // Only the scheme may reach the log, because the rest of a refused link can hold anything.
    EXPECT_FALSE(logs.Has("document.cookie"));
    EXPECT_FALSE(IsOpenableLink("file:///data/x"));
    // An empty address has no scheme and is refused as well.
    EXPECT_FALSE(IsOpenableLink(""));
}

TEST_F(PrivacyTest, ModuleTextsFollowTheDeviceLanguage) {
    const auto& texts = Tandelle::Privacy::LocalizeManager::Instance();
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"vi-VN", "Thử lại"}, {"fr-FR", "Retry"}, {"zh-TW", "重试"}, {"zh-CN", "重试"}, {"en-US", "Retry"}};
    for (const auto& [culture, retry] : cases) {
        // The language is looked up on each call, so a change takes effect without rebuilding the
        // manager.
        engine::Application::SetCurrentCultureName(culture);
        // Both Chinese cultures share one text, and French has none of its own and falls back to
        // English.
        EXPECT_EQ(texts.GetLocalTextById(6), retry) << culture;
    }
    Logs logs;
    // An unknown id gives an empty text and a log line, not an exception.
    EXPECT_EQ(texts.GetLocalTextById(9), "");
    EXPECT_TRUE(logs.Has("字体ID9不存在！"));
}

// The two window templates, with the parts the windows look up by path.
class PrivacyWindowsTest : public PrivacyTest {
protected:
    void SetUp() override {
        // The base set-up goes first: it resets the view manager, which would lose a web client
        // given to it before.
        PrivacyTest::SetUp();
        // Stands in for the real prefab. The node names form the paths that the window looks up,
        // so a renamed node here leaves the window without that part.
        engine::Resources::RegisterTemplate("Prefabs/PrivacyPopWindow", [](engine::GameObject& root) {
            root.AddComponent<engine::RectTransform>();
            root.AddComponent<platform::Canvas>();
            Node(root, "title").AddComponent<platform::Text>();
            auto& content = Node(root, "content");
            for (const char* name : {"agreeButton", "refuseButton", "cancelButton", "resetButton"}) {
                auto& button = Node(content, name);
                button.AddComponent<platform::Image>();
                button.AddComponent<platform::Button>();
                Node(button, "Text").AddComponent<platform::Text>();
            }
            auto& text = Node(Node(Node(content, "Scroll View"), "Viewport"), "Content");
            text.AddComponent<TandelleHyperlinkText>();
            // Added after the nodes, so the parts are in place whenever the window looks for them.
            root.AddComponent<Tandelle::Privacy::PrivacyPopWindow>();
        });
        engine::Resources::RegisterTemplate("Prefabs/PrivacySumWindow", [](engine::GameObject& root) {
            root.AddComponent<engine::RectTransform>();
            root.AddComponent<platform::Canvas>();
            auto& bg = Node(root, "bg");
            bg.AddComponent<platform::Image>();
            Node(bg, "title").AddComponent<platform::Text>();
            // The row sits under bg/Scroll View/Viewport/Content, the same path that ItemTexts
            // walks to read the list.
            auto& item = Node(Node(Node(Node(bg, "Scroll View"), "Viewport"), "Content"), "item");
            item.AddComponent<platform::Image>();
            item.AddComponent<platform::Button>();
            Node(item, "Image").AddComponent<platform::Image>();
            Node(item, "Text").AddComponent<platform::Text>();
            auto& close = Node(bg, "close");
            close.AddComponent<platform::Image>();
            close.AddComponent<platform::Button>();
            Node(close, "Image").AddComponent<platform::Image>();
            root.AddComponent<Tandelle::Privacy::PrivacySumWindow>();
        });
        // The web view is told the same portrait size just below, so the screen and the game agree
        // on their dimensions.
        engine::Screen::SetResolution(1080, 2400);
        Tandelle::Services::Core::WebViewClient::SetGameOrientationAndSize(
            Tandelle::Services::Core::GameOrientation::Portrait, 2400, 1080);
        web = std::make_shared<Tandelle::Services::Core::WebViewClient>(Tandelle::Services::Core::WebviewSetting{});
        // Tests keep their own handle on this client to see whether a click opened a page, and
        // which one.
        PrivacyViewManager::Instance()->SetWebClient(web);
    }
    void TearDown() override {
        // The fixture lets go of the client and templates first; the base class then resets the
        // manager, which was also given the client.
        web.reset();
        engine::Resources::Unregister("Prefabs/PrivacyPopWindow");
        engine::Resources::Unregister("Prefabs/PrivacySumWindow");
        PrivacyTest::TearDown();
    }
    // Returns the new child, so that calls can be nested to build a deep path in one expression.
    static engine::GameObject& Node(engine::GameObject& parent, const char* name) {
        return engine::RectTransform::Create(name, &parent.transform())->gameObject();
    }
    // Windows are filled and removed during a tick, so tests call this between an action and the
    // look at its effect.
    static void Frame() { engine::Engine::Tick(0.02f); }
    static std::vector<std::string> ItemTexts(const engine::Ref<Tandelle::Privacy::PrivacySumWindow>& window) {
        std::vector<std::string> out;
        engine::Transform* content = window->transform().Find("bg/Scroll View/Viewport/Content");
        // Each row must have a "Text" child. The summary line, when listed, is row 0 and the
        // agreements follow it.
        for (int i = 0; i < content->childCount(); ++i)
            out.push_back(content->GetChild(i)->Find("Text")->gameObject().GetComponent<platform::Text>()->text());
        return out;
    }
    // Gives an empty text while no web view has been created.
    std::string OpenedUrl() const { return web->GetWebView() ? web->GetWebView()->Url() : std::string(); }

    std::shared_ptr<Tandelle::Services::Core::WebViewClient> web;
};

TEST_F(PrivacyWindowsTest, SummaryListsTheUnauthorisedAgreementsAndOpensOnlyWebPages) {
    EXPECT_EQ(SetupResult(), (PrivacyResult{true, "安卓原生"}));
    bool closed = false;
    AgreementClient::ShowPrivacyPage(7, [&] { closed = true; });
    auto window = Tandelle::Privacy::PrivacySumWindow::Instance();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->transform().parent(), &PrivacyViewManager::Instance()->transform());
    // The number handed to the page call becomes the canvas order, which decides what the window
    // is drawn over.
    EXPECT_EQ(window->m_Canvas->sortingOrder(), 7);
    Frame();
    // The two authorised names share the first line, while the unauthorised one gets a row of its
    // own.
    EXPECT_EQ(ItemTexts(window), (std::vector<std::string>{"《用户协议》和《隐私政策》", "《儿童隐私》"}));

    // The summary line shows the native window; the item's javascript page is refused.
    platform::EventSystem::Click(window->unitBtn->gameObject());
    EXPECT_EQ(activity->CountOf("callShowPrivacy"), 1);
    Logs logs;
    engine::Transform* content = window->transform().Find("bg/Scroll View/Viewport/Content");
    // Row 1 is the agreement with the script address, since row 0 is the summary.
    platform::EventSystem::Click(content->GetChild(1)->gameObject());
    EXPECT_FALSE(web->isShowing);
    EXPECT_TRUE(logs.Has("scheme:javascript"));
    EXPECT_FALSE(logs.Has("alert(1)"));

    platform::EventSystem::Click(window->closeBtn->gameObject());
    // The callback runs with the click, but the window itself is gone only after the next tick.
    EXPECT_TRUE(closed);
    Frame();
    EXPECT_FALSE(window);
}

TEST_F(PrivacyWindowsTest, SummaryOfOnlyUnauthorisedAgreementsShowsAnEmptyLineThenEachItem) {
    // The second flag is the text "False", which must read as a boolean and not count as set
    // because it is not empty.
    activity->Answer("callGetProtocolsJson", android::JavaValue(std::string(R"json({"agreements": [
        {"name": "A", "url": "https://p.example/a", "isAuthorized": false},
        {"name": "B", "url": "\"https://p.example/b\"", "isAuthorized": "False"}]})json")));
    EXPECT_EQ(SetupResult(), (PrivacyResult{true, "安卓原生"}));
    AgreementClient::ShowPrivacyPage(0, nullptr);
    auto window = Tandelle::Privacy::PrivacySumWindow::Instance();
    Frame();
    EXPECT_EQ(ItemTexts(window), (std::vector<std::string>{"", "A", "B"}));
    engine::Transform* content = window->transform().Find("bg/Scroll View/Viewport/Content");
    // The summary row stays in the list even with nothing to sum up, so agreement B is row 2.
    platform::EventSystem::Click(content->GetChild(2)->gameObject());
    EXPECT_TRUE(web->isShowing);
    EXPECT_EQ(OpenedUrl(), "https://p.example/b");
}

TEST_F(PrivacyWindowsTest, GrantedPlayersSeeCancelAndResetAndResetRefusesThroughTheHub) {
    EXPECT_EQ(SetupResult(), (PrivacyResult{true, "安卓原生"}));
    // The grant is written before the window is shown, because the window chooses its buttons by
    // it.
    WriteFile(GrantFile(), "True");
    auto window = Tandelle::Privacy::PrivacyPopWindow::Instance();
    ASSERT_TRUE(window);
    int closes = 0;
    window->Show(nullptr, 3, [&] { ++closes; });
    Frame();
    EXPECT_EQ(window->m_titleText->text(), "隐私保护");
    EXPECT_EQ(window->m_contenText->text(),
              "请阅读<a href=\"https://p.example/user\">《用户协议》</a>和"
              "<a href=\"https://p.example/privacy\">《隐私政策》</a>");
    // With the grant given there is nothing to agree to, so cancel and reset take the place of
    // agree and refuse.
    EXPECT_FALSE(window->m_buttonAgree->gameObject().activeSelf());
    EXPECT_FALSE(window->m_buttonRefuse->gameObject().activeSelf());
    EXPECT_TRUE(window->m_buttonCancel->gameObject().activeSelf());
    EXPECT_TRUE(window->m_buttonReset->gameObject().activeSelf());
    EXPECT_EQ(window->m_buttonResetText->text(), "撤回");

    // Cancel hides the filled window; showing it again does not fill it anew.
    platform::EventSystem::Click(window->m_buttonCancel->gameObject());
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(window->gameObject().activeSelf());
    // Serves as a marker: filling the window again would overwrite this text with the document's
    // title.
    window->m_titleText->SetText("kept");
    window->Show(nullptr, 3, nullptr);
    Frame();
    EXPECT_EQ(window->m_titleText->text(), "kept");

    std::vector<std::string> refusals;
    // Listens on the hub to prove that the refusal goes out to the game and is not just handled
    // inside the window.
    CoreKit::Agent::AgentHub::Instance()->Callback().onDisAgreePrivacy.Add(
        [&](std::string extra) { refusals.push_back(extra); });
    // The show before this one passed no callback, so the counter has to be handed in again.
    window->Show(nullptr, 3, [&] { ++closes; });
    platform::EventSystem::Click(window->m_buttonReset->gameObject());
    // Reset closes this window straight away and leaves the decision to the warning dialog.
    EXPECT_EQ(closes, 2);
    const auto popUps = PopUps();
    ASSERT_EQ(popUps.size(), 1u);
    EXPECT_EQ(TextAt(*popUps[0], "title"), "警告");
    // The roles are swapped against the names: the confirm button backs out, and the cancel button
    // withdraws the consent and exits.
    EXPECT_EQ(TextAt(*popUps[0], "content/confirmButton/Text"), "取消");
    EXPECT_EQ(TextAt(*popUps[0], "content/cancelButton/Text"), "撤回并退出");
    // The consent window goes with this tick, while the dialog stays and can still be clicked.
    Frame();
    EXPECT_FALSE(window);
    platform::EventSystem::Click(popUps[0]->cancelButton()->gameObject());
    // One refusal with an empty extra text, so the click was passed on exactly once.
    EXPECT_EQ(refusals, std::vector<std::string>{""});
    EXPECT_EQ(ReadFile(GrantFile()), "False");
    EXPECT_TRUE(engine::Application::quitRequested());
}

TEST_F(PrivacyWindowsTest, ConsentLinkOpensItsPageWithoutQuotesAndAgreeWritesTheGrant) {
    EXPECT_EQ(SetupResult(), (PrivacyResult{true, "安卓原生"}));
    auto window = Tandelle::Privacy::PrivacyPopWindow::Instance();
    window->Show(nullptr, 0, nullptr);
    Frame();
    // No grant file exists, so the window offers agree and hides reset.
    EXPECT_TRUE(window->m_buttonAgree->gameObject().activeSelf());
    EXPECT_FALSE(window->m_buttonReset->gameObject().activeSelf());
    TandelleHyperlinkText::HyperlinkInfo info;
    // Refused links are logged by their scheme only, never with the rest of the address.
    for (const char* link : {"javascript:steal(document.cookie)", "data:text/html,steal", "file:///data/steal",
                             "intent://steal#Intent;end"}) {
        SCOPED_TRACE(link);
        // A new capture for each link, so a line logged for one cannot satisfy the check of the
        // next.
        Logs logs;
        info.linkUrl = link;
        // Raises the click event directly, which allows links that the sample document does not
        // contain.
        window->m_contenText->onHrefClick().Invoke(info);
        EXPECT_FALSE(web->isShowing);
        EXPECT_TRUE(logs.Has("scheme:"));
        EXPECT_FALSE(logs.Has("steal"));
    }
    Logs logs;
    // The quotes belong to the link text here; the page must open without them.
    info.linkUrl = "\"https://p.example/user\"";
    window->m_contenText->onHrefClick().Invoke(info);
    EXPECT_EQ(OpenedUrl(), "https://p.example/user");
    EXPECT_TRUE(logs.Has("android urlhttps://p.example/user"));

    platform::EventSystem::Click(window->m_buttonAgree->gameObject());
    EXPECT_EQ(ReadFile(GrantFile()), "True");
    // The tick is needed before the window counts as gone, while the grant is already written by
    // the click.
    Frame();
    EXPECT_FALSE(window);
}

// Pages can come from any host named in a document, so the shared client's login header must not
// travel with the request.
TEST_F(PrivacyWindowsTest, PageFetchCarriesNoHeaderOfTheSharedClient) {
    httplib::Server server;
    // Closes each connection after one request, so no idle connection delays stopping the server
    // at the end.
    server.set_keep_alive_max_count(1);
    std::mutex mutex;
    std::string seenAuthorization = "<none>";
    server.Get("/page", [&](const httplib::Request& req, httplib::Response& res) {
        // The handler runs on a server thread while the test thread owns the text, so both take
        // the lock.
        std::lock_guard lock(mutex);
        if (req.has_header("Authorization")) seenAuthorization = req.get_header_value("Authorization");
        res.set_content("<html>ok</html>", "text/html");
    });
    // Binding before the thread starts makes the port known here, and the loop below waits until
    // requests can be accepted.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();

    auto http = std::make_shared<platform::HttpClient>();
    http->DefaultRequestHeaders().Add("Authorization", "Bearer secret-token");
    // Gives the manager a client with the header set, so a fetch that reused it would show the
    // header to the server.
    PrivacyViewManager::Instance()->SetCommonHttpClient(std::make_shared<AgreementClient>(std::string(), http));
    auto window = Tandelle::Privacy::PrivacyPopWindow::Instance();
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    auto page = window->GetHTMLString(base + "/page");
    ASSERT_TRUE(page.Wait(std::chrono::seconds(20)));
    EXPECT_EQ(page.Result(), std::optional<std::string>("<html>ok</html>"));
    auto missing = window->GetHTMLString(base + "/absent");
    ASSERT_TRUE(missing.Wait(std::chrono::seconds(20)));
    // An error status gives no value, so the text of an error page is not mistaken for an
    // agreement.
    EXPECT_EQ(missing.Result(), std::nullopt);
    server.stop();
    // The thread uses the local server, so it must have ended before either of them is destroyed.
    thread.join();
    std::lock_guard lock(mutex);
    EXPECT_EQ(seenAuthorization, "<none>");
}

}  // namespace
