#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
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
#include "services/core/Features/Privacy/AgreementConsent.h"
#include "services/core/Features/Privacy/GameConfigParse.h"
#include "services/core/Features/Privacy/LocalizeManager.h"
#include "services/core/Features/Privacy/PrivacyLinks.h"
#include "services/core/Features/Privacy/PrivacyPopWindow.h"
#include "services/core/Features/Privacy/PrivacySumWindow.h"
#include "services/core/Features/Privacy/PrivacyViewManager.h"
#include "services/core/Features/Privacy/PrivacyViewManagerTesting.h"
#include "services/core/Features/WebViewTools/WebViewClient.h"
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
using Tandelle::Privacy::AgreementConsent;
using Tandelle::Privacy::AgreementLink;
using Tandelle::Privacy::PrivacyResult;
using Tandelle::Privacy::PrivacyViewManager;

using Logs = services_core_test::LogLines;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Runs main-thread work until the task is done (its continuations hop to the main thread).
template <class T>
void Await(const platform::Task<T>& task) {
    for (int i = 0; i < 1000 && !task.IsCompleted(); ++i) {
        platform::MainThreadDispatcher::Instance().Drain();
        task.Wait(std::chrono::milliseconds(10));
    }
    platform::MainThreadDispatcher::Instance().Drain();
    ASSERT_TRUE(task.IsCompleted());
}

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
        fs::remove_all(root);
        fs::create_directories(root / "assets");
        engine::Application::SetPersistentDataPath((root / "persistent").string());
        engine::Application::SetStreamingAssetsPath((root / "assets").string());
        Tandelle::Privacy::PrivacyTesting::Reset();
        Tandelle::Privacy::GameConfigParse::ResetForTests();
        activity = android::ScriptedFake::Register("com.tandelle.app.GameActivity");
        activity->Answer("callGetProtocolsJson", android::JavaValue(std::string(kDocument)));
        activity->Accept("callShowPrivacy");
        android::SetCurrentActivity(activity->NewInstance());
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

    static void UseConfig(bool privacySwitch, bool usePDns = false) {
        auto config = std::make_shared<GameConfig>();
        config->Id = "game-1";
        config->Distro.AdditionalRules.emplace();
        config->Distro.AdditionalRules->ShowPrivacyPolicy = privacySwitch;
        config->Distro.BuildConfig.usePDns = usePDns;
        CoreKit::Config::SdkConfigManager::setGameConfig(config);
    }

    static PrivacyResult SetupResult() {
        auto task = AgreementConsent::Setup();
        Await(task);
        return task.Result();
    }

    fs::path GrantFile() const { return root / "persistent/Privacy/grant_state.txt"; }
    fs::path CacheFile() const { return root / "persistent/Privacy/cache.txt"; }

    // The pop-ups on the SDK canvas, oldest first.
    static std::vector<engine::Ref<TDPopWindowView>> PopUps() {
        std::vector<engine::Ref<TDPopWindowView>> out;
        if (auto canvas = CommonUIUtils::SDKCanvas())
            for (int i = 0; i < canvas->transform().childCount(); ++i)
                if (auto view = canvas->transform().GetChild(i)->gameObject().GetComponent<TDPopWindowView>())
                    out.push_back(view);
        return out;
    }
    static std::string TextAt(const engine::Component& c, const char* path) {
        engine::Transform* node = c.transform().Find(path);
        return node ? node->gameObject().GetComponent<platform::Text>()->text() : "<missing>";
    }

    fs::path root;
    std::shared_ptr<android::ScriptedFake> activity;
};

TEST_F(PrivacyTest, SwitchOffLetsTheGameGoOnWithoutADocument) {
    UseConfig(false);
    Logs logs;
    EXPECT_EQ(SetupResult(), (PrivacyResult{true, "隐私V2 无法在Eidtor下的Android 平台测试，请知悉！默认通过！"}));
    auto manager = PrivacyViewManager::Instance();
    EXPECT_FALSE(manager->HasReady());
    manager->ShowPopWindow(0, nullptr);
    EXPECT_TRUE(logs.Has("中台 隐私模块 行为：ShowPopWindow Reason:还未获取到隐私数据!"));
    EXPECT_EQ(activity->CountOf("callShowPrivacy"), 0);
    EXPECT_EQ(activity->CountOf("callGetProtocolsJson"), 0);
    EXPECT_EQ(manager->gameObject().name(), "PrivacyComponent");
}

TEST_F(PrivacyTest, SwitchOnFetchesFromJavaAndAlwaysGoesOn) {
    activity->Answer("callGetProtocolsJson", android::JavaValue(std::string()));
    Logs logs;
    EXPECT_EQ(SetupResult(), (PrivacyResult{true, "安卓原生"}));
    auto manager = PrivacyViewManager::Instance();
    EXPECT_TRUE(manager->HasReady());
    EXPECT_EQ(AgreementConsent::GetPrivacyJson(), nullptr);
    EXPECT_TRUE(logs.Has("[中台] 获取到安卓的隐私配置为空"));

    activity->Answer("callGetProtocolsJson", android::JavaValue(std::string(kDocument)));
    EXPECT_EQ(SetupResult(), (PrivacyResult{true, "安卓原生"}));
    ASSERT_NE(AgreementConsent::GetPrivacyJson(), nullptr);
    AgreementConsent::ShowPopWindow(5, nullptr);
    EXPECT_EQ(activity->CountOf("callShowPrivacy"), 1);

    // The Java layer failing is logged and still lets the game go on.
    activity->Throw("callGetProtocolsJson", "java.lang.IllegalStateException", "no activity");
    EXPECT_EQ(SetupResult(), (PrivacyResult{true, "安卓原生"}));
    EXPECT_EQ(AgreementConsent::GetPrivacyJson(), nullptr);
}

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
    EXPECT_FALSE(engine::Application::quitRequested());
    platform::EventSystem::Click(popUps[0]->confirmButton()->gameObject());
    EXPECT_TRUE(engine::Application::quitRequested());

    // Init lets the failure through.
    EXPECT_ANY_THROW(PrivacyViewManager::Instance()->Init());
}

TEST_F(PrivacyTest, AgreeAndRefuseWriteTheGrantStateAndChangeNoDeliveredResult) {
    EXPECT_EQ(SetupResult(), (PrivacyResult{true, "安卓原生"}));
    auto manager = PrivacyViewManager::Instance();
    auto pending = manager->InitWithCommonHttpClient();
    manager->OnAgreeBtnClick();
    EXPECT_EQ(ReadFile(GrantFile()), "True");
    EXPECT_EQ(manager->StoredResult(), (PrivacyResult{true, ""}));
    ASSERT_TRUE(pending.Wait(std::chrono::seconds(10)));
    EXPECT_EQ(pending.Result(), (PrivacyResult{true, "安卓原生"}));

    manager->OnRefuseBtnClick();
    EXPECT_EQ(ReadFile(GrantFile()), "False");
    EXPECT_TRUE(engine::Application::quitRequested());
    EXPECT_EQ(pending.Result(), (PrivacyResult{true, "安卓原生"}));
}

TEST_F(PrivacyTest, AButtonBeforeSetUpWritesTheRightFile) {
    PrivacyViewManager::Instance()->OnAgreeBtnClick();
    EXPECT_EQ(ReadFile(GrantFile()), "True");
    EXPECT_TRUE(PrivacyViewManager::GetLocalGrantState());
}

TEST_F(PrivacyTest, GrantFileReadsAsABooleanOrAsNotGranted) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {" true ", true}, {"TRUE\n", true}, {"True", true}, {"False", false}, {"yes", false}, {"", false},
        {std::string(100, 't'), false}};
    for (const auto& [content, granted] : cases) {
        SCOPED_TRACE(content);
        WriteFile(GrantFile(), content);
        EXPECT_EQ(PrivacyViewManager::GetLocalGrantState(), granted);
    }
    fs::remove(GrantFile());
    Logs logs;
    EXPECT_FALSE(PrivacyViewManager::GetLocalGrantState());
    EXPECT_TRUE(logs.Has("未获取到隐私的缓存，可能是第一次安装或者清除了数据！"));
}

TEST_F(PrivacyTest, RetryRoadTriesUpToTheRetryTimesThenOffersRetryOrQuit) {
    activity->Answer("callGetProtocolsJson", android::JavaValue(std::string()));
    int finished = 0;
    AgreementConsent::SetRetryTimes(3, [&] { ++finished; });
    EXPECT_EQ(PrivacyViewManager::RetryTimes(), 3);
    EXPECT_EQ(PrivacyViewManager::RetryFinishCallbackCount(), 1u);
    auto manager = PrivacyViewManager::Instance();
    manager->apiErrorCode = "";
    auto road = manager->HandleHasNetWork();
    Await(road);
    EXPECT_EQ(activity->CountOf("callGetProtocolsJson"), 3);
    EXPECT_EQ(finished, 0);

    const auto popUps = PopUps();
    ASSERT_EQ(popUps.size(), 1u);
    EXPECT_EQ(TextAt(*popUps[0], "content/Text"), "The privacy configuration resolution failed,Error Code:7");
    EXPECT_EQ(TextAt(*popUps[0], "content/confirmButton/Text"), "Retry");
    EXPECT_EQ(TextAt(*popUps[0], "content/cancelButton/Text"), "Exit");
    platform::EventSystem::Click(popUps[0]->cancelButton()->gameObject());
    EXPECT_TRUE(engine::Application::quitRequested());
}

TEST_F(PrivacyTest, RetryRoadWithANewVisibleDocumentResetsTheGrantAndShowsTheConsent) {
    WriteFile(GrantFile(), "True");
    WriteFile(CacheFile(), R"({"id": "doc-1"})");
    auto manager = PrivacyViewManager::Instance();
    auto road = manager->HandleHasNetWork();
    Await(road);
    EXPECT_EQ(ReadFile(GrantFile()), "False");
    EXPECT_EQ(ReadFile(CacheFile()), kDocument);
    EXPECT_EQ(activity->CountOf("callShowPrivacy"), 1);

    // The same document again: granted players go on without seeing it.
    WriteFile(GrantFile(), "True");
    road = manager->HandleHasNetWork();
    Await(road);
    EXPECT_EQ(activity->CountOf("callShowPrivacy"), 1);
    EXPECT_EQ(manager->StoredResult(), (PrivacyResult{true, ""}));
}

TEST_F(PrivacyTest, PublicDnsWithoutAgreementClientYieldsNothingAndLeavesTheResult) {
    UseConfig(true, true);
    Logs logs;
    EXPECT_EQ(SetupResult(), (PrivacyResult{true, "安卓原生"}));
    const auto& lookup = PrivacyViewManager::Instance()->PdnsLookup();
    ASSERT_TRUE(lookup.Valid());
    ASSERT_TRUE(lookup.Wait(std::chrono::seconds(10)));
    EXPECT_EQ(lookup.Result(), std::nullopt);
    EXPECT_TRUE(logs.Has("GetIpByPdns"));
}

class GameConfigParseTest : public PrivacyTest {
protected:
    void Package(const char* file, const std::string& json) {
        WriteFile(root / "assets" / file,
                  CoreKit::Util::EncryptHandler::Encrypt(json, CoreKit::Config::CoreKitSettings::Current().ConfigKeyText()));
    }
};

TEST_F(GameConfigParseTest, ReadsTheOlderFileWhenTheNewOneIsMissing) {
    using Tandelle::Privacy::GameConfigParse;
    Logs logs;
    EXPECT_FALSE(GameConfigParse::GetPrivacySwitch());
    EXPECT_TRUE(logs.Has("在V2和V1的配置路径下都未读取到配置"));

    Package("abo.bytes", R"({"distro": {"additionalRules": {"showPrivacyPolicy": true}}})");
    EXPECT_TRUE(GameConfigParse::GetPrivacySwitch());
    EXPECT_EQ(GameConfigParse::GameConfigPathOld(), (root / "assets/abo.bytes").string());
}

TEST_F(GameConfigParseTest, MissingMemberIsOffAndABadValueOrKeyIsAnError) {
    using Tandelle::Privacy::GameConfigParse;
    Package("distroConfig.bytes", R"({"distro": {}})");
    EXPECT_FALSE(GameConfigParse::GetPrivacySwitch());

    GameConfigParse::ResetForTests();
    Package("distroConfig.bytes", R"({"distro": {"additionalRules": {"showPrivacyPolicy": "maybe"}}})");
    EXPECT_THROW(GameConfigParse::GetPrivacySwitch(), std::runtime_error);

    GameConfigParse::ResetForTests();
    WriteFile(root / "assets/distroConfig.bytes", "bm90IGRlcyB0ZXh0");
    try {
        GameConfigParse::GetPrivacySwitch();
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "密钥错误,数据包解密失败.");
    }
}

}  // namespace
