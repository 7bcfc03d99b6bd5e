/*
 * Checks cells that are handed out as shared handlers and combined by their owner: MultiBool by OR
 * or AND, MultiFloat by sum. A MultiBool recombines when a cell is written, SetAll runs or
 * ReCalculate is called, and its value() only returns the stored result. The fixture records
 * onValueChange calls, so the tests can tell a change from a repeated write.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kelm/MultiBool.h"
#include "kelm/MultiFloat.h"

namespace Kelm {
namespace {

class MultiBoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        multi.onValueChange = [this](bool v) { events.push_back(v); };
    }
    MultiBool multi;
    std::vector<bool> events;
};

TEST_F(MultiBoolTest, OrRaisesOnlyOnChange) {
    EXPECT_FALSE(multi.value());
    auto h = multi.GetNewHandler();
    EXPECT_FALSE(multi.value());
    EXPECT_TRUE(events.empty());
    h->SetValue(true);
    h->SetValue(true);
    EXPECT_TRUE(multi.value());
    EXPECT_EQ(events, (std::vector<bool>{true}));
    multi.GetNewHandler();
    multi.SetAll(false);
    EXPECT_EQ(events, (std::vector<bool>{true, false}));
}

TEST_F(MultiBoolTest, AndNeedsEveryCellAndRecombinesOnlyWhenAsked) {
    multi.logicMode = MultiBool::LogicMode::AND;
    EXPECT_FALSE(multi.value());
    // Changing logicMode alone leaves the stored false; ReCalculate applies the AND, which is true
    // over no cells.
    multi.ReCalculate();
    EXPECT_TRUE(multi.value());
    EXPECT_EQ(events, (std::vector<bool>{true}));

    auto a = multi.GetNewHandler();
    auto b = multi.GetNewHandler();
    a->SetValue(false);
    events.clear();
    std::vector<bool> afterEachWrite;
    a->onValueChange = [&](bool) { afterEachWrite.push_back(multi.value()); };
    b->onValueChange = [&](bool) { afterEachWrite.push_back(multi.value()); };
    // Cells are written one by one, and the group recombines before the cell's own listener runs.
    // After a the AND is still false because of b; after b it is true, which gives {false, true}
    // and a single group event.
    multi.SetAll(true);
    EXPECT_EQ(afterEachWrite, (std::vector<bool>{false, true}));
    EXPECT_EQ(events, (std::vector<bool>{true}));
}

TEST_F(MultiBoolTest, RemovedCellStillRecombinesOverTheRest) {
    auto a = multi.GetNewHandler();
    auto b = multi.GetNewHandler();
    b->SetValue(true);
    multi.RemoveHandler(b);
    EXPECT_FALSE(multi.Contains(b));
    EXPECT_TRUE(multi.value());  // removing does not recombine
    // b already holds true and is no longer in the group, yet the write still triggers a
    // recombination. Only a's false is left to combine.
    b->SetValue(true);
    EXPECT_FALSE(multi.value());
    EXPECT_EQ(events, (std::vector<bool>{true, false}));
    multi.RemoveHandler(b);  // absent: nothing
    EXPECT_TRUE(multi.Contains(a));
}

TEST_F(MultiBoolTest, SetAllWhileListenersChangeTheCells) {
    auto a = multi.GetNewHandler();
    auto b = multi.GetNewHandler();
    std::vector<std::shared_ptr<RefBool>> added;
    a->onValueChange = [&](bool) {
        multi.RemoveHandler(b);
        multi.RemoveHandler(a);
        added.push_back(multi.GetNewHandler());
    };
    // The first listener removes both cells and adds one. SetAll still writes b, which was present
    // at the call, and leaves the new cell at false.
    multi.SetAll(true);
    EXPECT_TRUE(a->value());
    EXPECT_TRUE(b->value());
    ASSERT_EQ(added.size(), 1u);
    EXPECT_FALSE(added[0]->value());
}

TEST(MultiBoolLifetimeTest, CellOutlivesItsMultiBool) {
    std::shared_ptr<RefBool> cell;
    {
        MultiBool multi;
        cell = multi.GetNewHandler();
    }
    bool told = false;
    cell->onValueChange = [&told](bool v) { told = v; };
    // The cell must not reach for its destroyed group here; its own listener still runs.
    cell->SetValue(true);
    EXPECT_TRUE(told);
}

TEST(MultiFloatTest, SumsItsCells) {
    MultiFloat sum;
    EXPECT_EQ(sum.value(), 0);
    // The handler is a plain field with no change event, so the sum has to pick up values written
    // after the cell was handed out.
    sum.GetNewHandler()->value = 1;
    auto two = sum.GetNewHandler();
    two->value = 2;
    sum.GetNewHandler()->value = 3.5f;
    EXPECT_FLOAT_EQ(sum.value(), 6.5f);
    sum.RemoveHandler(two);
    EXPECT_FLOAT_EQ(sum.value(), 4.5f);
    sum.SetAll(2);
    EXPECT_FLOAT_EQ(sum.value(), 4);
}

}  // namespace
}  // namespace Kelm
