/*
 * Checks the countdown timers and the repeat filter against a game clock that the tests move by
 * hand. A timer keeps the time of its last flush and derives the rest from the distance to now, so
 * each test sets a clock value and compares the results. The engine is reset before and after each
 * test, because clock and time scale are global and would leak into the next one.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/Engine.h"
#include "engine/Time.h"
#include "kelm/Countdown.h"
#include "kelm/RepeatCheck.h"

namespace Kelm {
namespace {

class TimersTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Reset();
        // The largest single jump is At(1000); a lower cap would cut that tick short.
        engine::Time::SetMaximumDeltaTime(1000);
    }
    void TearDown() override { engine::Engine::Reset(); }

    // Moves the game clock to `seconds` (time scale 1).
    static void At(float seconds) {
        // The clock cannot go back: for an earlier time no tick runs and the assertion fails,
        // which leaves At but not the calling test.
        const float step = seconds - engine::Time::time();
        if (step > 0) engine::Engine::Tick(step);
        ASSERT_FLOAT_EQ(engine::Time::time(), seconds);
    }
};

TEST_F(TimersTest, NewCountdownIsOverAtOnce) {
    Countdown timer(5);
    // A new timer starts two intervals before zero, 0 - 2 x 5. With 10 s elapsed, timeLeft stops
    // at 0 and timeRatio at 1, while timeLeftRatio is not clamped and gives (5 - 10) / 5 = -1.
    EXPECT_FLOAT_EQ(timer.lastFlushTime(), -10);
    EXPECT_TRUE(timer.isCountdownOver());
    EXPECT_FLOAT_EQ(timer.timeLeft(), 0);
    EXPECT_FLOAT_EQ(timer.overTime(), 5);
    EXPECT_FLOAT_EQ(timer.timeLeftRatio(), -1);
    EXPECT_FLOAT_EQ(timer.timeRatio(), 1);
}

TEST_F(TimersTest, CountdownWithAStartTime) {
    Countdown timer(5, 3);
    At(4);
    EXPECT_FALSE(timer.isCountdownOver());
    EXPECT_FLOAT_EQ(timer.time(), 1);
    EXPECT_FLOAT_EQ(timer.timeLeft(), 4);
    EXPECT_FLOAT_EQ(timer.overTime(), 0);
    EXPECT_NEAR(timer.timeLeftRatio(), 0.8f, 1e-6);
    EXPECT_NEAR(timer.timeRatio(), 0.2f, 1e-6);
    EXPECT_FALSE(timer.IfCountdownOverThenFlush());
    At(8);
    // 8 - 3 is exactly the interval, and that already counts as over.
    EXPECT_TRUE(timer.IfCountdownOverThenFlush());
    EXPECT_FLOAT_EQ(timer.lastFlushTime(), 8);
}

TEST_F(TimersTest, ZeroIntervalIsAlwaysOver) {
    Countdown timer(0, 0);
    At(1);
    EXPECT_TRUE(timer.IfCountdownOverThenFlush());
    EXPECT_TRUE(timer.IfCountdownOverThenFlush());
    // The ratios have fixed values for a zero interval, where a division would have no result.
    EXPECT_FLOAT_EQ(timer.timeLeftRatio(), 1);
    EXPECT_FLOAT_EQ(timer.timeRatio(), 0);
}

TEST_F(TimersTest, IntervalModeCatchesUpBeatByBeat) {
    Countdown timer(1, 0);
    At(3.5f);
    // Each success moves the start by one interval and not to now, so three beats are owed at 3.5
    // s. The fourth call finds only 0.5 s elapsed.
    for (float start : {1.0f, 2.0f, 3.0f}) {
        EXPECT_TRUE(timer.IfCountdownOverThenFlushWithIntervalMode());
        EXPECT_FLOAT_EQ(timer.lastFlushTime(), start);
    }
    EXPECT_FALSE(timer.IfCountdownOverThenFlushWithIntervalMode());
    EXPECT_FLOAT_EQ(timer.lastFlushTime(), 3);
}

TEST_F(TimersTest, IntervalModeOnAFreshTimerRestartsFromNow) {
    Countdown timer(1);
    At(7.3f);
    EXPECT_TRUE(timer.IfCountdownOverThenFlushWithIntervalMode());
    // Stepping on from the initial -2 would pay out a beat for every second since then, so the
    // start is set to now.
    EXPECT_FLOAT_EQ(timer.lastFlushTime(), 7.3f);
    EXPECT_FALSE(timer.IfCountdownOverThenFlushWithIntervalMode());
    timer.CountDownOverRightNow();
    // Two intervals before zero again, whatever the clock says.
    EXPECT_FLOAT_EQ(timer.lastFlushTime(), -2);
    EXPECT_TRUE(timer.isCountdownOver());
}

TEST_F(TimersTest, SetTimeLeftAndTimeJump) {
    Countdown timer(5, 0);
    At(10);
    timer.SetTimeLeft(2);
    // 3 of the 5 s must have passed, so the start is 10 - 3 = 7.
    EXPECT_FLOAT_EQ(timer.lastFlushTime(), 7);
    EXPECT_FLOAT_EQ(timer.timeLeft(), 2);
    timer.SetTimeLeft(4);
    timer.TimeJump(3);
    // With 4 s left, 1 s has passed; the jump makes that 4.
    EXPECT_FLOAT_EQ(timer.timeLeft(), 1);
}

TEST_F(TimersTest, FrozenCountdownStandsStill) {
    Countdown timer(5, 8);
    At(10);
    timer.SetFreeze(true);
    At(20);
    EXPECT_FLOAT_EQ(timer.NowTime(), 10);
    EXPECT_FLOAT_EQ(timer.time(), 2);
    EXPECT_FALSE(timer.isCountdownOver());
    timer.SetFreeze(true);  // unchanged: the freeze keeps its first clock value
    EXPECT_FLOAT_EQ(timer.NowTime(), 10);
    timer.Flush();
    // A flush during the freeze stores the frozen time, so after the release 20 - 10 = 10 s have
    // passed, more than the interval.
    EXPECT_FLOAT_EQ(timer.lastFlushTime(), 10);
    timer.SetFreeze(false);
    EXPECT_FLOAT_EQ(timer.NowTime(), 20);
    EXPECT_TRUE(timer.isCountdownOver());  // time passed while frozen counts
}

TEST_F(TimersTest, UnscaledCountdownIgnoresTheTimeScale) {
    CountdownUnscaleTime real(1, 0);
    Countdown game(1, 0);
    engine::Time::SetTimeScale(0);
    engine::Engine::Tick(2);
    EXPECT_TRUE(real.isCountdownOver());
    EXPECT_FALSE(game.isCountdownOver());
    EXPECT_FLOAT_EQ(real.overTime(), 1);
}

TEST_F(TimersTest, RepeatCheckWindowRunsFromTheLastAcceptedOccurrence) {
    RepeatCheck<std::string> check;
    check.interval = 2;
    struct Step {
        float at;
        bool repeat;
    };
    // At 2 the distance equals the interval and is still a repeat. At 2.5 the window opened at 0
    // has closed; had the repeats at 1 and 2 renewed it, this would be a repeat as well.
    for (const Step step : {Step{0, false}, Step{1, true}, Step{2, true}, Step{2.5f, false}, Step{3, true}}) {
        At(step.at);
        EXPECT_EQ(check["k"], step.repeat) << "at " << step.at;
    }
    EXPECT_FLOAT_EQ(check.TimeOf("k"), 0.5f);
}

TEST_F(TimersTest, RepeatCheckWithTheDefaultIntervalRepeatsForEver) {
    RepeatCheck<int> check;
    EXPECT_FALSE(check[1]);
    At(1000);
    EXPECT_TRUE(check[1]);
    // For an unseen key the second argument is the answer. The key is recorded too, so the plain
    // lookup that follows finds a repeat.
    EXPECT_TRUE(check.Item(2, true));
    EXPECT_TRUE(check[2]);
}

TEST_F(TimersTest, RepeatCheckKeys) {
    RepeatCheck<int> check;
    // -1 marks an unknown key.
    EXPECT_FLOAT_EQ(check.TimeOf(7), -1);
    check.Add(7);
    At(2);
    EXPECT_THROW(check.Add(7), std::invalid_argument);
    EXPECT_FLOAT_EQ(check.TimeOf(7), 2);  // unchanged by the refused Add
    check.FlushTime(7);
    // FlushTime adds a key it does not know, whereas Add refuses one it does.
    check.FlushTime(8);
    EXPECT_FLOAT_EQ(check.TimeOf(7), 0);
    EXPECT_TRUE(check.ContainsKey(8));
    check.Remove(8);
    // Removing an absent key is allowed.
    check.Remove(9);
    EXPECT_FALSE(check.ContainsKey(8));
    check.Clear();
    EXPECT_FALSE(check.ContainsKey(7));
}

}  // namespace
}  // namespace Kelm
