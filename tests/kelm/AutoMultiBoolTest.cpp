/*
 * Checks how bool cells, keyed by engine object or by int, combine into one value under OR or AND.
 * The tests write cells through the index operator and then read value(), which combines the live
 * cells and tells onValueChange when the result differs from the last one told. Listen collects
 * those calls in events, so the expected vectors fix both their number and their order.
 */
#include "kelm/AutoMultiBool.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"

namespace Kelm {
namespace {

class AutoMultiBoolTest : public ::testing::Test {
protected:
    void SetUp() override { engine::Engine::Reset(); }
    void TearDown() override { engine::Engine::Reset(); }

    void Listen(detail::KeyedMultiBool& target) {
        target.onValueChange = [this](bool v) { events.push_back(v); };
    }

    std::vector<bool> events;
};

TEST_F(AutoMultiBoolTest, DestroyedOwnerDropsOut) {
    AutoMultiBool multi;
    Listen(multi);
    auto a = engine::GameObject::Create("A");
    auto b = engine::GameObject::Create("B");
    multi[a]->SetValue(true);
    multi[b]->SetValue(false);
    EXPECT_TRUE(multi.value());
    EXPECT_EQ(multi[a], multi[a]);
    engine::Object::DestroyImmediate(a);
    // A's true must leave with its owner: B's false alone then makes the OR false. Otherwise a
    // destroyed object would hold the group at true.
    EXPECT_FALSE(multi.value());
    EXPECT_EQ(events, (std::vector<bool>{true, false}));

    engine::LogCapture log;
    multi.Log();
    ASSERT_EQ(log.Messages(engine::LogType::Log).size(), 1u);
    EXPECT_EQ(log.Messages(engine::LogType::Log)[0].find("A"), std::string::npos);  // A left the map
    EXPECT_TRUE(log.Contains("B (GameObject) False\n"));
}

TEST_F(AutoMultiBoolTest, AndWithoutOwnersReadsTrueAndReports) {
    AutoMultiBool multi(MultiBool::LogicMode::AND);
    Listen(multi);
    EXPECT_TRUE(multi.value());
    EXPECT_TRUE(multi.value());
    EXPECT_EQ(events, (std::vector<bool>{true}));
    auto a = engine::GameObject::Create("A");
    multi[a];  // a new cell is false
    EXPECT_FALSE(multi.value());
    multi.Clear();
    // Clear raises nothing itself: an empty AND would read true, yet lastValue is false and events
    // gets no third entry.
    EXPECT_TRUE(multi.lastValue == false);
    EXPECT_EQ(events, (std::vector<bool>{true, false}));
}

TEST_F(AutoMultiBoolTest, WithoutAListenerLastValueStays) {
    AutoMultiBool multi(MultiBool::LogicMode::AND);
    EXPECT_TRUE(multi.value());
    // lastValue records what a listener was told, so the first read after Listen still counts as a
    // change.
    EXPECT_FALSE(multi.lastValue);
    Listen(multi);
    EXPECT_TRUE(multi.value());
    EXPECT_EQ(events, (std::vector<bool>{true}));
    EXPECT_TRUE(multi.lastValue);
}

TEST_F(AutoMultiBoolTest, ListenerReadingTheValueAgainEnds) {
    AutoMultiBool multi(MultiBool::LogicMode::AND);
    int calls = 0;
    // The callback reads the value being reported. This ends only if the new value is recorded
    // before the callback runs; otherwise each nested read would report again.
    multi.onValueChange = [&](bool) {
        ++calls;
        multi.value();
    };
    EXPECT_TRUE(multi.value());
    EXPECT_EQ(calls, 1);

    AutoMultiBool_IntKey keyed;
    keyed.onValueChange = [&](bool) {
        ++calls;
        keyed.value();
    };
    keyed[1]->SetValue(true);
    EXPECT_TRUE(keyed.value());
    EXPECT_EQ(calls, 2);
}

TEST_F(AutoMultiBoolTest, NullOwnerIsRefused) {
    AutoMultiBool multi;
    EXPECT_THROW(multi[engine::Ref<engine::Object>()], std::invalid_argument);
    auto gone = engine::GameObject::Create("gone");
    engine::Object::DestroyImmediate(gone);
    EXPECT_THROW(multi[gone], std::invalid_argument);
}

TEST_F(AutoMultiBoolTest, IntKeyCombinesEveryKey) {
    AutoMultiBool_IntKey keyed;
    Listen(keyed);
    keyed[3]->SetValue(true);
    // Indexing alone adds a false cell for 4, which is enough to turn AND false.
    keyed[4];
    EXPECT_TRUE(keyed.value());
    keyed.logicMode = MultiBool::LogicMode::AND;
    EXPECT_FALSE(keyed.value());
    keyed.RemoveKey(4);
    // Key 99 was never added; removing it changes nothing.
    keyed.RemoveKey(99);
    EXPECT_TRUE(keyed.value());
    EXPECT_EQ(events, (std::vector<bool>{true, false, true}));

    engine::LogCapture log;
    keyed.Log();
    EXPECT_EQ(log.Messages(engine::LogType::Log), (std::vector<std::string>{"3 : 3 : True"}));
}

}  // namespace
}  // namespace Kelm
