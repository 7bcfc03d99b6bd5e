/*
 * Runs the job storage by itself, without an engine loop. The tests insert jobs under uids they
 * pick, with the clock reading the jobs start from, then run passes with hand-made ticks and
 * compare what the callbacks left behind. The fixture's helpers write to one shared transcript, so
 * the order of callbacks is checked as well as their number. A job waits out its delay, goes
 * through its before, update and after callbacks, and then leaves the storage.
 */
#include "kelm/UpdateExJobs.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Debug.h"

namespace Kelm {
namespace {

using UpdateType = UpdateEx::UpdateType;
using TimeType = UpdateEx::TimeType;

// Drives one host's job storage with chosen clock readings.
class UpdateExJobsTest : public ::testing::Test {
protected:
    // Both clocks read `now`; the delta is the step since the previous tick.
    void Tick(float now, UpdateType type = UpdateType::Default) {
        UpdateExTick tick;
        // The scaled clock comes first in the pair and the unscaled one second.
        tick.now = {now, now};
        tick.delta = {now - last_, now - last_};
        // Has to follow the delta, which needs the old value: Tick(0.5f) and then Tick(1) give
        // deltas of 0.5 and 0.5.
        last_ = now;
        jobs.RunPass(type, tick);
    }

    // A job that records its callbacks into `calls`.
    UpdateEx::Node Recording(const std::string& name, float delay, float duration, float interval = 0) {
        UpdateEx::Node node;
        node.delay = delay;
        node.duration = duration;
        node.updateInterval = interval;
        // The closures copy the name but reach the transcript through the fixture pointer, so they
        // must not run after the fixture is gone. timeType stays at the node's default, the
        // unscaled clock.
        node.beforeAction = [this, name] { calls.push_back(name + ":before"); };
        node.updateAction = [this, name](float p) { calls.push_back(name + ":update(" + Short(p) + ")"); };
        node.afterAction = [this, name] { calls.push_back(name + ":after"); };
        return node;
    }

    // Trims the six decimals of to_string so that expected entries stay readable: 0.500000 becomes
    // 0.5, and 1.000000 becomes "1." and then 1.
    static std::string Short(float p) {
        std::string text = std::to_string(p);
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
        return text;
    }

    UpdateExJobs jobs;
    std::vector<std::string> calls;
    float last_ = 0;
};

// Progress is the time since the end of the delay divided by the duration. With delay 1 and
// duration 2, the ticks at 1, 2 and 3 give 0/2, 1/2 and 2/2, and the last of them also runs the
// after callback and removes the job.
TEST_F(UpdateExJobsTest, DelayedJobRunsBeforeUpdatesThenAfter) {
    jobs.Insert(100, Recording("a", 1, 2), 0);
    Tick(0.5f);
    EXPECT_TRUE(calls.empty());
    Tick(1);
    Tick(2);
    Tick(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:before", "a:update(0)", "a:update(0.5)", "a:update(1)", "a:after"}));
    EXPECT_EQ(jobs.Find(100), nullptr);
    Tick(4);
    EXPECT_EQ(calls.size(), 5u);
}

// With no duration there is nothing to divide by, so progress counts as 1 and the job starts and
// ends in the same pass.
TEST_F(UpdateExJobsTest, ZeroDurationDoesAllItsWorkOnOneTick) {
    jobs.Insert(100, Recording("a", 0, 0), 0);
    Tick(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:before", "a:update(1)", "a:after"}));
    EXPECT_EQ(jobs.Count(), 0u);
}

TEST_F(UpdateExJobsTest, ProgressRules) {
    struct Case {
        float duration;
        float at;
        float progress;
    };
    // |duration| <= 0.001 gives 1; a negative progress is passed as 0; above 1 is capped.
    for (const Case c : {Case{0.001f, 0.5f, 1}, Case{-0.001f, 0.5f, 1}, Case{-1, 0.5f, 0}, Case{4, 1, 0.25f},
                         Case{0.5f, 2, 1}}) {
        // A new storage for each case lets uid 100 and the start time 0 be used again.
        UpdateExJobs local;
        std::vector<float> seen;
        UpdateEx::Node node;
        node.duration = c.duration;
        node.updateAction = [&seen](float p) { seen.push_back(p); };
        local.Insert(100, std::move(node), 0);
        UpdateExTick tick;
        tick.now = {c.at, c.at};
        local.RunPass(UpdateType::Default, tick);
        // An assert rather than an expect, because the next line reads seen[0].
        ASSERT_EQ(seen.size(), 1u) << c.duration;
        EXPECT_FLOAT_EQ(seen[0], c.progress) << c.duration << " at " << c.at;
    }
}

// At 1.0 the duration is over, but only 0.5 s have passed since the last update, so that update is
// skipped while the after callback still runs. Final work therefore belongs in afterAction, not in
// an update that waits for 1.
TEST_F(UpdateExJobsTest, IntervalCanKeepTheLastProgressBelowOne) {
    // Interval 0.75: the first tick after the start always updates, then only once 0.75 s passed.
    jobs.Insert(100, Recording("a", 0, 1, 0.75f), 0);
    Tick(0.5f);
    Tick(1.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:before", "a:update(0.5)", "a:after"}));
}

// The first tick gives 1/10. On the second the condition is true, so the job leaves with neither
// an update nor its after callback.
TEST_F(UpdateExJobsTest, DestroyConditionEndsAStartedJobWithoutAfterAction) {
    bool stop = false;
    auto node = Recording("a", 0, 10);
    node.destroyCondition = [&stop] { return stop; };
    jobs.Insert(100, std::move(node), 0);
    Tick(1);
    stop = true;
    Tick(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:before", "a:update(0.1)"}));
    EXPECT_EQ(jobs.Find(100), nullptr);
}

// A condition that throws ends its job before any of the job's callbacks run. Job 101 is only at
// 1/5 and must survive between two neighbours that leave in the same pass.
TEST_F(UpdateExJobsTest, ThrowingDestroyConditionEndsOnlyItsJob) {
    engine::LogCapture log;
    auto first = Recording("a", 0, 0);
    first.destroyCondition = []() -> bool { throw std::runtime_error("broken condition"); };
    jobs.Insert(100, std::move(first), 0);
    jobs.Insert(101, Recording("b", 0, 5), 0);
    jobs.Insert(102, Recording("c", 0, 0), 0);
    Tick(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"b:before", "b:update(0.2)", "c:before", "c:update(1)", "c:after"}));
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "broken condition"));
    EXPECT_EQ(jobs.Find(100), nullptr);
    EXPECT_EQ(jobs.Find(102), nullptr);
    EXPECT_NE(jobs.Find(101), nullptr);
}

// An exception from one callback doesn't keep the next from running. All three are due on the
// first tick, so three errors are logged, and the second tick adds none because the job has gone.
TEST_F(UpdateExJobsTest, ThrowingCallbacksAreLoggedAndTheJobStillFinishes) {
    engine::LogCapture log;
    int afterCalls = 0;
    UpdateEx::Node node;
    node.beforeAction = [] { throw std::runtime_error("before failed"); };
    node.updateAction = [](float) { throw std::runtime_error("update failed"); };
    node.afterAction = [&afterCalls] {
        ++afterCalls;
        throw std::runtime_error("after failed");
    };
    jobs.Insert(100, std::move(node), 0);
    ::testing::internal::CaptureStdout();
    Tick(0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    Tick(1);
    // The update failure must reach standard output too, not just the log.
    EXPECT_NE(out.find("update failed"), std::string::npos);
    EXPECT_EQ(afterCalls, 1);
    EXPECT_EQ(jobs.Count(), 0u);
    EXPECT_EQ(log.Count(engine::LogType::Error), 3u);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "after failed"));
}

// Uids that have wrapped are lower than those of older jobs, so the order follows the uid and not
// the time of insertion. Taken as a signed 32-bit number, 4000000000 would be negative and sort
// first. Each job writes three entries, hence the indexes 0, 3 and 6.
TEST_F(UpdateExJobsTest, JobsRunInUidOrderAlsoWhenInsertedOutOfOrder) {
    jobs.Insert(4000000000u, Recording("late", 0, 0), 0);
    jobs.Insert(100, Recording("wrapped", 0, 0), 0);
    jobs.Insert(101, Recording("next", 0, 0), 0);
    Tick(0);
    EXPECT_EQ(calls[0], "wrapped:before");
    EXPECT_EQ(calls[3], "next:before");
    EXPECT_EQ(calls[6], "late:before");
}

// Uid 200 lies ahead of the running job, so a pass that took in new jobs straight away would reach
// it on this tick. It has to wait, yet Find must already see it.
TEST_F(UpdateExJobsTest, JobAddedDuringAPassRunsOnTheNextTickAndCanBeFound) {
    UpdateEx::Node adder;
    adder.afterAction = [this] {
        jobs.Insert(200, Recording("added", 0, 0), 0);
        calls.push_back(jobs.Find(200) ? "found" : "missing");
    };
    jobs.Insert(100, std::move(adder), 0);
    Tick(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"found"}));
    Tick(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"found", "added:before", "added:update(1)", "added:after"}));
}

// The job is overdue in the first two passes, but they leave it in place for its own kind.
TEST_F(UpdateExJobsTest, KindsRunOnlyInTheirOwnPass) {
    auto late = Recording("late", 0, 0);
    late.updateType = UpdateType::Late;
    jobs.Insert(100, std::move(late), 0);
    Tick(1, UpdateType::Default);
    Tick(2, UpdateType::Fixed);
    EXPECT_TRUE(calls.empty());
    Tick(3, UpdateType::Late);
    EXPECT_EQ(calls.size(), 3u);
}

// Both jobs have a delay of 1. The scaled clock reads 0.5, so that job waits; the unscaled one
// reads 2, so the other runs.
TEST_F(UpdateExJobsTest, TimeTypePicksTheClock) {
    auto scaled = Recording("scaled", 1, 0);
    scaled.timeType = TimeType::Default;
    jobs.Insert(100, std::move(scaled), 0);
    jobs.Insert(101, Recording("unscaled", 1, 0), 0);
    UpdateExTick tick;
    tick.now = {0.5f, 2};  // the scaled clock lags, as under a small time scale
    jobs.RunPass(UpdateType::Default, tick);
    EXPECT_EQ(calls, (std::vector<std::string>{"unscaled:before", "unscaled:update(1)", "unscaled:after"}));
}

// Destroy is called from a callback that the pass is still running. Later jobs must not run, and
// inserts after it are ignored.
TEST_F(UpdateExJobsTest, DestroyedDuringItsOwnPassStopsAndDropsEverything) {
    int destroyedCaptures = 0;
    struct Probe {
        explicit Probe(int* c) : counter(c) {}
        ~Probe() { ++*counter; }
        int* counter;
    };
    auto probe = std::make_shared<Probe>(&destroyedCaptures);
    UpdateEx::Node killer;
    killer.afterAction = [this, probe] {
        calls.push_back("killer");
        jobs.Destroy();
        // Still uses the captured fixture pointer after Destroy, so the running callback has to
        // stay alive until it returns.
        jobs.Insert(300, Recording("ignored", 0, 0), 0);
    };
    // Leaves the job's callback as the owner of the probe, so the counter shows whether the
    // captures were released by the end of the pass.
    probe.reset();
    jobs.Insert(100, std::move(killer), 0);
    jobs.Insert(101, Recording("later", 0, 0), 0);
    Tick(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"killer"}));
    EXPECT_EQ(destroyedCaptures, 1);
    EXPECT_EQ(jobs.Count(), 0u);
    Tick(2);
    EXPECT_EQ(calls.size(), 1u);

    // The same when a destroy condition takes the host down and answers false.
    UpdateExJobs other;
    UpdateEx::Node condition;
    condition.delay = 5;  // still waiting on this tick
    // The condition is asked even while the delay runs. Its false means carry on, but the pass
    // must notice that the storage was destroyed and not go on to job 101.
    condition.destroyCondition = [&other] {
        other.Destroy();
        return false;
    };
    other.Insert(100, std::move(condition), 0);
    other.Insert(101, Recording("after condition", 0, 0), 0);
    UpdateExTick tick;
    tick.now = {1, 1};
    other.RunPass(UpdateType::Default, tick);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(other.Count(), 0u);
}

}  // namespace
}  // namespace Kelm
