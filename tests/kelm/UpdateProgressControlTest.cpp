/*
 * Tests a queue of steps in which only the head gets turns. Add calls a step's init at once;
 * Update calls updateStart before the first turn, then updateAction once per call until it returns
 * true, then updateEnd. The ended head stays queued until the next Update removes it and moves on
 * to the step behind it. The steps record their callbacks in the fixture's transcript.
 */
#include "kelm/UpdateProgressControl.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace Kelm {
namespace {

class UpdateProgressControlTest : public ::testing::Test {
protected:
    // A step that records its callbacks and finishes on its `turns`-th turn.
    UpdateProgressControl::Node Step(const std::string& name, int turns) {
        UpdateProgressControl::Node node;
        node.init = [this, name](UpdateProgressControl::Node&) { calls.push_back(name + ":init"); };
        node.updateStart = [this, name](UpdateProgressControl::Node&) { calls.push_back(name + ":start"); };
        // The counter lives in the closure, so each step counts its own turns. The timer is
        // written in whole tenths of a second, so 0.1 shows as 1.
        node.updateAction = [this, name, turns, count = 0](float, float, UpdateProgressControl::Node& self) mutable {
            calls.push_back(name + ":turn@" + std::to_string(static_cast<int>(self.timer * 10)));
            return ++count >= turns;
        };
        node.updateEnd = [this, name](UpdateProgressControl::Node&) { calls.push_back(name + ":end"); };
        return node;
    }

    UpdateProgressControl control;
    std::vector<std::string> calls;
};

// The timer grows after the turn: the two turns of a see 0 and 0.1, and it then stands at 0.2.
// Step b starts from 0 on its own timer although the control's time is 0.2 by then.
TEST_F(UpdateProgressControlTest, OnlyTheHeadTurnsAndAnEndedHeadLeavesOnTheNextUpdate) {
    auto first = control.Add(Step("a", 2));
    control.Add(Step("b", 1));
    control.Update(0, 0.1f);
    EXPECT_EQ(first->ProgressState, ProgressState::Progressing);
    control.Update(0.1f, 0.1f);
    EXPECT_EQ(first->ProgressState, ProgressState::Ended);
    EXPECT_FLOAT_EQ(first->timer, 0.2f);
    control.Update(0.2f, 0.1f);
    EXPECT_FALSE(control.DisplayEnd());  // b ended but is still queued
    control.Update(0.3f, 0.1f);
    EXPECT_TRUE(control.DisplayEnd());
    EXPECT_EQ(calls, (std::vector<std::string>{"a:init", "b:init", "a:start", "a:turn@0", "a:turn@1", "a:end",
                                               "b:start", "b:turn@0", "b:end"}));
}

// An empty queue is left alone. Otherwise b gets its end callback although it never started, and
// the queue is empty at once, without another Update.
TEST_F(UpdateProgressControlTest, SetAllNodeDisplayEndEndsEveryStepOnceInOrder) {
    control.SetAllNodeDisplayEnd();
    EXPECT_TRUE(calls.empty());
    auto a = control.Add(Step("a", 5));
    auto b = control.Add(Step("b", 5));
    control.Update(0, 0.1f);
    calls.clear();
    control.SetAllNodeDisplayEnd();
    EXPECT_TRUE(control.DisplayEnd());
    EXPECT_EQ(calls, (std::vector<std::string>{"a:end", "b:end"}));
    // The handle from Add still works after the step has left the queue.
    EXPECT_EQ(b->ProgressState, ProgressState::Ended);
}

// Ends only the head and leaves it queued, so a second call reaches the same step and runs
// updateEnd again. The next Update removes it.
TEST_F(UpdateProgressControlTest, SetCurrentNodeDisplayEndCallsUpdateEndWhateverTheState) {
    control.SetCurrentNodeDisplayEnd();
    auto a = control.Add(Step("a", 5));
    calls.clear();
    control.SetCurrentNodeDisplayEnd();  // never started
    control.SetCurrentNodeDisplayEnd();  // already ended
    EXPECT_EQ(calls, (std::vector<std::string>{"a:end", "a:end"}));
    control.Update(0, 0.1f);
    EXPECT_TRUE(control.DisplayEnd());
}

// The step is refused before it is queued, so the queue stays empty.
TEST_F(UpdateProgressControlTest, StepWithoutUpdateActionIsRefused) {
    EXPECT_THROW(control.Add(UpdateProgressControl::Node{}), std::invalid_argument);
    EXPECT_TRUE(control.DisplayEnd());
}

// Adding 64 steps makes the queue grow while its head is running, which must not disturb that
// step. The second Update removes the adder and runs x0 alone.
TEST_F(UpdateProgressControlTest, StepMayAddStepsDuringItsTurn) {
    UpdateProgressControl::Node adder;
    adder.updateAction = [this](float, float, UpdateProgressControl::Node&) {
        for (int i = 0; i < 64; ++i) control.Add(Step("x" + std::to_string(i), 1));
        return true;
    };
    control.Add(std::move(adder));
    control.Update(0, 0.1f);
    control.Update(0, 0.1f);
    EXPECT_EQ(calls.back(), "x0:end");
}

// The queue is emptied while its head is still in its turn. The step must outlive that, and its
// timer still gets the 0.1 for the turn.
TEST_F(UpdateProgressControlTest, StepMayEndAllStepsDuringItsTurn) {
    int endCalls = 0;
    UpdateProgressControl::Node ender;
    ender.updateEnd = [&endCalls](UpdateProgressControl::Node&) { ++endCalls; };
    ender.updateAction = [this](float, float, UpdateProgressControl::Node&) {
        control.SetAllNodeDisplayEnd();
        return true;
    };
    auto step = control.Add(std::move(ender));
    control.Update(0, 0.1f);
    EXPECT_EQ(endCalls, 1);  // not again for the true it returned
    EXPECT_TRUE(control.DisplayEnd());
    EXPECT_FLOAT_EQ(step->timer, 0.1f);
}

}  // namespace
}  // namespace Kelm
