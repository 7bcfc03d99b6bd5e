/*
 * Tests the local storage of the SDK: the cache that keeps settings per game, the file agent
 * behind DataHelper and the JSON fallback. The Device fixture points the application's folders at
 * a temporary tree, reopens the settings stores there and injects the agents, so a test starts
 * like a new installation. Cache tests write through SdkCache and then look at the stores, or at
 * the raw bytes on disk, to see where a value really ended up. File tests check which folders
 * accept writes and that a killed writer leaves a complete file.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "android/CurrentActivity.h"
#include "android/JavaRegistry.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "json/JsonError.h"
#include "prefs/PrefsStore.h"
#include "prefs/SecureStore.h"
#include "services/core/Libs/CacheAdaptor/ConcreteDataFileAgent.h"
#include "services/core/Libs/CacheAdaptor/DataHelper.h"
#include "services/core/Libs/CacheAdaptor/SdkCache.h"
#include "services/core/Libs/DefaultJson.h"
#include "services/core/Libs/DefaultJsonExtension.h"
#include "services/core/Libs/JsonHelper.h"
#include "services/core/Libs/Logger/ConcreteLog.h"
#include "services/core/Libs/Logger/LogHelper.h"
#include "task/MainThreadDispatcher.h"

namespace {

namespace fs = std::filesystem;
using namespace Tandelle::Services::Core::Libs;
using engine::Application;

struct Profile {
    std::string name;
    int level = 0;
    std::optional<std::string> note;

    // The order of this table is the order of the members in the written JSON, which
    // ObjectsAreStoredAsIndentedJson compares as text.
    static constexpr auto JsonMembers() {
        using platform::JsonMember;
        return std::tuple{JsonMember("name", &Profile::name), JsonMember("level", &Profile::level),
                          JsonMember("note", &Profile::note)};
    }
};

// A fresh device: its own folders, stores and agents.
class Device : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep the folders of tests that run in parallel apart.
        root_ = fs::temp_directory_path() / ("services-core-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process id can come round again, so leftovers of an aborted run are removed first.
        fs::remove_all(root_);
        Application::SetPersistentDataPath((root_ / "persistent").string());
        Application::SetStreamingAssetsPath((root_ / "assets").string());
        Application::SetInternalFilesPath((root_ / "files").string());
        fs::create_directories(root_ / "assets");
        // The default stores are shared by the process and may still be open on an earlier folder.
        // Closing them after the paths are set makes the next use open them under the new root.
        platform::PrefsStore::CloseDefault();
        platform::SecureStore::CloseDefault();
        auto agent = std::make_shared<ConcreteDataFileAgent>();
        // One agent takes both roles. A later Init with false is refused, as
        // SettingsAndAgentsSetOnce shows.
        DataHelper::Instance().Init(agent, agent, true);
        JsonHelper::Instance().Inject(std::make_shared<DefaultJson>());
        log_ = std::make_shared<ConcreteLog>();
        LogHelper::Instance().Init(log_, true);
    }
    void TearDown() override {
        // The stores must let go of their files before the folder is deleted below.
        platform::PrefsStore::CloseDefault();
        platform::SecureStore::CloseDefault();
        // LogHelper outlives the test, so it must drop its hold on this test's log.
        LogHelper::Instance().Init(nullptr, true);
        Application::ResetForTests();
        fs::remove_all(root_);
    }

    fs::path Persistent() const { return root_ / "persistent"; }
    // Every byte of the plain settings, write-ahead log included.
    std::string PlainSettingsBytes() const {
        std::string all;
        // Fresh writes may exist only in the write-ahead log, so the database file alone would
        // prove too little. A file that is missing adds no bytes.
        for (const char* suffix : {"", "-wal"}) {
            std::ifstream in((Persistent() / "prefs.db").string() + suffix, std::ios::binary);
            all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return all;
    }

    fs::path root_;
    std::shared_ptr<ConcreteLog> log_;
};

using SdkCacheTest = Device;
using DataFileAgentTest = Device;

TEST_F(SdkCacheTest, KeysCarryTheGameId) {
    SdkCache cache("1001");
    cache.SetString("UsedAccounts", "x");
    // A # inside the key is kept, and the game id still goes last: GUEST_ID#7 becomes
    // GUEST_ID#7#1001.
    cache.SetString("GUEST_ID#7", "guest");
    auto& prefs = platform::PrefsStore::Default();
    EXPECT_EQ(prefs.GetString("UsedAccounts#1001"), "x");
    EXPECT_EQ(prefs.GetString("GUEST_ID#7#1001"), "guest");
    EXPECT_EQ(cache.GetString("GUEST_ID#7"), "guest");
    // A missing key gives an empty string unless the caller names another default.
    EXPECT_EQ(cache.GetString("missing"), "");
    EXPECT_EQ(cache.GetString("missing", "d"), "d");
    cache.Delete("GUEST_ID#7");
    EXPECT_FALSE(prefs.HasKey("GUEST_ID#7#1001"));

    cache.SetLastLoginSuccessAccount("player@example.com");
    EXPECT_EQ(prefs.GetString("LastLoginSuccessAccount#1001"), "player@example.com");
}

TEST_F(SdkCacheTest, ObjectsAreStoredAsIndentedJson) {
    SdkCache cache("1001");
    // Reading into an optional tells a missing object apart from one whose members are all at
    // their defaults.
    EXPECT_EQ(cache.GetObject<std::optional<Profile>>("SdkStateCache"), std::nullopt);
    cache.SaveObject("SdkStateCache", Profile{"ann", 3, std::nullopt});
    // Here the unset note is written as null, so the stored form shows every member of the table.
    EXPECT_EQ(platform::PrefsStore::Default().GetString("SdkStateCache#1001"),
              "{\n  \"name\": \"ann\",\n  \"level\": 3,\n  \"note\": null\n}");

    // Written past the cache, to show that compact JSON without the note reads just as well as the
    // indented form.
    platform::PrefsStore::Default().SetString("Other#1001", R"({"name":"bo","level":4})");
    const auto read = cache.GetObject<Profile>("Other");
    EXPECT_EQ(read.name, "bo");
    EXPECT_EQ(read.level, 4);

    platform::PrefsStore::Default().SetString("Broken#1001", "{not json");
    try {
        cache.GetObject<Profile>("Broken");
        FAIL() << "no throw";
    } catch (const platform::JsonError& e) {
        // The message must name the full key, game id included, so that a log shows which entry is
        // damaged.
        EXPECT_NE(std::string(e.what()).find("Broken#1001"), std::string::npos) << e.what();
    }
}

TEST_F(SdkCacheTest, UsedAccountsStartEmptyAndAreSavedAtOnce) {
    SdkCache cache("1001");
    // The first read of a missing list also stores it, so the settings hold [] from then on.
    EXPECT_TRUE(cache.UsedAccounts().empty());
    EXPECT_EQ(platform::PrefsStore::Default().GetString("UsedAccounts#1001"), "[]");

    // UsedAccounts hands out the cache's own list. A change to it stays in memory until
    // SaveUsedAccounts writes it.
    cache.UsedAccounts().push_back("a@example.com");
    cache.SaveUsedAccounts();
    SdkCache later("1001");
    // This read loads the list into `later`. It has to come before the other cache's write, or the
    // last check would simply see the new list.
    EXPECT_EQ(later.UsedAccounts(), std::vector<std::string>{"a@example.com"});

    // A list already read does not see another cache's later write.
    SdkCache other("1001");
    other.SetUsedAccounts({"b@example.com"});
    EXPECT_EQ(later.UsedAccounts(), std::vector<std::string>{"a@example.com"});
}

TEST_F(SdkCacheTest, PasswordLivesOnlyInTheSecureStore) {
    constexpr const char* kLegacy = "legacy-Pa55-7f3e";
    constexpr const char* kFresh = "fresh-Pa55-91c2";
    // What an older version left in the plain settings.
    platform::PrefsStore::Default().SetString("LastLoginSuccessPassword#1001", kLegacy);
    // Proves that the byte search can find a password in the plain settings; without this the
    // later checks for its absence would mean nothing.
    ASSERT_NE(PlainSettingsBytes().find(kLegacy), std::string::npos);

    SdkCache cache("1001");
    // The first read moves the old password: it returns the value, removes the plain key and
    // leaves no trace of the text in the file or its write-ahead log.
    EXPECT_EQ(cache.LastLoginSuccessPassword(), kLegacy);
    EXPECT_FALSE(platform::PrefsStore::Default().HasKey("LastLoginSuccessPassword#1001"));
    EXPECT_EQ(PlainSettingsBytes().find(kLegacy), std::string::npos);
    // The plain copy is gone by now, so this answer can only come from the secure store.
    EXPECT_EQ(cache.LastLoginSuccessPassword(), kLegacy);

    cache.SetLastLoginSuccessPassword(kFresh);
    EXPECT_EQ(cache.LastLoginSuccessPassword(), kFresh);
    EXPECT_EQ(PlainSettingsBytes().find(kFresh), std::string::npos);

    // Survives a restart.
    platform::PrefsStore::CloseDefault();
    platform::SecureStore::CloseDefault();
    EXPECT_EQ(SdkCache("1001").LastLoginSuccessPassword(), kFresh);
    // The secure store separates games by the same key suffix, so game 1002 finds nothing.
    EXPECT_EQ(SdkCache("1002").LastLoginSuccessPassword(), "");

    cache.SetLastLoginSuccessPassword("");
    EXPECT_EQ(cache.LastLoginSuccessPassword(), "");

    // The tag through the plain accessors reaches the same secure value.
    constexpr const char* kTagged = "tagged-Pa55-5b07";
    cache.SetString("LastLoginSuccessPassword", kTagged);
    EXPECT_EQ(cache.GetString("LastLoginSuccessPassword"), kTagged);
    EXPECT_EQ(cache.LastLoginSuccessPassword(), kTagged);
    EXPECT_EQ(PlainSettingsBytes().find(kTagged), std::string::npos);

    // A clear copy written beside a sealed value is dropped on read; the sealed value stands.
    platform::PrefsStore::Default().SetString("LastLoginSuccessPassword#1001", kLegacy);
    EXPECT_EQ(cache.LastLoginSuccessPassword(), kTagged);
    EXPECT_EQ(PlainSettingsBytes().find(kLegacy), std::string::npos);

    // Delete must reach the secure store as well, or the password would outlive it.
    cache.Delete("LastLoginSuccessPassword");
    EXPECT_EQ(cache.GetString("LastLoginSuccessPassword", "none"), "none");
    EXPECT_FALSE(platform::SecureStore::Default().HasKey("LastLoginSuccessPassword#1001"));
}

TEST_F(DataFileAgentTest, WritesAreRefusedOutsideTheirFolders) {
    auto& data = DataHelper::Instance();
    engine::LogCapture capture;

    const fs::path asset = root_ / "assets" / "conf.txt";
    data.WriteFile(asset.string(), "x");
    // Read literally, the path goes through a folder that does not exist. It has to be resolved
    // first, and then it lies directly under assets and is refused.
    data.WriteFile((root_ / "assets" / "sub" / ".." / "b.txt").string(), "x");
    EXPECT_FALSE(fs::exists(asset));
    EXPECT_FALSE(fs::exists(root_ / "assets" / "b.txt"));
    // Two refused writes, two error lines. A refusal is logged and not thrown, so the caller
    // learns of it only from the log.
    EXPECT_EQ(capture.Count(engine::LogType::Error), 2u);

    // Byte writes only under the persistent-data folder, by whole path components.
    data.WriteByte((root_ / "files" / "a.bin").string(), {1, 2});
    // persistent2 begins with the same letters as persistent, so a plain comparison of text
    // prefixes would let it through.
    data.WriteByte((root_ / "persistent2" / "a.bin").string(), {1, 2});
    EXPECT_FALSE(fs::exists(root_ / "files" / "a.bin"));
    EXPECT_FALSE(fs::exists(root_ / "persistent2" / "a.bin"));
    EXPECT_EQ(capture.Count(engine::LogType::Error), 4u);

    // The folders x and y do not exist yet, so the write has to create them. The error count stays
    // at 4.
    const fs::path kept = Persistent() / "x" / "y" / "a.bin";
    data.WriteByte(kept.string(), {1, 2, 3});
    EXPECT_EQ(data.ReadByte(kept.string()), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(capture.Count(engine::LogType::Error), 4u);
}

TEST_F(DataFileAgentTest, FilesAndPackagedAssets) {
    auto& data = DataHelper::Instance();
    const fs::path file = root_ / "files" / "one" / "two" / "t.txt";
    data.WriteFile(file.string(), "hello");
    EXPECT_TRUE(data.Exists(file.string()));
    EXPECT_EQ(data.ReadFile(file.string()), "hello");
    data.WriteObject(Profile{"cy", 1, "n"}, file.string());
    EXPECT_EQ(data.ReadObject<Profile>(file.string()).note, "n");
    data.DeleteFile(file.string());
    // Deleting a file that is already gone must do nothing and not throw.
    data.DeleteFile(file.string());
    EXPECT_FALSE(data.Exists(file.string()));
    // A missing ordinary file throws, while a missing packaged asset further down gives an empty
    // string. Callers have to handle the two differently.
    EXPECT_THROW(data.ReadFile(file.string()), fs::filesystem_error);

    std::ofstream(root_ / "assets" / "packaged.json") << R"({"name":"pk","level":9})";
    EXPECT_EQ(data.ReadObject<Profile>((root_ / "assets" / "packaged.json").string()).level, 9);
    EXPECT_EQ(data.ReadFile((root_ / "assets" / "missing.json").string()), "");
}

TEST_F(DataFileAgentTest, KillDuringWriteLeavesAWholeFile) {
    const fs::path file = root_ / "files" / "state.json";
    // One MiB each, so a rewrite takes long enough for the kill to land inside it. The two
    // contents share no letter, so a cut or mixed file equals neither.
    const std::string a(1 << 20, 'a'), b(1 << 20, 'b');
    for (int round = 0; round < 6; ++round) {
        // The child reports through this pipe that the file exists, so the kill cannot come before
        // the first whole write.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(30);
            // The child uses an agent of its own and leaves the shared DataHelper alone.
            ConcreteDataFileAgent agent;
            agent.WriteFile(file.string(), a);
            ::write(ready[1], "r", 1);
            // Rewrites b, a, b and so on without end. The child must not leave this block, or it
            // would carry on with the parent's test run.
            for (int i = 0;; ++i) agent.WriteFile(file.string(), i % 2 ? a : b);
        }
        ::close(ready[1]);
        char byte = 0;
        // Waits for the first complete write. The parent has closed its own write end, so if the
        // child dies early this returns 0 and the test fails instead of hanging.
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        ::kill(child, SIGKILL);  // in the middle of one of the rewrites
        int status = 0;
        // Reaping the child makes sure that it has ended and can no longer change the file while
        // the parent reads it.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const std::string left = DataHelper::Instance().ReadFile(file.string());
        EXPECT_TRUE(left == a || left == b) << "round " << round << ": " << left.size() << " bytes";
    }
}

TEST_F(DataFileAgentTest, SettingsAndAgentsSetOnce) {
    auto& data = DataHelper::Instance();
    data.SetInt("n", 4);
    data.SetFloat("f", 2.5f);
    EXPECT_EQ(data.GetInt("n", 0), 4);
    EXPECT_EQ(data.GetFloat("f", 0), 2.5f);
    // The default comes back unchanged for a missing key, negative numbers included.
    EXPECT_EQ(data.GetInt("none", -3), -3);

    // Passing false asks for a first setup only. As agents are already set, the null ones are
    // refused with a log line, and the value saved before stays readable.
    data.Init(nullptr, nullptr, false);
    EXPECT_NE(log_->GetAllLog()->at(0).find("请勿重复设置数据代理"), std::string::npos);
    EXPECT_EQ(data.GetInt("n", 0), 4);

    data.DeleteData();
    EXPECT_FALSE(data.HasKey("n"));
}

TEST_F(DataFileAgentTest, InternalPersistentPathAsksTheActivity) {
    platform::MainThreadDispatcher::Instance().SetMainThread();
    auto& registry = android::JavaRegistry::Instance();
    // Fake Java classes stand in for the platform: the activity returns a File object, and the
    // path is what its toString gives.
    auto fileClass = registry.Define("java.io.File");
    fileClass->AddMethod("toString", [](android::FakeObject&, const android::JavaArgs&) {
        return android::JavaValue("/data/user/0/com.tandelle.app/files");
    });
    auto activityClass = registry.Define("android.app.Activity");
    // The lambda holds its own copy of fileClass, so the class stays usable whenever getFilesDir
    // is called.
    activityClass->AddMethod("getFilesDir", [fileClass](android::FakeObject&, const android::JavaArgs&) {
        return android::JavaValue(fileClass->NewInstance());
    });
    android::SetCurrentActivity(activityClass->NewInstance());
    EXPECT_EQ(DataHelper::Instance().InternalPersistentPath(), "/data/user/0/com.tandelle.app/files");

    // Without an activity the persistent-data folder answers, after an error line.
    android::SetCurrentActivity(nullptr);
    engine::LogCapture capture;
    EXPECT_EQ(DataHelper::Instance().InternalPersistentPath(), Application::persistentDataPath());
    EXPECT_EQ(capture.Count(engine::LogType::Error), 1u);
    // The registry is shared by the process. The checks above are EXPECTs, which do not leave the
    // test when they fail, so the reset is still reached.
    registry.Reset();
}

TEST(DefaultJsonExtension, FallsBackToTheDefaultAndLogs) {
    engine::LogCapture capture;
    // Text that cannot be read gives the caller's default and one exception line in the log; the
    // caller sees no throw.
    EXPECT_EQ(DefaultJsonExtension::ToJsonOrDefault<std::vector<int>>("not json", {9}), std::vector<int>{9});
    EXPECT_EQ(capture.Count(engine::LogType::Exception), 1u);
    // With readable text the default plays no part, so the result is 1, 2 and not a mix with 9.
    EXPECT_EQ(DefaultJsonExtension::ToJsonOrDefault<std::vector<int>>("[1,2]", {9}), (std::vector<int>{1, 2}));
}

}  // namespace
