/*
 * Drives the call throttle on a virtual clock and checks when calls pass, when a lock starts and
 * how long it lasts. Each test registers a configuration and keeps a pointer to it, so the
 * counters the throttle changes can be read directly. Time moves only through the clock helper,
 * and window restarts depend on explicit update calls, which one helper issues at physics steps.
 * Registrations outlive a test, so the fixture removes the tags afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "corekit/Sdk/Util/ThrottleUtils.h"
#include "engine/Engine.h"
#include "engine/Time.h"
#include "task/VirtualClock.h"

using namespace CoreKit::Util;

namespace {

// Moves the process clock forward until the throttle clock reads exactly `ms` (the float
// conversion of the engine's seconds makes some readings unreachable by plain addition).
void ClockTo(std::int32_t ms) {
    float f = static_cast<float>(ms / 1000.0);
    while (static_cast<std::int32_t>(f * 1000.0f) < ms) f = std::nextafter(f, 1e9f);
    while (static_cast<std::int32_t>(f * 1000.0f) > ms) f = std::nextafter(f, -1e9f);
    // The loops may step over the wanted value without hitting it, so this reports an unreachable
    // reading instead of testing at the wrong time.
    ASSERT_EQ(static_cast<std::int32_t>(f * 1000.0f), ms) << "no float reading for " << ms;
    const double elapsed = engine::Time::realtimeSinceStartup();
    const double step = static_cast<double>(f) - elapsed;
    // The clock cannot go back, so a test has to ask for times in rising order.
    ASSERT_GE(step, 0.0);
    platform::VirtualClock::Instance().Advance(std::chrono::nanoseconds(std::llround(step * 1e9)));
    ASSERT_EQ(ThrottleUtils::NowMs(), ms);
}

std::shared_ptr<ThrottleConfig> Register(const char* tag, int detect, int limit, int baseLock, int delta) {
    auto config = std::make_shared<ThrottleConfig>();
    config->Tag = tag;
    config->DetectTimes = detect;
    config->LimitCounts = limit;
    config->BaseLockTime = baseLock;
    config->DeltaTimes = delta;
    config->CurrentCounts = 0;
    ThrottleUtils::AddThrottleMethod(config);
    return config;
}

// One expected call: its time in ms, whether it passes, and the counter afterwards, which includes
// the refused call that started a lock.
struct Call {
    std::int32_t at;
    bool allowed;
    std::int32_t countAfter;
};

// Physics steps every 20 ms from the clock's current reading; a call at a step time runs after it.
void RunWithPhysics(const char* tag, const std::shared_ptr<ThrottleConfig>& config, const std::vector<Call>& calls) {
    std::int32_t now = ThrottleUtils::NowMs();
    for (const Call& call : calls) {
        while (now < call.at) {
            // Goes to the next multiple of 20 or to the call, whichever is first: from 10030 the
            // next stop is 10040.
            now = std::min(now + 20 - now % 20, call.at);
            ClockTo(now);
            if (now % 20 == 0) ThrottleUtils::Update();
        }
        EXPECT_EQ(ThrottleUtils::CanExecute(tag), call.allowed) << "at " << call.at;
        EXPECT_EQ(config->CurrentCounts, call.countAfter) << "at " << call.at;
    }
}

class ThrottleTest : public ::testing::Test {
protected:
    void TearDown() override {
        // A test that registers another tag must add it here, or its configuration stays for later
        // tests.
        for (const char* tag : {"Pay", "LoadAd", "T"}) ThrottleUtils::RemoveThrottleMethod(tag);
    }
    engine::EngineResetScope engine;  // the throttle clock starts at 0
};

}  // namespace

// The fourth call at 10300 exceeds the limit of 3 and locks for 3000 + 1 * 3000 = 6000 ms, so
// 16300 is the first time that passes again. The refusal at 12000 leaves the counter at 4. The
// second lock, at 16600, lasts 3000 + 2 * 3000 = 9000 ms and is over by 30000.
TEST_F(ThrottleTest, PayWorkedExample) {
    auto pay = Register("Pay", 1000, 3, 3000, 3000);
    RunWithPhysics("Pay", pay,
                   {{10000, true, 1}, {10100, true, 2}, {10200, true, 3}, {10300, false, 4}, {12000, false, 4},
                    {16300, true, 1}, {16400, true, 2}, {16500, true, 3}, {16600, false, 4}});
    EXPECT_EQ(pay->LockTimes, 9000);
    EXPECT_EQ(pay->LastLockedTime, 16600);
    RunWithPhysics("Pay", pay, {{30000, true, 1}});
    EXPECT_FALSE(pay->IsLocked);
}

TEST_F(ThrottleTest, LoadAdWorkedExample) {
    auto ad = Register("LoadAd", 1000, 1, 100, 0);
    // The lock from 10040 ends at 10140, and the count starts over there although the 1000 ms
    // window opened at 10000 has not run out.
    RunWithPhysics("LoadAd", ad, {{10000, true, 1}, {10040, false, 2}, {10100, false, 2}, {10140, true, 1}, {10160, false, 2}});
    EXPECT_EQ(ad->HasLockedCounts, 2);
    EXPECT_EQ(ad->LockTimes, 100);
}

TEST_F(ThrottleTest, UnregisteredTagsAlwaysPass) {
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(ThrottleUtils::CanExecute("T"));
}

TEST_F(ThrottleTest, LocksGrowUntilACompleteRefresh) {
    auto pay = Register("Pay", 1000, 3, 3000, 3000);
    std::int32_t now = 1000;
    std::vector<std::int32_t> locks;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 4; ++i) {
            ClockTo(now += 10);
            ThrottleUtils::CanExecute("Pay");
        }
        locks.push_back(pay->LockTimes);
        // Skips the whole lock, so the next round's first call comes 10 ms after its end. No
        // update runs here: the call itself ends the lock.
        now += pay->LockTimes;
    }
    EXPECT_EQ(locks, (std::vector<std::int32_t>{6000, 9000, 12000}));

    // A complete refresh also forgets how many locks there were, so the next one is 6000 ms again
    // and not 15000.
    ThrottleUtils::ReFreshThrottleMethod("Pay", ReFreshThrottleType::Complete);
    EXPECT_EQ(pay->HasLockedCounts, 0);
    EXPECT_FALSE(pay->IsLocked);
    for (int i = 0; i < 4; ++i) {
        ClockTo(now += 10);
        ThrottleUtils::CanExecute("Pay");
    }
    EXPECT_EQ(pay->LockTimes, 6000);
}

TEST_F(ThrottleTest, WindowDoesNotRestartWhileLocked) {
    auto t = Register("T", 100, 1, 1000, 0);
    ClockTo(1000);
    EXPECT_TRUE(ThrottleUtils::CanExecute("T"));
    // The second call exceeds the limit of 1 and locks until 2050, which puts 1500 inside the lock
    // and 2100 after it.
    ClockTo(1050);
    EXPECT_FALSE(ThrottleUtils::CanExecute("T"));
    ClockTo(1500);  // long past the 100 ms window, but inside the lock
    ThrottleUtils::Update();
    EXPECT_EQ(t->CurrentCounts, 2);
    EXPECT_EQ(t->CurrentLifeStartTime, 1000);
    ClockTo(2100);  // lock over: the window restarts, the lock flag waits for the next call
    ThrottleUtils::Update();
    EXPECT_EQ(t->CurrentCounts, 0);
    EXPECT_TRUE(t->IsLocked);
    EXPECT_TRUE(ThrottleUtils::CanExecute("T"));
}

TEST_F(ThrottleTest, ReRegistrationDropsCountsAndLocks) {
    Register("T", 1000, 1, 5000, 0);
    ClockTo(100);
    ThrottleUtils::CanExecute("T");
    EXPECT_FALSE(ThrottleUtils::CanExecute("T"));
    // The clock still reads 100, well inside the 5000 ms lock, so the pass below comes from the
    // fresh registration and not from elapsed time.
    Register("T", 1000, 1, 5000, 0);
    EXPECT_TRUE(ThrottleUtils::CanExecute("T"));
    ThrottleUtils::RemoveThrottleMethod("T");
    EXPECT_TRUE(ThrottleUtils::CanExecute("T"));
    // With the limit of 1 still registered, this second call would be refused.
    EXPECT_TRUE(ThrottleUtils::CanExecute("T"));
}

// A window whose start time is 0 is not restarted by an update, even at 5000 with a 100 ms window,
// so the count of 1 stays. Tests that need restarts move the clock off 0 before their first call.
TEST_F(ThrottleTest, FirstCallAtClockZeroNeverRestartsTheWindow) {
    auto t = Register("T", 100, 5, 1000, 0);
    ASSERT_EQ(ThrottleUtils::NowMs(), 0);
    EXPECT_TRUE(ThrottleUtils::CanExecute("T"));
    ClockTo(5000);
    ThrottleUtils::Update();
    EXPECT_EQ(t->CurrentCounts, 1);
    EXPECT_EQ(t->CurrentLifeStartTime, 0);
}
