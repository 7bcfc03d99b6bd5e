/*
 * Checks that log switches decide what prints, that secrets are masked, and that the log cache
 * writes its file correctly. The cache tests log through engine::Debug, move the virtual clock
 * forward to make the writer pass, then read "mt" back and compare it with the expected Base64. An
 * executor that runs work inline keeps all of this on the test's thread, so no real waiting is
 * needed. Start moves an earlier "mt" to "mt_last", and Stop has to come before the cache goes out
 * of scope in the tests that started a writer.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "CoreKitTestSupport.h"
#include "LogSecretSpellings.h"
#include "corekit/Utils/CommonUtils/LogCache.h"
#include "corekit/Utils/CommonUtils/LogRedaction.h"
#include "corekit/Utils/CommonUtils/LogUtils.h"
#include "crypto/Base64.h"
#include "engine/Debug.h"
#include "task/Executor.h"
#include "task/VirtualClock.h"

using namespace CoreKit::Util;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Runs each pass on the thread that schedules it, so passes happen exactly at clock advances.
struct InlineExecutor : platform::Executor {
    // The work has finished when Post returns, so a pass that falls due inside Advance has already
    // written its file when Advance comes back.
    void Post(std::function<void()> work) override { work(); }
};

void Advance(std::chrono::milliseconds by) { platform::VirtualClock::Instance().Advance(by); }

std::string B64(const std::string& text) { return platform::Base64::Encode(std::string_view(text)); }

class LogCacheTest : public ::testing::Test {
protected:
    // Each test gets a folder named after itself, emptied first, so files left by an earlier run
    // cannot be taken for the last session's log.
    void SetUp() override {
        dir = corekit_test::TestFolders().root + "/logcache/" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
        mt = dir + "/mt";
        last = dir + "/mt_last";
    }

    InlineExecutor inlineExecutor;
    std::string dir, mt, last;
};

// A module name without a switch prints, while a registered one follows its switch. The exact list
// at the end also proves that the hidden lines left nothing behind.
TEST(LogUtilsTest, ModuleSwitchesDecideWhatPrints) {
    engine::LogCapture log;
    LogUtils::ShowLog("StageIAP", "hidden");
    LogUtils::ShowLog("NeverRegistered", "shown");
    // The form without a module name depends on the general switch, which is off here, so this
    // text must be absent from the list below.
    LogUtils::ShowLog("only the general switch would print this");
    LogUtils::SetLogEnbale("StageIAP", true);
    LogUtils::ShowLog("StageIAP", "now shown");
    LogUtils::SetLogEnbale("StageIAP", false);
    // Setting a switch for a name not seen before creates it, so "Quiet" is hidden although
    // unknown names print by default.
    LogUtils::SetLogEnbale("Quiet", false);
    LogUtils::ShowLog("Quiet", "hidden");

    EXPECT_EQ(log.Messages(engine::LogType::Log), (std::vector<std::string>{"[MT] NeverRegistered shown", "[MT] StageIAP now shown"}));
}

TEST(LogUtilsTest, SecondStartReportsTheRunningCache) {
    corekit_test::ApplyFolders();
    engine::LogCapture log;
    LogUtils::StartLogCache(1000, LogCache::kDefaultMaxLogSize);
    LogUtils::StartLogCache(2000, LogCache::kDefaultMaxLogSize);
    // The count covers both starts: the first is silent and the second adds the one message.
    EXPECT_EQ(log.Count(engine::LogType::Log), 1u);
    EXPECT_TRUE(log.Contains("[MT] LogCache Has Enabled"));
    LogUtils::ClearLogCache();  // on the shared pool: returns once the writer has ended
    EXPECT_FALSE(fs::exists(corekit_test::TestFolders().persistent + "/mt"));
}

TEST(LogRedactionTest, MasksSecretValuesInEverySpelling) {
    for (const auto& c : corekit_test::kSecretSpellings) EXPECT_EQ(LogRedaction::Redact(c.line), c.masked) << c.line;
}

TEST_F(LogCacheTest, NoSpellingOfASecretReachesTheFile) {
    LogCache cache(dir, inlineExecutor);
    cache.Start(1000, LogCache::kDefaultMaxLogSize);
    std::string expected;
    for (const auto& c : corekit_test::kSecretSpellings) {
        engine::Debug::Log(std::string(c.line));
        expected += std::string(c.masked) + "\n\n";
    }
    // One interval passes after all the lines were logged, so they land in a single batch. That is
    // why the file can be decoded as one Base64 text below.
    Advance(1000ms);
    cache.Stop();
    const platform::Bytes bytes = platform::Base64::Decode(corekit_test::ReadAll(mt));  // one batch
    const std::string written(bytes.begin(), bytes.end());
    EXPECT_EQ(written, expected);
    EXPECT_EQ(written.find("s3cr3t"), std::string::npos);
}

// Each batch is encoded on its own and appended. "first\n\n" is 7 bytes, so its Base64 ends in
// padding, and the file is two encoded texts in a row rather than the encoding of the joined text.
TEST_F(LogCacheTest, BatchesAppendAsBase64AndSecretsAreMasked) {
    LogCache cache(dir, inlineExecutor);
    cache.Start(1000, LogCache::kDefaultMaxLogSize);  // first pass: nothing collected yet
    Advance(1000ms);
    EXPECT_FALSE(fs::exists(mt)) << "an empty batch touches nothing";

    engine::Debug::Log("first");
    Advance(1000ms);
    engine::Debug::LogWarning("login token=s3cret ok");
    Advance(1000ms);
    cache.Stop();

    EXPECT_EQ(corekit_test::ReadAll(mt), B64("first\n\n") + B64("login token=*** ok\n\n"));
    EXPECT_FALSE(cache.IsEnabled());
}

TEST_F(LogCacheTest, StartMovesTheLastFileAsideAndTakesNewSettingsWhileRunning) {
    corekit_test::WriteAll(mt, "old");
    corekit_test::WriteAll(last, "older");
    // Both files exist before Start, so the move has to replace "older" with "old" instead of
    // failing on the existing target.
    LogCache cache(dir, inlineExecutor);
    cache.Start(1000, LogCache::kDefaultMaxLogSize);
    EXPECT_EQ(corekit_test::ReadAll(last), "old");
    EXPECT_FALSE(fs::exists(mt));

    engine::LogCapture log;
    cache.Start(5000, LogCache::kDefaultMaxLogSize);
    EXPECT_TRUE(log.Contains("[MT] LogCache Has Enabled"));
    Advance(1000ms);  // the wait begun before still runs 1 s; the next one takes 5 s
    // The cache collects its own notice like any other log line, so it is the first thing written
    // to the new file.
    const std::string first = B64("[MT] LogCache Has Enabled\n\n");
    EXPECT_EQ(corekit_test::ReadAll(mt), first);
    engine::Debug::Log("x");
    // The 5 s wait began at the pass just made: after 4999 ms nothing has been added, and the last
    // millisecond triggers the write.
    Advance(4999ms);
    EXPECT_EQ(corekit_test::ReadAll(mt), first);
    Advance(1ms);
    EXPECT_EQ(corekit_test::ReadAll(mt), first + B64("x\n\n"));

    log.Clear();
    cache.Stop();
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "[MT] Waiting cancelled."));
}

TEST_F(LogCacheTest, ABatchReachingTheCapEndsTheCacheForGood) {
    engine::LogCapture log;
    LogCache cache(dir, inlineExecutor);
    // The cap of 100 is compared with the counted size, two for each unit: (58 + 2) * 2 = 120. The
    // batch goes over it and is dropped whole, so no file appears.
    cache.Start(1000, 100);
    engine::Debug::Log(std::string(58, 'a'));  // 60 units with its two line breaks: counted 120
    Advance(1000ms);
    EXPECT_TRUE(log.Contains(engine::LogType::Log, "[MT] Has Cache Limit.hasCacheCount:0log.Length:120MAX_LOG_SIZE:100"));
    EXPECT_FALSE(fs::exists(mt));
    cache.Stop();  // the writer has already ended

    // Starting again on the same object does not lift the cap; two full intervals pass below and
    // still nothing is written.
    cache.Start(1000, LogCache::kDefaultMaxLogSize);
    engine::Debug::Log("after the cap");
    Advance(2000ms);
    cache.Stop();
    EXPECT_FALSE(fs::exists(mt)) << "nothing is written once the cap was reached";
}

TEST_F(LogCacheTest, AFailedStartIsNotLeftStarted) {
    corekit_test::WriteAll(mt, "old");
    // A directory with something in it stands where the file should go, so moving "mt" there fails
    // and Start ends in one logged exception.
    fs::create_directories(last + "/blocker");  // mt_last cannot be replaced
    LogCache cache(dir, inlineExecutor);
    engine::LogCapture log;
    cache.Start(1000, LogCache::kDefaultMaxLogSize);
    EXPECT_EQ(log.Count(engine::LogType::Exception), 1u);
    EXPECT_FALSE(cache.IsEnabled());
    cache.Stop();  // returns at once

    fs::remove_all(last);
    // The failed attempt left "mt" in place, so once the blocker is gone the same object can start
    // and "old" still reaches "mt_last".
    cache.Start(1000, LogCache::kDefaultMaxLogSize);
    EXPECT_TRUE(cache.IsEnabled());
    EXPECT_EQ(corekit_test::ReadAll(last), "old");
    cache.Stop();
}

TEST_F(LogCacheTest, ClearDeletesBothFilesAndStopWithoutStartIsHarmless) {
    LogCache cache(dir, inlineExecutor);
    cache.Stop();
    corekit_test::WriteAll(mt, "a");
    corekit_test::WriteAll(last, "b");
    cache.Clear();
    EXPECT_FALSE(fs::exists(mt));
    EXPECT_FALSE(fs::exists(last));
}

}  // namespace
