/*
 * Drives the frame loop with made-up frame times and checks what each frame does: fixed steps,
 * scaled and real time, queued messages, dispatcher work, coroutines and delayed calls. Work from
 * other threads is queued and runs inside Engine::Tick on the main thread, so tests join the
 * worker, tick, and then read plain variables. Small components defined here count steps, collect
 * messages or trace coroutine progress with frame numbers. Expected frames follow from adding up
 * the deltas passed to Tick, after the cap and the time scale are applied where game time is
 * concerned.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "Recorder.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Routine.h"
#include "engine/Time.h"
#include "task/MainThreadDispatcher.h"
#include "task/VirtualClock.h"

namespace enginetest {
namespace {

using engine::Engine;
using engine::GameObject;
using engine::Object;
using engine::Ref;
using engine::Time;
using ::testing::ElementsAre;

class Loop : public ::testing::Test {
protected:
    engine::EngineResetScope scope;
};

// ---- fixed steps -----------------------------------------------------------------------------

struct FixedCase {
    float fixedStep;
    float timeScale;
    std::vector<float> deltas;
    std::vector<int> stepsPerFrame;
};

class FixedSteps : public Loop, public ::testing::WithParamInterface<FixedCase> {};

class StepCounter : public engine::Component {
public:
    int steps = 0;
    float lastFixedDelta = 0;
    float timeInStep = 0;

protected:
    // Keeps what Time reads inside a step, since deltaTime and time mean something else once the
    // frame's own update runs.
    void FixedUpdate() override {
        ++steps;
        lastFixedDelta = Time::deltaTime();
        timeInStep = Time::time();
    }
};

TEST_P(FixedSteps, RunTheStepsDueOnScaledTime) {
    const FixedCase& c = GetParam();
    Time::SetFixedDeltaTime(c.fixedStep);
    Time::SetTimeScale(c.timeScale);
    auto counter = GameObject::Create("c")->AddComponent<StepCounter>();
    for (std::size_t i = 0; i < c.deltas.size(); ++i) {
        const int before = counter->steps;
        Engine::Tick(c.deltas[i]);
        // Comparing per frame, not in total, shows a step that lands in the wrong frame.
        EXPECT_EQ(counter->steps - before, c.stepsPerFrame[i]) << "frame " << i;
    }
    // At time scale 0 no step runs and the fields keep their initial zeros, so there is nothing to
    // compare.
    if (counter->steps > 0) {
        EXPECT_FLOAT_EQ(counter->lastFixedDelta, c.fixedStep);  // deltaTime reads the step inside FixedUpdate
        EXPECT_FLOAT_EQ(counter->timeInStep, Time::fixedTime());
    }
}

// 0.1 / 0.02 gives 5 steps. Frames of 0.01 save up, so a step falls due on each second one. At
// scale 0.5, 0.04 s counts as 0.02, one step. The 2 s stall counts as 0.333 s: 0.333 / 0.02 =
// 16.7, so 16 whole steps.
INSTANTIATE_TEST_SUITE_P(Table, FixedSteps,
                         ::testing::Values(FixedCase{0.02f, 1, {0.1f, 0.1f}, {5, 5}},
                                           FixedCase{0.02f, 1, {0.01f, 0.01f, 0.01f, 0.01f}, {0, 1, 0, 1}},
                                           FixedCase{0.02f, 0.5f, {0.04f, 0.04f}, {1, 1}},
                                           FixedCase{0.02f, 0, {0.1f, 0.1f}, {0, 0}},
                                           // a long stall is capped by maximumDeltaTime (1/3 s)
                                           FixedCase{0.02f, 1, {2.0f}, {16}}));

TEST_F(Loop, TimeFollowsTheClockWithScaleAndFrameCount) {
    const double clockBefore = platform::VirtualClock::Instance().NowSeconds();
    Engine::Tick(0.25f);
    Time::SetTimeScale(0);
    // Real time moves on to 0.25 + 0.125 = 0.375 while game time stays at 0.25. These values are
    // exact in binary floating point.
    Engine::Tick(0.125f);
    EXPECT_EQ(Time::frameCount(), 2);
    EXPECT_FLOAT_EQ(Time::time(), 0.25f);  // stands still at scale 0
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0);
    EXPECT_FLOAT_EQ(Time::unscaledTime(), 0.375f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.125f);
    EXPECT_NEAR(platform::VirtualClock::Instance().NowSeconds() - clockBefore, 0.375, 1e-9);
    EXPECT_NEAR(Time::realtimeSinceStartup(), 0.375f, 1e-5);
    Time::SetTimeScale(1);
    Engine::Tick(1.0f);  // a stall: the scaled delta is capped, the unscaled one is not
    EXPECT_NEAR(Time::deltaTime(), 1.0f / 3.0f, 1e-6);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 1.0f);
}

// ---- messages and the dispatcher -----------------------------------------------------------

class Receiver : public engine::Component {
public:
    std::vector<std::string> received;
    std::vector<bool> onMainThread;

    const engine::MessageTable* GetMessageTable() const override {
        // Built once, on the first call, and kept for the rest of the program, so the returned
        // pointer stays valid. The base call must be qualified: a plain GetMessageTable() would be
        // virtual and come back here while the table is still being built.
        static const auto table = engine::MessageTable::Of<Receiver>(
            {{"recvText", &Receiver::RecvText}, {"recvPing", &Receiver::RecvPing}}, Component::GetMessageTable());
        return &table;
    }

private:
    void RecvText(const std::string& text) {
        received.push_back(text);
        onMainThread.push_back(platform::MainThreadDispatcher::Instance().IsMainThread());
    }
    void RecvPing() { received.push_back("ping"); }
};

// A subclass inherits the base's handlers and adds its own.
class ChildReceiver : public Receiver {
public:
    int extra = 0;
    const engine::MessageTable* GetMessageTable() const override {
        // Names missing here are looked up in Receiver's table, which is how a ChildReceiver still
        // answers "recvText".
        static const auto table =
            engine::MessageTable::Of<ChildReceiver>({{"recvExtra", &ChildReceiver::RecvExtra}}, Receiver::GetMessageTable());
        return &table;
    }

private:
    void RecvExtra(std::string) { ++extra; }
};

TEST_F(Loop, MessagesFromAWorkerArriveInOrderNextFrameOnTheMainThread) {
    Engine::Start();
    auto hub = GameObject::Create("AgentHub");
    Object::DontDestroyOnLoad(hub);
    // The path "AgentHub/Agent_0" used by the senders depends on this parent and on both object
    // names.
    auto agent = GameObject::Create("Agent_0", &hub->transform())->AddComponent<ChildReceiver>();
    auto root = hub->AddComponent<Receiver>();

    std::thread worker([] {
        for (int i = 0; i < 100; ++i) Engine::SendMessage("AgentHub/Agent_0", "recvText", std::to_string(i));
        Engine::SendMessage("AgentHub", "recvPing", "");
        Engine::SendMessage("AgentHub/Agent_0", "recvExtra", "x");
    });
    // The join makes sure that the whole batch is queued before the tick, so one frame has to
    // deliver all 100 in sending order.
    worker.join();
    EXPECT_TRUE(agent->received.empty());  // nothing before the frame

    // The capture starts before both the sends and the tick, so it sees the warnings whichever of
    // them logs.
    engine::LogCapture log;
    Engine::SendMessage("AgentHub", "recvMissing", "x");
    Engine::SendMessage("Nobody", "recvText", "x");
    Engine::Tick(0.016f);
    ASSERT_EQ(agent->received.size(), 100u);
    EXPECT_EQ(agent->received.front(), "0");
    EXPECT_EQ(agent->received.back(), "99");
    EXPECT_THAT(agent->onMainThread, ::testing::Each(true));
    EXPECT_EQ(agent->extra, 1);
    EXPECT_THAT(root->received, ElementsAre("ping"));
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "recvMissing"));
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "Nobody"));
    // HandleMessage called directly skips the queue and reports whether a handler of that name was
    // found.
    EXPECT_TRUE(agent->HandleMessage("recvText", "direct"));
    EXPECT_FALSE(agent->HandleMessage("nope", ""));
}

TEST_F(Loop, DispatcherWorkRunsEachFrameAndFailuresAreLoggedAsExceptions) {
    Engine::Start();
    auto& dispatcher = platform::MainThreadDispatcher::Instance();
    int ran = 0;
    std::thread worker([&] {
        dispatcher.Post([&] { ++ran; });
        // The exception must neither leave Tick nor stop the queue: the job posted after it still
        // runs, so ran ends at 2.
        dispatcher.Post([] { throw std::runtime_error("boom"); });
        dispatcher.Post([&] { ++ran; });
    });
    worker.join();
    engine::LogCapture log;
    Engine::Tick(0.016f);
    EXPECT_EQ(ran, 2);
    EXPECT_TRUE(log.Contains(engine::LogType::Exception, "boom"));
    EXPECT_TRUE(dispatcher.IsMainThread());
}

TEST_F(Loop, FocusChangesAndQuitReachComponents) {
    Time::SetFixedDeltaTime(10);  // no fixed steps in the journal
    auto journal = std::make_shared<Journal>();
    GameObject::Create("r")->AddComponent<Recorder>(journal, "A");
    Engine::Tick(0.01f);
    journal->clear();
    // The change waits for the next tick, where the focus hook comes before Update.
    Engine::SetApplicationFocus(false);
    EXPECT_TRUE(engine::Application::isFocused());
    Engine::Tick(0.01f);
    EXPECT_FALSE(engine::Application::isFocused());
    engine::Application::Quit();
    // The frame that sees the quit request still runs Update and LateUpdate, then sends the quit
    // hook and returns false.
    EXPECT_FALSE(Engine::Tick(0.01f));
    EXPECT_THAT(*journal,
                ElementsAre("A.Focus:0", "A.Update", "A.LateUpdate", "A.Update", "A.LateUpdate", "A.Quit"));
    EXPECT_FALSE(Engine::Tick(0.01f));  // the loop has stopped
    EXPECT_EQ(journal->size(), 6u);
}

// ---- routines --------------------------------------------------------------------------------

class Runner : public engine::Component {
public:
    std::vector<std::string> trace;
    // Coroutines copy this pointer, so a weak_ptr to it shows when the component and its coroutine
    // frames are all gone.
    std::shared_ptr<int> alive = std::make_shared<int>(0);

    // After the wait the body goes on using this component's members, so its frame must not be
    // resumed once the component is destroyed.
    engine::Routine Scaled(float seconds) {
        auto keep = alive;  // released when the routine's frame is destroyed
        trace.push_back("scaled:start");
        co_await engine::WaitForSeconds{seconds};
        trace.push_back("scaled:done@" + std::to_string(Time::frameCount()));
    }
    engine::Routine Realtime(float seconds) {
        trace.push_back("real:start");
        co_await engine::WaitForSecondsRealtime{seconds};
        trace.push_back("real:done@" + std::to_string(Time::frameCount()));
    }
    engine::Routine Frames() {
        co_await engine::NextFrame{};
        trace.push_back("next@" + std::to_string(Time::frameCount()));
        co_await engine::WaitForEndOfFrame{};
        trace.push_back("eof@" + std::to_string(Time::frameCount()));
        co_await engine::WaitForEndOfFrame{};
        trace.push_back("eof@" + std::to_string(Time::frameCount()));
    }
    engine::Routine Outer() {
        trace.push_back("outer:start");
        // Awaiting another routine holds this one until the inner routine has finished, including
        // its own wait.
        co_await Scaled(0.5f);
        trace.push_back("outer:done");
    }
    engine::Routine Throws() {
        co_await engine::NextFrame{};
        throw std::runtime_error("routine failed");
    }

protected:
    void LateUpdate() override { trace.push_back("late@" + std::to_string(Time::frameCount())); }
};

TEST_F(Loop, ScaledWaitsStandStillAtTimeScaleZeroWhileRealtimeWaitsGoOn) {
    auto runner = GameObject::Create("runner")->AddComponent<Runner>();
    // Disabling the component stops its LateUpdate but not its routines.
    runner->SetEnabled(false);  // only the routines write to the trace
    runner->StartCoroutine(runner->Scaled(1.0f));
    runner->StartCoroutine(runner->Realtime(1.0f));
    Time::SetTimeScale(0);
    Engine::TickFrames(5, 0.25f);  // 1.25 s of real time, none of game time
    // The real wait ends in frame 4, as 4 * 0.25 = 1 s from StartCoroutine.
    EXPECT_THAT(runner->trace, ElementsAre("scaled:start", "real:start", "real:done@4"));
    Time::SetTimeScale(2);
    // At scale 2 each 0.25 s frame gives 0.5 s of game time, so the 1 s wait ends in the second
    // one, frame 7. The 1/3 s cap must apply before scaling, or 0.5 would be cut short.
    Engine::TickFrames(2, 0.25f);
    EXPECT_THAT(runner->trace, ElementsAre("scaled:start", "real:start", "real:done@4", "scaled:done@7"));
}

TEST_F(Loop, NextFrameAndEndOfFrameResumeAtTheirPhases) {
    auto runner = GameObject::Create("runner")->AddComponent<Runner>();
    Engine::Tick(0.01f);
    runner->trace.clear();
    runner->StartCoroutine(runner->Frames());
    Engine::TickFrames(2, 0.01f);
    // NextFrame resumes before LateUpdate, the end-of-frame wait after it. A second end-of-frame
    // wait begun at the end of frame 2 resumes in frame 3, not again in the same frame.
    EXPECT_THAT(runner->trace, ElementsAre("next@2", "late@2", "eof@2", "late@3", "eof@3"));
}

TEST_F(Loop, RoutinesDieWithTheirComponentOrDeactivationAndNestedRoutinesAreAwaited) {
    auto go = GameObject::Create("runner");
    auto runner = go->AddComponent<Runner>();
    std::weak_ptr<int> held = runner->alive;
    auto routine = runner->StartCoroutine(runner->Scaled(10));
    EXPECT_TRUE(routine.IsRunning());
    go->SetActive(false);
    EXPECT_FALSE(routine.IsRunning());  // deactivating the object stops its routines

    go->SetActive(true);
    {
        engine::LogCapture log;
        runner->StartCoroutine(runner->Outer());
        runner->StartCoroutine(runner->Throws());
        // 40 * 0.02 = 0.8 s, enough for the 0.5 s wait inside Outer.
        Engine::TickFrames(40, 0.02f);
        EXPECT_TRUE(log.Contains(engine::LogType::Exception, "routine failed"));
    }
    EXPECT_NE(std::find(runner->trace.begin(), runner->trace.end(), "outer:done"), runner->trace.end());

    // Switching the object off and on stops what is still running, so only the routine started
    // next is left when the component is destroyed.
    go->SetActive(false);
    go->SetActive(true);
    auto pending = runner->StartCoroutine(runner->Scaled(10));
    Object::DestroyImmediate(runner);
    EXPECT_FALSE(pending.IsRunning());
    // The pending handle is still in scope here, so this also shows that a handle does not keep
    // the coroutine frame alive.
    EXPECT_TRUE(held.expired());  // the routine frames and their locals are gone
    Engine::TickFrames(3, 0.5f);

    engine::LogCapture log;
    go->SetActive(false);
    auto other = go->AddComponent<Runner>();
    // On an inactive object StartCoroutine logs an error and hands back a routine that is not
    // running.
    EXPECT_FALSE(other->StartCoroutine(other->Scaled(1)).IsRunning());
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "inactive"));
}

TEST_F(Loop, InvokeRunsOnceWhenDueAndNotAfterCancelOrDestroy) {
    auto runner = GameObject::Create("runner")->AddComponent<Runner>();
    int calls = 0, canceled = 0, orphaned = 0;
    runner->Invoke([&] { ++calls; }, 0.5f);
    const auto id = runner->Invoke([&] { ++canceled; }, 0.5f);
    EXPECT_TRUE(runner->CancelInvoke(id));
    auto victim = GameObject::Create("victim")->AddComponent<Runner>();
    // Due after 0.1 s, so it would run in the first tick if destroying its component did not
    // cancel it.
    victim->Invoke([&] { ++orphaned; }, 0.1f);
    Object::DestroyImmediate(victim);
    Engine::TickFrames(2, 0.2f);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(runner->IsInvoking());
    // Two ticks reach 0.4 s, short of 0.5; the third reaches 0.6 and the call runs. The five ticks
    // after it show that it does not repeat.
    Engine::Tick(0.2f);
    EXPECT_EQ(calls, 1);
    Engine::TickFrames(5, 0.2f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(canceled, 0);
    EXPECT_EQ(orphaned, 0);
    EXPECT_FALSE(runner->IsInvoking());
}

}  // namespace
}  // namespace enginetest
