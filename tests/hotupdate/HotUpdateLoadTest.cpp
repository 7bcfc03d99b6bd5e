/*
 * Drives the boot loader frame by frame against a scripted asset catalogue and checks what it asks
 * for, in which frame, and what it writes to the screen and the log. The fixture fills the
 * catalogue with module images and a signed list of them; a test bends one part of that script,
 * boots, ticks the engine and reads the recorded calls. The order covered is check, update, size,
 * download, metadata, modules, then the "Login" scene. Screen lines have to be read before "Login"
 * opens, because the loader goes away with the boot scene.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "fixtures/assets/ScriptedCatalog.h"
#include "fixtures/modules/TrustedModules.h"
#include "hotupdate/BootScene.h"
#include "hotupdate/HotUpdateLoad.h"
#include "hotupdate/LogoSceneMainCanvas.h"
#include "modules/ModuleRuntime.h"
#include "task/VirtualClock.h"
#include "ui/Text.h"

namespace {

const std::string kFolder = "Assets/HotUpdateDlls/Hot/Android/";
const std::string kGameplay = kFolder + "Kestrel.Gameplay.dll.bytes";
const std::string kCommon = kFolder + "Kestrel.ServerClientCommon.dll.bytes";
const std::string kMain = kFolder + "Kestrel.GameMain.dll.bytes";
// Start of the line written when the check or the update fails: it says the update check failed
// and asks the player to download the latest package. The catalogue's own error text follows it.
const std::string kCheckFailed = "检查更新失败，请前往Tandelle官网下载最新安装包。 message : ";
constexpr float kDt = 0.125f;  // exact in binary, so countdowns land where the arithmetic says

class HotUpdateLoadTest : public ::testing::Test {
protected:
    // Sets up a boot that succeeds with nothing to update: three modules in the catalogue, their
    // signed list already on the device, and two metadata images under the label. Tests change
    // this script before calling Boot.
    void SetUp() override {
        plain_ = fixtures::ReadFileBytes(FIXTURE_PLAIN);
        login_ = fixtures::ReadFileBytes(FIXTURE_LOGIN);
        catalog_ = std::make_shared<fixtures::ScriptedCatalog>();
        catalog_->assets[kGameplay] = {"Kestrel.Gameplay.dll", plain_};
        catalog_->assets[kCommon] = {"Kestrel.ServerClientCommon.dll", plain_};
        catalog_->assets[kMain] = {"Kestrel.GameMain.dll", login_};
        // The list is signed over the same bytes the catalogue serves. A test that swaps a
        // module's bytes must sign a new list too, or the module is refused for its digest.
        catalog_->local[trust_.ListKey()] = trust_.SignedList(
            {{"Kestrel.Gameplay.dll", plain_}, {"Kestrel.ServerClientCommon.dll", plain_}, {"Kestrel.GameMain.dll", login_}});
        catalog_->labelled = {{"Kestrel.Core.dll", "aot image one"}, {"Kestrel.Collections.dll", "aot image two"}};
        platform::AssetCatalog::SetCurrent(catalog_);
        // "Login" must come from the main module of this run. A registration left by an earlier
        // test would let the scene open even if the module never registered it.
        engine::SceneManager::UnregisterScene("Login");
    }
    void TearDown() override { platform::AssetCatalog::SetCurrent(nullptr); }

    // Opens the boot scene and runs one frame, so frame counts in the tests start after that tick.
    // A failed ASSERT here leaves only this helper, not the test that called it.
    void Boot() {
        engine::SceneManager::LoadScene(BootScene::kName);
        engine::Engine::Tick(kDt);
        loader_ = engine::Object::FindObjectOfType<HotUpdateLoad>();
        ASSERT_TRUE(loader_);
    }
    void Frames(int n) { engine::Engine::TickFrames(n, kDt); }
    // Boots with an update of 4096 bytes whose download the test finishes.
    void BootUntilDownload() {
        catalog_->checkIds = {"main"};
        catalog_->locators = {{"main", {"k1"}}};
        catalog_->downloadSize = 4096;
        // With the download held, it stays open until the test calls Succeed or Fail on its
        // handle.
        catalog_->holdDownload = true;
        Boot();
        // Stops in the frame that asks for the download, or after 10 frames if none is asked for;
        // callers therefore assert the count themselves.
        for (int i = 0; i < 10 && catalog_->Count("Download") == 0; ++i) Frames(1);
    }
    // Frames until the loader asked for "Login" (at most `limit`).
    void FramesUntilLogin(int limit = 20) {
        for (int i = 0; i < limit && !catalog_->Find("LoadScene", "Login"); ++i) Frames(1);
    }
    // Lines as the loader wrote them (read before "Login" replaces the boot scene).
    std::vector<std::string> Screen() const { return loader_ ? loader_->logList : std::vector<std::string>{}; }
    // Gives -1 when no such call was recorded, so an ordering check against a real frame number
    // fails instead of dereferencing null.
    int FrameOf(const std::string& what, const std::string& arg = {}) const {
        auto* call = catalog_->Find(what, arg);
        return call ? call->frame : -1;
    }
    // Code modules requested, in order (the signed module list is fetched before them).
    std::vector<std::string> Requested() const {
        std::vector<std::string> keys;
        // The metadata request is recorded as "LoadAssets", so the exact comparison with
        // "LoadAsset" keeps it out of the result.
        for (const auto& c : catalog_->calls)
            if (c.what == "LoadAsset" && c.arg != trust_.ListKey()) keys.push_back(c.arg);
        return keys;
    }

    // Members are destroyed in reverse order, so the engine scope, declared first, outlives the
    // loader reference, the log capture and the catalogue.
    engine::EngineResetScope engine_;
    fixtures::TrustedModules trust_;
    std::shared_ptr<fixtures::ScriptedCatalog> catalog_;
    std::string plain_, login_;
    engine::LogCapture log_;
    engine::Ref<HotUpdateLoad> loader_;
};

TEST_F(HotUpdateLoadTest, WithoutUpdatesLoadsMetadataAndModulesThenOpensLogin) {
    // The module runtime is one instance for the whole process, so the test compares with the
    // count before the boot rather than with a fixed number.
    const auto metadataBefore = platform::ModuleRuntime::Instance().MetadataCount();
    Boot();
    FramesUntilLogin();
    // Read before the three extra frames, in which "Login" replaces the boot scene and Screen()
    // would turn empty.
    auto screen = Screen();
    Frames(3);

    EXPECT_EQ(catalog_->Count("Size"), 0);
    EXPECT_EQ(catalog_->Count("Download"), 0);
    EXPECT_EQ(FrameOf("LoadAssets", HotUpdateLoad::kAotLabel), FrameOf("Check") + 1);
    EXPECT_EQ(Requested(), (std::vector<std::string>{kGameplay, kCommon, kMain}));
    EXPECT_EQ(screen, (std::vector<std::string>{"检查是否有更新", "加载 Aot : Kestrel.Core.dll", "加载 Aot : Kestrel.Collections.dll",
                                                "加载 Hot: Kestrel.Gameplay.dll", "加载 Hot: Kestrel.ServerClientCommon.dll",
                                                "加载 Hot: Kestrel.GameMain.dll", "代码加载完成"}));
    EXPECT_EQ(platform::ModuleRuntime::Instance().MetadataCount(), metadataBefore + 2);
    EXPECT_TRUE(log_.Contains(engine::LogType::Log, "Kestrel.GameMain.dll started"));

    ASSERT_TRUE(catalog_->Find("LoadScene", "Login"));
    EXPECT_EQ(catalog_->sceneMode, engine::LoadSceneMode::Single);
    EXPECT_TRUE(catalog_->sceneActivate);
    EXPECT_EQ(catalog_->scenePriority, 100);
    EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "Login");
    EXPECT_TRUE(engine::GameObject::Find("LoginRoot"));
    EXPECT_FALSE(loader_);  // the boot scene is gone
    EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
}

// The check names only "main", yet the size is asked for the keys of both updated locators, joined
// in order: k1, k2, k3. A size of 0 then leads straight to the metadata in the next frame.
TEST_F(HotUpdateLoadTest, AnUpdateNeedingNoBytesSkipsTheDownload) {
    catalog_->checkIds = {"main"};
    catalog_->locators = {{"main", {"k1", "k2"}}, {"extra", {"k3"}}};
    catalog_->downloadSize = 0;
    Boot();
    Frames(5);

    EXPECT_EQ(catalog_->sizeKeys, (std::vector<std::string>{"k1", "k2", "k3"}));
    EXPECT_EQ(catalog_->Count("Download"), 0);
    EXPECT_EQ(FrameOf("LoadAssets"), FrameOf("Size") + 1);
    auto screen = Screen();
    ASSERT_GE(screen.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(screen.begin(), screen.begin() + 4),
              (std::vector<std::string>{"检查是否有更新", "更新日志 : main", "更新日志 : extra", "下载大小 : 0"}));
    EXPECT_TRUE(log_.Contains(engine::LogType::Log, "main"));  // the check's ids go to the log
    EXPECT_TRUE(catalog_->Find("Check")->autoRelease);
    EXPECT_TRUE(catalog_->Find("Update")->autoRelease);
}

TEST_F(HotUpdateLoadTest, ALongDownloadReportsProgressAboutOnceASecond) {
    BootUntilDownload();
    ASSERT_EQ(catalog_->Count("Download"), 1);
    // The check and update handles are released automatically; the download's is not.
    EXPECT_FALSE(catalog_->Find("Download")->autoRelease);
    const int started = FrameOf("Download");
    auto download = catalog_->download;
    // 2500 ms of virtual time is 20 frames of 0.125 s, so the download ends inside the 22-frame
    // loop below.
    platform::VirtualClock::Instance().Schedule(std::chrono::milliseconds(2500), [download] { download.Succeed(); });

    for (int frame = 1; frame <= 22; ++frame) {
        // Progress is set before the tick, so the loader sees this frame's value. Each frame adds
        // 0.125 / 2.5 = 0.05: frame 9 gives 0.45 and frame 18 gives 0.9, the two later values
        // expected below.
        download.SetProgress(static_cast<float>(frame) * kDt / 2.5f);
        Frames(1);
    }
    auto screen = Screen();
    std::vector<std::string> progress;
    std::copy_if(screen.begin(), screen.end(), std::back_inserter(progress),
                 [](const std::string& s) { return s.rfind("下载进度：", 0) == 0; });
    // First line in the frame the download started (nothing done yet), then one each 1.125 s of frames.
    EXPECT_EQ(progress, (std::vector<std::string>{"下载进度：0", "下载进度：0.45", "下载进度：0.9"}));
    EXPECT_NE(std::find(screen.begin(), screen.end(), "下载大小 : 4096"), screen.end());
    auto done = std::find(screen.begin(), screen.end(), "下载完成");
    ASSERT_NE(done, screen.end());
    EXPECT_EQ(*(done + 1), "加载 Aot : Kestrel.Core.dll");
    EXPECT_EQ(FrameOf("LoadAssets"), started + 20);  // the download completed 2.5 s (20 frames) in
}

// The "下载完成" (download finished) line appears after a failure as well, with the reason on the line
// after it. It marks the end of the download, not its success.
TEST_F(HotUpdateLoadTest, AFailedDownloadSaysWhyAndTheBootGoesOn) {
    BootUntilDownload();
    ASSERT_EQ(catalog_->Count("Download"), 1);
    catalog_->download.Fail("Bundle 'k1.bundle' is larger than its catalogue size of 4096 bytes");
    FramesUntilLogin();

    auto screen = Screen();
    auto done = std::find(screen.begin(), screen.end(), "下载完成");
    ASSERT_NE(done, screen.end());
    const std::string failed = "下载失败 message : Bundle 'k1.bundle' is larger than its catalogue size of 4096 bytes";
    EXPECT_EQ(*(done + 1), failed);
    EXPECT_EQ(log_.Messages(engine::LogType::Error), std::vector<std::string>{failed});
    EXPECT_TRUE(catalog_->Find("LoadScene", "Login"));
}

TEST_F(HotUpdateLoadTest, ALoginSceneThatDoesNotOpenIsAnError) {
    // The list is signed again for the new bytes. With the old list the module would fail its
    // digest check and the boot would stop before "Login" was ever requested.
    catalog_->assets[kMain].second = plain_;  // a main module that registers no "Login"
    catalog_->local[trust_.ListKey()] = trust_.SignedList(
        {{"Kestrel.Gameplay.dll", plain_}, {"Kestrel.ServerClientCommon.dll", plain_}, {"Kestrel.GameMain.dll", plain_}});
    Boot();
    FramesUntilLogin();
    Frames(2);

    // The failed open leaves the boot scene active, and the single error names both the scene and
    // the reason.
    EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), BootScene::kName);
    EXPECT_EQ(log_.Messages(engine::LogType::Error),
              std::vector<std::string>{"Scene Login did not open: Scene 'Login' is not in the build"});
}

// Tests the canvas alone: it takes one line of the loader's log per frame, even when five arrive
// at once. The scene is built by hand, so no boot step adds lines of its own.
TEST_F(HotUpdateLoadTest, LinesArrivingTogetherAreShownOneAFrame) {
    engine::SceneManager::RegisterScene("CanvasOnly", [](engine::Scene) {
        auto loaderObject = engine::GameObject::Create("Loader");
        loaderObject->SetActive(false);  // never starts: the test writes its log
        auto loader = loaderObject->AddComponent<HotUpdateLoad>();
        auto canvas = engine::GameObject::Create("Canvas")->AddComponent<LogoSceneMainCanvas>();
        canvas->hotUpdateLoad = loader;
        canvas->loadDllProgressText = engine::GameObject::Create("Text")->AddComponent<platform::Text>();
    });
    engine::SceneManager::LoadScene("CanvasOnly");
    Frames(1);
    // The argument true includes inactive objects; the loader was switched off above and would not
    // be found without it.
    auto loader = engine::Object::FindObjectOfType<HotUpdateLoad>(true);
    auto text = engine::Object::FindObjectOfType<platform::Text>();
    ASSERT_TRUE(loader && text);
    EXPECT_EQ(text->text(), "");

    loader->logList = {"one", "two", "three", "four", "five"};
    std::string expected;
    for (const auto& line : loader->logList) {
        Frames(1);
        // Each line is preceded by a line break, so after two frames the text is "\none\ntwo",
        // with a break at the very start.
        expected += "\n" + line;
        EXPECT_EQ(text->text(), expected);
    }
    // Once the log is used up, further frames must leave the text as it is.
    Frames(2);
    EXPECT_EQ(text->text(), expected);
    engine::SceneManager::UnregisterScene("CanvasOnly");
}

TEST_F(HotUpdateLoadTest, TheBootSceneShowsTheLog) {
    Boot();
    Frames(4);
    auto text = engine::Object::FindObjectOfType<platform::Text>();
    ASSERT_TRUE(text);
    // rfind with position 0 only matches at the start, so this is a prefix check: lines that
    // arrived later may follow without failing it.
    EXPECT_EQ(text->text().rfind("\n检查是否有更新\n加载 Aot : Kestrel.Core.dll", 0), 0u) << text->text();
}

// Modules load one after another, and the first failure ends the run: the first has already
// started, the second is missing, the third is never requested. What has started is not undone.
TEST_F(HotUpdateLoadTest, AModuleThatFailsToLoadStopsTheBoot) {
    catalog_->assets.erase(kCommon);
    Boot();
    Frames(8);

    EXPECT_EQ(Requested(), (std::vector<std::string>{kGameplay, kCommon}));
    EXPECT_TRUE(log_.Contains(engine::LogType::Log, "Kestrel.Gameplay.dll started"));
    // The error names the full asset key, while screen lines use the short module name.
    EXPECT_EQ(log_.Messages(engine::LogType::Error), std::vector<std::string>{"加载失败: " + kCommon});
    auto screen = Screen();
    EXPECT_EQ(screen.back(), "加载 Hot: Kestrel.Gameplay.dll");  // the failure is not on screen
    EXPECT_EQ(catalog_->Count("LoadScene"), 0);
    EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), BootScene::kName);
}

TEST_F(HotUpdateLoadTest, AModuleTheSignedListDoesNotVouchForNeverRuns) {
    std::string tampered = plain_;
    // Flips one bit a third of the way in. The length stays the same and the list is not signed
    // again, so only the digest can tell the two images apart.
    tampered[tampered.size() / 3] ^= 0x20;
    catalog_->assets[kGameplay].second = tampered;
    Boot();
    Frames(8);

    EXPECT_EQ(Requested(), std::vector<std::string>{kGameplay});
    EXPECT_FALSE(log_.Contains("started"));
    auto errors = log_.Messages(engine::LogType::Error);
    // Two errors are expected in this order: first the reason for the refusal, then the loader's
    // own line with the asset key.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("does not match its signed digest"), std::string::npos) << errors[0];
    EXPECT_EQ(errors[1], "加载失败: " + kGameplay);
    for (const auto& line : Screen()) EXPECT_EQ(line.find("加载 Hot"), std::string::npos) << line;
    EXPECT_EQ(catalog_->Count("LoadScene"), 0);
}

// A list missing from the device must be requested through the catalogue in an earlier frame than
// the first module, since the modules are checked against it.
TEST_F(HotUpdateLoadTest, AModuleListTheDownloadLeftBehindIsFetchedBeforeTheModules) {
    // The list is in the catalogue but not on the device, like the modules after a broken download.
    catalog_->assets[trust_.ListKey()] = {"modules.signed.json", catalog_->local.at(trust_.ListKey())};
    // Cleared only after the line above has copied the list out of it; the other way round, at()
    // would throw.
    catalog_->local.clear();
    Boot();
    FramesUntilLogin();

    ASSERT_TRUE(catalog_->Find("LoadAsset", trust_.ListKey()));
    EXPECT_LT(catalog_->Find("LoadAsset", trust_.ListKey())->frame, FrameOf("LoadAsset", kGameplay));
    EXPECT_EQ(Requested(), (std::vector<std::string>{kGameplay, kCommon, kMain}));
    EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
    EXPECT_TRUE(catalog_->Find("LoadScene", "Login"));
}

// One way for the update to fail. `what` becomes the end of the test's name, the two optional
// errors script the catalogue, and `message` is the text expected after the fixed prefix on
// screen.
struct FailedUpdateCase {
    const char* what;
    std::vector<std::string> checkIds;
    std::optional<std::string> checkError;
    std::optional<std::string> updateError;
    std::string message;
};

class FailedUpdateTest : public HotUpdateLoadTest, public ::testing::WithParamInterface<FailedUpdateCase> {};

// A failure in the check or in the update takes the same path: one line on screen and in the error
// log, no size or download request, then the normal boot through to "Login".
TEST_P(FailedUpdateTest, GoesOnWithTheContentOnTheDevice) {
    const auto& c = GetParam();
    catalog_->checkIds = c.checkIds;
    catalog_->checkError = c.checkError;
    catalog_->updateError = c.updateError;
    Boot();
    Frames(4);
    auto screen = Screen();
    ASSERT_GE(screen.size(), 2u);
    EXPECT_EQ(screen[1], kCheckFailed + c.message);
    EXPECT_TRUE(log_.Contains(engine::LogType::Error, kCheckFailed + c.message));
    EXPECT_EQ(catalog_->Count("Size"), 0);
    EXPECT_EQ(catalog_->Count("Download"), 0);
    FramesUntilLogin();
    Frames(3);
    EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "Login");
}

// The "update" case needs an id from the check, since without one there is nothing to update and
// its error would not come up. The last argument turns `what` into the test name, so it may hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(CheckOrUpdate, FailedUpdateTest,
                         ::testing::Values(FailedUpdateCase{"check", {}, "offline", std::nullopt, "offline"},
                                           FailedUpdateCase{"update", {"main"}, std::nullopt, "catalogue unreadable",
                                                            "catalogue unreadable"}),
                         [](const auto& info) { return std::string(info.param.what); });

// Unlike a module that fails to load, failed metadata does put a line on the screen. The boot ends
// there: no single asset is requested, not even the signed list.
TEST_F(HotUpdateLoadTest, AFailedMetadataLoadStopsTheBootWithALineOnScreen) {
    catalog_->labelError = "no metadata";
    Boot();
    Frames(6);
    auto screen = Screen();
    ASSERT_FALSE(screen.empty());
    EXPECT_EQ(screen.back(), "加载失败");
    EXPECT_EQ(catalog_->Count("LoadAsset"), 0);
    EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), BootScene::kName);
}

}  // namespace
