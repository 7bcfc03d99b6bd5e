/*
 * Tests small shared helpers: a singleton base, a log front that hands entries to an installed
 * agent, a JSON front with a replaceable implementation, and functions on times and time spans.
 * The log and JSON fronts are process-wide, so the log fixture resets the agent and the print
 * switch around its tests, and tests install what they need first. The time fixture likewise
 * changes the time zone of the whole process and undoes it afterwards. ConcreteLog keeps its
 * entries in memory, which lets a test read back what went through LogHelper.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>
#include <latch>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "engine/Debug.h"
#include "json/JsonError.h"
#include "services/core/Libs/DefaultJson.h"
#include "services/core/Libs/JsonHelper.h"
#include "services/core/Libs/Logger/ConcreteLog.h"
#include "services/core/Libs/Logger/LogHelper.h"
#include "services/core/Libs/Singleton.h"
#include "services/core/Libs/TimeUtil.h"

namespace {

using namespace Tandelle::Services::Core::Libs;
using namespace std::chrono;

std::atomic<int> g_made{0};

// The constructor is private and the base is a friend, so the base can make the instance and
// g_made counts how often it does.
class Counted : public Singleton<Counted> {
    friend class Singleton<Counted>;
    Counted() { ++g_made; }
};

TEST(Singleton, MadeOnceUnderConcurrentFirstAccess) {
    constexpr int kThreads = 16;
    // Holds the threads back until all 16 have arrived, so that their first calls to Instance()
    // can overlap. The count has to equal the number of threads: with a higher one the wait would
    // never end.
    std::latch start(kThreads);
    std::vector<Counted*> seen(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            // Each thread writes its own slot, and the slots are read after join, so the vector
            // needs no lock.
            seen[i] = &Counted::Instance();
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(g_made.load(), 1);
    for (auto* p : seen) EXPECT_EQ(p, seen[0]);
}

class LogHelperTest : public ::testing::Test {
protected:
    void SetUp() override { LogHelper::IsShowLog = false; }
    void TearDown() override {
        LogHelper::IsShowLog = false;
        LogHelper::Instance().Init(nullptr, true);
    }
    // Forces a fresh agent in and returns it, so that a test can look at the stored entries
    // directly.
    std::shared_ptr<ConcreteLog> Install() {
        auto log = std::make_shared<ConcreteLog>();
        LogHelper::Instance().Init(log, true);
        return log;
    }
};

// Without an agent GetAllLog gives nullopt, but FindLog leaves an empty list in result. With an
// agent it is the other way round: a failed search leaves nullopt, and a cleared log reads as an
// empty list.
TEST_F(LogHelperTest, WithoutAnAgentEverythingIsDropped) {
    auto& helper = LogHelper::Instance();
    helper.Init(nullptr, true);
    helper.Log("dropped");
    EXPECT_EQ(helper.GetAllLog(), std::nullopt);
    LogLines result;
    EXPECT_FALSE(helper.FindLog("dropped", result));
    EXPECT_EQ(result, std::vector<std::string>{});
}

TEST_F(LogHelperTest, KeepsEntriesWithLevelsAndTagsInOrder) {
    auto log = Install();
    auto& helper = LogHelper::Instance();
    helper.Log("first");
    // The type of the second argument picks the tag: a number goes to Tag2, a string to Tag1. The
    // tag not given stays at -1 or an empty string.
    helper.LogError("x", 5);
    helper.Log("y", "net");
    helper.LogWarning(std::runtime_error("boom"));

    EXPECT_EQ(helper.GetAllLog(), (std::vector<std::string>{"first", "x", "y", "std.runtime_error: boom"}));
    const auto entries = log->Entries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[1].logType, LogType::Error);
    EXPECT_EQ(entries[1].Tag1, "");
    EXPECT_EQ(entries[1].Tag2, 5);
    EXPECT_EQ(entries[2].logType, LogType::Log);
    EXPECT_EQ(entries[2].Tag1, "net");
    EXPECT_EQ(entries[2].Tag2, -1);
    EXPECT_EQ(entries[3].logType, LogType::Warning);

    LogLines result;
    EXPECT_TRUE(helper.FindTagLog("net", result));
    EXPECT_EQ(result, std::vector<std::string>{"y"});
    EXPECT_TRUE(helper.FindTagLog(5, result));
    EXPECT_EQ(result, std::vector<std::string>{"x"});
    EXPECT_FALSE(helper.FindLog("nothing", result));
    EXPECT_EQ(result, std::nullopt);

    helper.ClearLog();
    EXPECT_EQ(helper.GetAllLog(), std::vector<std::string>{});
}

TEST_F(LogHelperTest, FindLogIsCaseSensitive) {
    Install();
    auto& helper = LogHelper::Instance();
    helper.Log("an err happened");
    LogLines result;
    EXPECT_FALSE(helper.FindLog("Err", result));
    EXPECT_TRUE(helper.FindLog("err", result));
}

// The refused Init is itself logged through the first agent, ahead of "after". That agent
// therefore holds two entries and the second holds none.
TEST_F(LogHelperTest, SecondInitWithoutForceKeepsTheFirstAgent) {
    auto first = Install();
    auto second = std::make_shared<ConcreteLog>();
    LogHelper::Instance().Init(second, false);
    LogHelper::Instance().Log("after");
    ASSERT_EQ(first->GetAllLog()->size(), 2u);
    EXPECT_NE(first->GetAllLog()->at(0).find("请勿重复设置log代理"), std::string::npos);
    EXPECT_EQ(first->Entries()[0].logType, LogType::Error);
    EXPECT_EQ(second->GetAllLog(), std::vector<std::string>{});
}

// IsShowLog governs printing to the engine's log, not storing: the tests above read back stored
// entries while it is off.
TEST_F(LogHelperTest, PrintsOnlyWhileShown) {
    Install();
    engine::LogCapture capture;
    LogHelper::Instance().LogWarning("quiet");
    EXPECT_EQ(capture.Size(), 0u);
    LogHelper::IsShowLog = true;
    LogHelper::Instance().LogWarning("loud");
    LogHelper::Instance().LogError("bad", "net");
    EXPECT_EQ(capture.Messages(engine::LogType::Warning), std::vector<std::string>{"loud"});
    EXPECT_EQ(capture.Messages(engine::LogType::Error), std::vector<std::string>{"bad"});
}

TEST_F(LogHelperTest, ReadLogAppendsStoredEntries) {
    auto log = Install();
    JsonHelper::Instance().Inject(std::make_shared<DefaultJson>());
    // Taken before the read as a lower bound, because an entry without UnixTick gets the current
    // time.
    const auto before = TimeUtil::Unix(TimeUtil::Now());
    log->ReadLog(R"([{"logType":2,"Tag1":"a","Tag2":3,"data":"old","UnixTick":100},{"data":"no tick"}])");
    const auto entries = log->Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].logType, LogType::Error);
    EXPECT_EQ(entries[0].Tag1, "a");
    EXPECT_EQ(entries[0].Tag2, 3);
    EXPECT_EQ(entries[0].UnixTick, 100);
    EXPECT_EQ(entries[1].Tag2, -1);
    EXPECT_GE(entries[1].UnixTick, before);

    // A JSON null is accepted and adds nothing, while an object in place of the array, or a text
    // that breaks off, throws.
    log->ReadLog("null");
    EXPECT_EQ(log->Entries().size(), 2u);
    EXPECT_THROW(log->ReadLog(R"({"data":"x"})"), platform::JsonError);
    EXPECT_THROW(log->ReadLog("[{"), platform::JsonError);
}

TEST_F(LogHelperTest, JsonHelperWithoutImplementationLogsAndGivesEmptyValues) {
    auto log = Install();
    JsonHelper::Instance().Inject(nullptr);
    EXPECT_EQ(JsonHelper::Instance().ToJson(std::vector<int>{1}, true), "");
    EXPECT_EQ(JsonHelper::Instance().ParseJson<std::vector<int>>("[1]"), std::vector<int>{});
    EXPECT_EQ(log->GetAllLog(),
              (std::vector<std::string>{"ToJson fail, IJson is null", "ParseJson fail, IJson is null"}));
    // Also leaves an implementation in place for tests that run later, since the helper is shared.
    JsonHelper::Instance().Inject(std::make_shared<DefaultJson>());
    EXPECT_EQ(JsonHelper::Instance().ToJson(std::vector<int>{1}, false), "[1]");
    EXPECT_EQ(JsonHelper::Instance().ParseJson<std::optional<std::vector<int>>>("null"), std::nullopt);
}

// Times are local wall-clock times; the zone is pinned per test.
class TimeUtilTest : public ::testing::Test {
protected:
    void Zone(const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    }
    void TearDown() override {
        unsetenv("TZ");
        tzset();
    }
    // Builds a wall-clock time without any zone conversion, so the expected values do not change
    // with TZ.
    static DateTime At(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0) {
        return DateTime(local_days(year(y) / month(mo) / day(d))) + hours(h) + minutes(mi) + seconds(s);
    }
};

TEST_F(TimeUtilTest, UnixSecondsUseTheZonesOffsetAtTheEpoch) {
    Zone("Asia/Shanghai");
    EXPECT_EQ(TimeUtil::Unix(At(1970, 1, 1, 8)), 0);
    // Seconds are the wall-clock distance from the local epoch. Shanghai's epoch reads 08:00, so
    // 20:00 is 12 hours into the UTC day: 1705276800 + 43200 = 1705320000.
    EXPECT_EQ(TimeUtil::Unix(At(2024, 1, 15, 20)), 1705320000);
    EXPECT_EQ(TimeUtil::ToDateTime(1705320000), At(2024, 1, 15, 20));
    // Whole seconds, truncated toward zero.
    EXPECT_EQ(TimeUtil::Unix(At(1970, 1, 1, 8) + milliseconds(1999)), 1);
    EXPECT_EQ(TimeUtil::Unix(At(1970, 1, 1, 8) - milliseconds(1999)), -1);

    // London kept +1 all through 1970, so its epoch reads 01:00 and winter times shift by an hour.
    Zone("Europe/London");
    EXPECT_EQ(TimeUtil::LocalEpoch(), At(1970, 1, 1, 1));
    EXPECT_EQ(TimeUtil::Unix(At(2024, 1, 15, 12)), 1705320000 - 3600);
    EXPECT_EQ(TimeUtil::ToDateTime(0), At(1970, 1, 1, 1));
}

TEST_F(TimeUtilTest, DayNumbersAndDayEdges) {
    Zone("UTC");
    // Part days are cut toward zero: 1.5 gives 1, -0.5 gives 0 and -1.5 gives -1. Day 0 therefore
    // covers the day before 2000-01-01 as well.
    EXPECT_EQ(TimeUtil::Subtract2000_01_01Day(At(2000, 1, 2, 12)), 1);
    EXPECT_EQ(TimeUtil::Subtract2000_01_01Day(At(1999, 12, 31, 12)), 0);
    EXPECT_EQ(TimeUtil::Subtract2000_01_01Day(At(1999, 12, 30, 12)), -1);
    EXPECT_EQ(TimeUtil::Subtract2000_01_01Day(std::int64_t{946684800 + 86400 * 3 + 5}), 3);
    EXPECT_EQ(TimeUtil::Add2000_01_01Day(31), At(2000, 2, 1));

    EXPECT_EQ(TimeUtil::StartOfDay(At(2023, 6, 5, 17, 3, 9)), At(2023, 6, 5));
    EXPECT_EQ(TimeUtil::EndOfDay(At(2023, 6, 5, 17, 3, 9)), At(2023, 6, 6) - Ticks(1));
    // Times before 1970 are negative counts, so the day has to be found by rounding down. Cutting
    // toward zero would land on 1970-01-01, a day late.
    EXPECT_EQ(TimeUtil::EndOfDay(At(1969, 12, 31, 23)), At(1970, 1, 1) - Ticks(1));

    // Night includes 22:00 and ends just before 08:00.
    EXPECT_TRUE(TimeUtil::AtNight(At(2023, 6, 5, 22)));
    EXPECT_TRUE(TimeUtil::AtNight(At(2023, 6, 5, 7, 59)));
    EXPECT_FALSE(TimeUtil::AtNight(At(2023, 6, 5, 8)));
    EXPECT_FALSE(TimeUtil::AtNight(At(2023, 6, 5, 21, 59)));
}

// Dates are limited to the years 1 to 9999, and spans to a 64-bit count of 100 ns ticks. The
// largest count of whole seconds is max64 / 10'000'000 = 922337203685, which holds 10675199 whole
// days.
TEST_F(TimeUtilTest, InputsOutsideTheDateAndTickRangeThrow) {
    Zone("UTC");
    constexpr auto max64 = std::numeric_limits<std::int64_t>::max();
    constexpr auto min64 = std::numeric_limits<std::int64_t>::min();
    // The edges themselves still work.
    EXPECT_EQ(TimeUtil::ToDateTime(std::int64_t{253402300799}), At(9999, 12, 31, 23, 59, 59));
    EXPECT_EQ(TimeUtil::Add2000_01_01Day(-730119), At(1, 1, 1));
    EXPECT_EQ(TimeUtil::GetTimeMaxUnitFromDay2MinuteStr(max64 / 10'000'000), "10675199日");
    EXPECT_EQ(TimeUtil::ToReadableString(TimeSpan::max()), "10675199天2小时48分钟");

    // The calls are wrapped in functions so that they run inside EXPECT_THROW below, where the
    // name tells which one failed.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"ToDateTime past 9999", [] { TimeUtil::ToDateTime(std::int64_t{253402300800}); }},
        {"ToDateTime max", [&] { TimeUtil::ToDateTime(max64); }},
        {"ToDateTime min", [&] { TimeUtil::ToDateTime(min64); }},
        {"Add2000_01_01Day before year 1", [] { TimeUtil::Add2000_01_01Day(-730120); }},
        {"Add2000_01_01Day int max", [] { TimeUtil::Add2000_01_01Day(std::numeric_limits<int>::max()); }},
        {"Subtract2000_01_01Day date", [] { TimeUtil::Subtract2000_01_01Day(DateTime::max()); }},
        {"Subtract2000_01_01Day seconds", [&] { TimeUtil::Subtract2000_01_01Day(min64); }},
        {"Unix", [] { TimeUtil::Unix(DateTime::min()); }},
        {"StartOfDay", [] { TimeUtil::StartOfDay(DateTime::min()); }},
        {"EndOfDay", [] { TimeUtil::EndOfDay(DateTime::max()); }},
        {"AtNight", [] { TimeUtil::AtNight(DateTime::max()); }},
        {"GetTimeMaxUnitFromDay2MinuteStr", [&] { TimeUtil::GetTimeMaxUnitFromDay2MinuteStr(max64); }},
        {"ToReadableString", [] { TimeUtil::ToReadableString(TimeSpan::min()); }},
    };
    for (const auto& [name, call] : cases) EXPECT_THROW(call(), std::out_of_range) << name;
}

TEST(TimeUtil, LargestUnitsAndReadableTexts) {
    struct UnitCase {
        int seconds;
        TimeUnit unit;
        int n;
        const char* text;
    };
    // The largest unit is cut down, not rounded: 125 s is 2 minutes and 90061 s is 1 day. Below a
    // minute, 59 s is raised to 1 minute, while zero and negative input give Invalid with 0.
    const UnitCase units[] = {
        {90061, TimeUnit::Day, 1, "1日"},       {3600, TimeUnit::Hour, 1, "1小时"},
        {59, TimeUnit::Minute, 1, "1分钟"},     {125, TimeUnit::Minute, 2, "2分钟"},
        {0, TimeUnit::Invalid, 0, "0分钟"},     {-5, TimeUnit::Invalid, 0, "0分钟"},
    };
    for (const auto& c : units) {
        EXPECT_EQ(TimeUtil::GetTimeMaxUnitFromDay2Minute(c.seconds), std::make_pair(c.unit, c.n)) << c.seconds;
        EXPECT_EQ(TimeUtil::GetTimeMaxUnitFromDay2MinuteStr(c.seconds), c.text) << c.seconds;
    }
    EXPECT_EQ(TimeUtil::GetUnitStr({TimeUnit::Second, 3}), "3秒");

    struct TextCase {
        TimeSpan span;
        const char* text;
    };
    // Seconds show when there is no larger unit; otherwise they round into the minutes, with
    // exactly 30 dropped: 90 s is 1 minute, 91 s is 2. Zero parts are left out, and in a negative
    // span each part carries its own sign.
    const TextCase texts[] = {
        {days(1) + hours(2) + minutes(3) + seconds(40), "1天2小时4分钟"},
        {seconds(45), "45秒"},
        {seconds(90), "1分钟"},
        {seconds(91), "2分钟"},
        {hours(3), "3小时"},
        {TimeSpan::zero(), "0秒"},
        {-(hours(2) + minutes(5)), "-2小时-5分钟"},
    };
    for (const auto& c : texts) EXPECT_EQ(TimeUtil::ToReadableString(c.span), c.text);

    // Years are days / 365.25, rounded to the nearest whole number: 10958 / 365.25 is about 30.001
    // and 182 / 365.25 about 0.498.
    EXPECT_EQ(TimeUtil::ToReadableAgeString(days(365 * 30 + 8)), "30");
    EXPECT_EQ(TimeUtil::ToReadableAgeString(days(548)), "2");  // 1.5003 rounds up
    EXPECT_EQ(TimeUtil::ToReadableAgeString(days(182)), "0");
}

}  // namespace
