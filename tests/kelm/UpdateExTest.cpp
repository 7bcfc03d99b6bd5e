/*
 * Drives the static UpdateEx calls through the engine loop. A call puts a job into one of two host
 * objects, one that goes with its scene and one that outlives scene changes, and the host runs the
 * job when the engine ticks. Uids are shared by both hosts, while each host runs its own pass.
 * Hosts, uids and the quit flag are global state, so each test starts and ends with a reset of the
 * engine and then of UpdateEx.
 */
#include "kelm/UpdateEx.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"

namespace Kelm {
namespace {

using UpdateType = UpdateEx::UpdateType;
using TimeType = UpdateEx::TimeType;
using InstanceType = UpdateEx::InstanceType;

// The tests find the hosts by these names, so they must match the names UpdateEx gives them.
constexpr const char* kDefaultHost = "Default UpdateEx Instance";
constexpr const char* kKeptHost = "Dont Destroy UpdateEx Instance";

// Owner for bound callbacks; the count tells how often they reached it.
class Probe : public engine::Component {
public:
    void Fire() { ++fired; }
    int fired = 0;
};

class UpdateExTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Reset();
        // Follows the engine reset because destroying the kept host raises the quit flag, which
        // must not carry over into the next test.
        UpdateEx::ResetForTests();
        // One tick moves the scaled clock by the whole delta.
        engine::Time::SetMaximumDeltaTime(1000);
    }
    void TearDown() override {
        engine::Engine::Reset();
        UpdateEx::ResetForTests();
    }

    // Copies the name into the closure but refers to the fixture's transcript, so a recorded job
    // must not run once the test is over.
    std::function<void()> Record(std::string name) {
        return [this, name] { calls.push_back(name); };
    }

    std::vector<std::string> calls;
};

// Uids count up from 100, and after 4294967195 the next is 100 again.
TEST_F(UpdateExTest, IdsStartAt100AndWrapAfter4294967195) {
    EXPECT_EQ(UpdateEx::DelayRun(0, {}), 100u);
    EXPECT_EQ(UpdateEx::DelayRun(0, {}), 101u);
    EXPECT_EQ(UpdateEx::DelayRun(0, {}), 102u);
    // While they live, these jobs hold 100 to 102, and the wrapped uid at the end would come out
    // as 103.
    engine::Engine::Tick(0.1f);  // the three jobs end
    UpdateEx::SetNextUidForTests(4294967195u);
    EXPECT_EQ(UpdateEx::DelayRun(0, {}), 4294967195u);
    EXPECT_EQ(UpdateEx::DelayRun(0, {}), 100u);
}

// The kept host holds 100 and the default host 101. After the wrap both are passed over and 102 is
// given out, so the search for a free uid has to look in both hosts.
TEST_F(UpdateExTest, WrappedIdsSkipJobsThatStillLive) {
    const auto keptLive = UpdateEx::DelayRun(1000, Record("kept"), UpdateType::Default, TimeType::Default,
                                             InstanceType::DontDestroy);
    UpdateEx::DelayRun(1000, Record("default"));
    EXPECT_EQ(keptLive, 100u);
    UpdateEx::SetNextUidForTests(4294967195u);
    UpdateEx::DelayRun(1000, {});
    EXPECT_EQ(UpdateEx::DelayRun(1000, {}), 102u);
    // The live jobs were left alone.
    EXPECT_TRUE(UpdateEx::SetDurationEnd(100));
    // Ending the duration also cuts short the 1000 s delay, as both callbacks run on the next
    // tick.
    EXPECT_TRUE(UpdateEx::SetDurationEnd(101));
    engine::Engine::Tick(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"kept", "default"}));  // the kept host was made first
}

// The job starts from the cached reading of 10 and is due at 12, so the tick to 11.9 leaves it
// waiting and the tick to 12 runs it.
TEST_F(UpdateExTest, DelayRunCountsFromTheCachedTimeAndRunsOnce) {
    // Makes the hosts before the clock moves, so that the tick below can bring the cached time to
    // 10.
    UpdateEx::CreateIns();
    engine::Engine::Tick(10);
    ASSERT_FLOAT_EQ(UpdateEx::timeDotTimeCache(), 10);
    const auto uid = UpdateEx::DelayRun(2, Record("a"));
    engine::Engine::Tick(1.9f);
    EXPECT_TRUE(calls.empty());
    engine::Engine::Tick(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
    engine::Engine::Tick(1);
    EXPECT_EQ(calls.size(), 1u);
    // A finished job's uid is unknown, and the call reports that with false.
    EXPECT_FALSE(UpdateEx::SetDurationEnd(uid));
}

// At half speed, a tick of 1 s moves the unscaled clock to 1 and the scaled one to 0.5. A Node
// defaults to the unscaled clock and is due at once; DelayRun defaults to the scaled one and needs
// a second tick.
TEST_F(UpdateExTest, NodeRunsOnTheUnscaledClockShorthandsOnTheScaledOne) {
    engine::Time::SetTimeScale(0.5f);
    UpdateEx::Node node;
    node.delay = 1;
    node.afterAction = Record("node");
    UpdateEx::Add(node);
    UpdateEx::DelayRun(1, Record("delayRun"));
    engine::Engine::Tick(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"node"}));
    engine::Engine::Tick(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"node", "delayRun"}));
}

// Changes to the caller's node after Add must not reach the job: it keeps the first callback and
// doesn't take on the delay of 100.
TEST_F(UpdateExTest, AddingCopiesTheNode) {
    UpdateEx::Node node;
    node.afterAction = Record("copied");
    UpdateEx::Add(node);
    node.afterAction = Record("changed");
    node.delay = 100;
    engine::Engine::Tick(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"copied"}));
}

// The first tick gives 1/10. After the call the next one gives 1 instead of 2/10, so the update
// callback still sees the end and the after callback still runs.
TEST_F(UpdateExTest, SetDurationEndMidwayEndsOnTheNextTick) {
    std::vector<float> progress;
    UpdateEx::Node node;
    node.duration = 10;
    node.updateAction = [&progress](float p) { progress.push_back(p); };
    node.afterAction = Record("after");
    const auto uid = UpdateEx::Add(node);
    engine::Engine::Tick(1);
    EXPECT_TRUE(UpdateEx::SetDurationEnd(uid));
    engine::Engine::Tick(1);
    EXPECT_EQ(progress, (std::vector<float>{0.1f, 1}));
    EXPECT_EQ(calls, (std::vector<std::string>{"after"}));
    EXPECT_FALSE(UpdateEx::SetDurationEnd(uid));
    EXPECT_FALSE(UpdateEx::SetExtraUpdateMulti(uid, 1));
}

// The value is added on top of the normal speed. With 1, each second counts as two, so a duration
// of 4 gives 2/4 and then 4/4.
TEST_F(UpdateExTest, ExtraUpdateMultiMakesTheJobClockRunFaster) {
    std::vector<float> progress;
    UpdateEx::Node node;
    node.duration = 4;
    node.updateAction = [&progress](float p) { progress.push_back(p); };
    const auto uid = UpdateEx::Add(node);
    EXPECT_TRUE(UpdateEx::SetExtraUpdateMulti(uid, 1));
    engine::Engine::Tick(1);
    engine::Engine::Tick(1);
    EXPECT_EQ(progress, (std::vector<float>{0.5f, 1}));
}

// Uid order holds only within a host. Job 100 has the lowest uid but runs last, because its host
// was made second.
TEST_F(UpdateExTest, EachHostRunsItsOwnPassInTheEngineOrder) {
    UpdateEx::CreateIns();  // the default host first, so its pass runs first
    UpdateEx::NextFrameRun(Record("kept 100"), UpdateType::Default, TimeType::Default, InstanceType::DontDestroy);
    UpdateEx::NextFrameRun(Record("default 101"));
    UpdateEx::NextFrameRun(Record("default 102"));
    engine::Engine::Tick(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"default 101", "default 102", "kept 100"}));
}

// Within one engine tick the fixed pass comes first, then the per-frame pass, then the late one.
// The fixed delay of 0.05 ends inside the 0.1 s tick.
TEST_F(UpdateExTest, LateAndFixedJobsRunOnTheirTicks) {
    UpdateEx::DelayRun(0.05f, Record("fixed"), UpdateType::Fixed);
    // Added during the per-frame pass: the late tick of the same frame runs it.
    UpdateEx::NextFrameRun([this] {
        calls.push_back("update");
        UpdateEx::DelayRun(0, Record("late"), UpdateType::Late);
    });
    engine::Engine::Tick(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"fixed", "update", "late"}));
}

// Unlike a late job, one added for the kind of pass that is running waits for the next tick. A job
// that keeps adding itself therefore can't hold up a frame without end.
TEST_F(UpdateExTest, JobAddedInsideAPassRunsOnTheNextTick) {
    UpdateEx::NextFrameRun([this] { UpdateEx::DelayRun(0, Record("inner")); });
    engine::Engine::Tick(0.1f);
    EXPECT_TRUE(calls.empty());
    engine::Engine::Tick(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"inner"}));
}

// It isn't enough that a frame passes: the job's own clock must move. With scale 0 the scaled
// clock stands still for all three frames, while the unscaled job runs once.
TEST_F(UpdateExTest, NextFrameRunWaitsWhileTheTimeScaleIsZero) {
    engine::Time::SetTimeScale(0);
    UpdateEx::NextFrameRun(Record("scaled"));
    UpdateEx::NextFrameRun(Record("unscaled"), UpdateType::Default, TimeType::Unscaled);
    engine::Engine::TickFrames(3, 0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"unscaled"}));
    engine::Time::SetTimeScale(1);
    engine::Engine::Tick(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"unscaled", "scaled"}));
}

// Both jobs have a delay of 1 and the ticks add up to 1.5 s, so the default job would have run too
// if it had survived the load.
TEST_F(UpdateExTest, SceneChangeDropsDefaultHostJobsAndKeepsTheKeptOnes) {
    engine::SceneManager::RegisterScene("UpdateExNext", [](engine::Scene) {});
    const auto dropped = UpdateEx::DelayRun(1, Record("default"));
    UpdateEx::DelayRun(1, Record("kept"), UpdateType::Default, TimeType::Default, InstanceType::DontDestroy);
    engine::SceneManager::LoadScene("UpdateExNext");
    engine::Engine::Tick(0.5f);
    // Must come before the next check, since looking up a uid makes the default host again.
    EXPECT_FALSE(engine::GameObject::Find(kDefaultHost));
    EXPECT_FALSE(UpdateEx::SetDurationEnd(dropped));  // looks up a fresh, empty default host
    engine::Engine::TickFrames(2, 0.5f);
    EXPECT_EQ(calls, (std::vector<std::string>{"kept"}));

    UpdateEx::NextFrameRun(Record("new scene"));
    auto host = engine::GameObject::Find(kDefaultHost);
    ASSERT_TRUE(host);
    // The new host has to belong to the scene that is active now, or it would not go away with
    // that scene.
    EXPECT_EQ(host->scene(), engine::SceneManager::GetActiveScene());
    engine::Engine::Tick(0.1f);
    EXPECT_EQ(calls.back(), "new scene");
    engine::SceneManager::UnregisterScene("UpdateExNext");
}

TEST_F(UpdateExTest, QuitFlagStopsMakingHostsButInitStillDoes) {
    UpdateEx::CreateIns();
    // Destroying the kept host is what raises the quit flag here.
    engine::Object::DestroyImmediate(engine::GameObject::Find(kKeptHost));
    EXPECT_TRUE(UpdateEx::isApplicationQuit());
    UpdateEx::DelayRun(0, Record("dropped"), UpdateType::Default, TimeType::Default, InstanceType::DontDestroy);
    EXPECT_FALSE(engine::GameObject::Find(kKeptHost));
    UpdateEx::CreateIns();
    EXPECT_FALSE(engine::GameObject::Find(kKeptHost));
    // The flag stops new hosts from being made but doesn't close one that exists, so this job is
    // still taken.
    UpdateEx::DelayRun(0, Record("default"));  // the default host still lives
    engine::Engine::Tick(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"default"}));

    // Init makes the host again even though the flag was raised.
    UpdateEx::Init();
    EXPECT_TRUE(engine::GameObject::Find(kKeptHost));
}

TEST_F(UpdateExTest, ApplicationQuitSetsTheQuitFlag) {
    UpdateEx::CreateIns();
    engine::Application::Quit();
    engine::Engine::Tick(0.1f);
    EXPECT_TRUE(UpdateEx::isApplicationQuit());
}

// The pass is still running when its host goes. The job behind the killer is dropped with the
// host, and the next call makes a new one, so losing the default host doesn't block later jobs the
// way losing the kept one does.
TEST_F(UpdateExTest, HostDestroyedInsideItsOwnPassFinishesSafely) {
    UpdateEx::NextFrameRun([this] {
        calls.push_back("killer");
        engine::Object::DestroyImmediate(engine::GameObject::Find(kDefaultHost));
    });
    UpdateEx::NextFrameRun(Record("never"));
    engine::Engine::Tick(0.1f);
    engine::Engine::Tick(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"killer"}));
    UpdateEx::NextFrameRun(Record("fresh host"));
    engine::Engine::Tick(0.1f);
    EXPECT_EQ(calls.back(), "fresh host");
}

// Checks the gaps between the callbacks of a single job: destroyed in before, it runs neither
// update nor after; destroyed in update, it doesn't run after. The second case gets a new host
// from Add.
TEST_F(UpdateExTest, AHostDestroyedByAJobsCallbackRunsNoMoreOfThatJob) {
    auto killHost = [this](std::string name) {
        return [this, name] {
            calls.push_back(name);
            engine::Object::DestroyImmediate(engine::GameObject::Find(kDefaultHost));
        };
    };
    struct Case {
        const char* killer;
        std::vector<std::string> expected;
    };
    for (const Case& c : {Case{"before", {"before"}}, Case{"update", {"before", "update"}}}) {
        SCOPED_TRACE(c.killer);
        calls.clear();
        UpdateEx::Node node;  // all three callbacks due on one tick
        node.timeType = TimeType::Default;
        // The std::string makes this a comparison of text; two const char pointers would compare
        // addresses.
        node.beforeAction = c.killer == std::string("before") ? std::function<void()>(killHost("before")) : Record("before");
        node.updateAction = [&, c](float) {
            if (c.killer == std::string("update")) killHost("update")();
            else calls.push_back("update");
        };
        node.afterAction = Record("after");
        UpdateEx::Add(node);
        engine::Engine::Tick(0.1f);
        EXPECT_EQ(calls, c.expected);
    }
}

// An infinite delay never comes due, and comparisons such as less-than are false for NaN, so such
// a job could stay in its host for good. It is refused on entry, before a uid is taken: after five
// refusals the first accepted job still gets 100.
TEST_F(UpdateExTest, NonFiniteTimesAreRefused) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const auto& [delay, duration] : {std::pair{nan, 0.0f}, {inf, 0.0f}, {0.0f, nan}, {0.0f, -inf}}) {
        UpdateEx::Node node;
        node.delay = delay;
        node.duration = duration;
        EXPECT_THROW(UpdateEx::Add(node), std::invalid_argument) << delay << " " << duration;
    }
    EXPECT_THROW(UpdateEx::DelayRun(nan, Record("never")), std::invalid_argument);
    EXPECT_EQ(UpdateEx::DelayRun(0, Record("ran")), 100u) << "a refused job takes no id";
    engine::Engine::Tick(0.1f);
    EXPECT_EQ(calls, std::vector<std::string>{"ran"});
}

// A bound callback is handed the component while it exists and is skipped once it has been
// destroyed.
TEST_F(UpdateExTest, OwnerBoundCallbacksSkipAGoneComponent) {
    auto object = engine::GameObject::Create("owner");
    engine::Ref<Probe> probe = object->AddComponent<Probe>();
    UpdateEx::DelayRun(probe, 0.5f, &Probe::Fire);
    UpdateEx::NextFrameRun(probe, [](Probe& p) { p.fired += 10; });
    engine::Engine::Tick(1);
    // 1 from Fire and 10 from the lambda, so each ran exactly once.
    EXPECT_EQ(probe->fired, 11);

    int updates = 0;
    UpdateEx::Node node;
    node.duration = 10;
    node.updateAction = UpdateEx::Bind(probe, [&updates](Probe&, float) { ++updates; });
    UpdateEx::Add(node);
    const auto later = UpdateEx::DelayRun(probe, 5, &Probe::Fire);
    engine::Engine::Tick(1);
    engine::Object::DestroyImmediate(object);
    engine::Engine::TickFrames(10, 1);
    // The duration of 10 had nine seconds left when the owner was destroyed, yet no further update
    // arrived.
    EXPECT_EQ(updates, 1);
    EXPECT_FALSE(UpdateEx::SetDurationEnd(later));  // left with its owner
}

}  // namespace
}  // namespace Kelm
