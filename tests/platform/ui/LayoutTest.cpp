/*
 * Drives the layout components through whole engine frames and compares the resulting rectangles
 * with numbers worked out by hand. Each test builds objects under the fixture's canvas, sets
 * properties and then calls Engine::Tick, because the results are read only after a frame has run
 * the layout. Cells turns the children's corners into offsets from the parent's top-left, so the
 * expected values read like positions on a page. The last two tests cover when layout happens
 * within a frame and how the canvas follows the screen.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ui/CanvasScaler.h"
#include "ui/ContentSizeFitter.h"
#include "ui/GridLayoutGroup.h"
#include "ui/LayoutGroup.h"
#include "ui/Text.h"
#include "UiFixture.h"

namespace uitest {
namespace {

using engine::RectTransform;
using engine::Vector2;
using platform::GridLayoutGroup;

class LayoutTest : public UiTest {
protected:
    // Top-left corner of each child, from the parent's top-left corner (y grows downwards).
    static std::vector<Vector2> Cells(RectTransform& parent) {
        std::vector<Vector2> out;
        const engine::Rect pr = parent.rect();
        for (int i = 0; i < parent.childCount(); ++i) {
            // Each child has to be a RectTransform, as the cast result is used directly.
            auto* child = dynamic_cast<RectTransform*>(parent.GetChild(i));
            const auto corners = child->GetLocalCorners();
            // Going through world space takes the child's own pivot, anchors and scale into
            // account. Corner 1 is the top-left. In a 400 x 300 parent with a centred pivot, a
            // corner at (-195, 143) comes out as (5, 7).
            const engine::Vector3 tl = parent.InverseTransformPoint(child->TransformPoint(corners[1]));
            out.emplace_back(tl.x - pr.xMin(), pr.yMax() - tl.y);
        }
        return out;
    }
};

TEST_F(LayoutTest, GridPlacesFiveCellsByConstraintCornerAndAxis) {
    auto grid = Child("Grid", nullptr, {400, 300});
    auto layout = grid->gameObject().AddComponent<GridLayoutGroup>();
    layout->SetCellSize({50, 40});
    layout->SetSpacing({10, 5});
    // Only the left (5) and top (7) padding are set, which puts the first cell at (5, 7).
    layout->SetPadding({5, 0, 7, 0});
    layout->SetConstraint(GridLayoutGroup::Constraint::FixedColumnCount);
    layout->SetConstraintCount(2);
    // The cells start as 1 x 1, so the 50 x 40 checked below can only come from the grid.
    for (int i = 0; i < 5; ++i) Child("Cell" + std::to_string(i), grid.get(), {1, 1});
    engine::Engine::Tick(0.1f);

    // One step is a cell plus its spacing, 60 across and 45 down, so the third cell wraps to (5, 7
    // + 45).
    EXPECT_EQ(Cells(*grid), (std::vector<Vector2>{{5, 7}, {65, 7}, {5, 52}, {65, 52}, {5, 97}}));
    auto* cell = dynamic_cast<RectTransform*>(grid->GetChild(0));
    EXPECT_EQ(cell->rect().size(), Vector2(50, 40));
    EXPECT_TRUE(layout->tracker().Drives(*cell, platform::DrivenTransformProperties::SizeDeltaX |
                                                    platform::DrivenTransformProperties::AnchoredPositionY));
    // Two columns of 50 with 10 between, plus padding; three rows of 40 with 5 between.
    EXPECT_EQ(layout->preferredWidth(), 115);
    EXPECT_EQ(layout->preferredHeight(), 137);

    // Filled column by column from the lower right, two rows.
    layout->SetConstraint(GridLayoutGroup::Constraint::FixedRowCount);
    // Five cells in two rows need three columns, so the lower right cell is at x = 5 + 2 * 60 and
    // y = 7 + 45. Filling goes upwards, then one column to the left, and the slot at (5, 7) stays
    // empty.
    layout->SetStartCorner(GridLayoutGroup::Corner::LowerRight);
    layout->SetStartAxis(GridLayoutGroup::Axis::Vertical);
    engine::Engine::Tick(0.1f);
    EXPECT_EQ(Cells(*grid), (std::vector<Vector2>{{125, 52}, {125, 7}, {65, 52}, {65, 7}, {5, 52}}));

    // Flexible: as many 50-wide columns as 190 units hold (3), centred in the middle.
    grid->SetSizeDelta({190, 300});
    layout->SetPadding({});
    // A fourth column would need 4 * 50 + 3 * 10 = 230 units.
    layout->SetConstraint(GridLayoutGroup::Constraint::Flexible);
    layout->SetStartCorner(GridLayoutGroup::Corner::UpperLeft);
    layout->SetStartAxis(GridLayoutGroup::Axis::Horizontal);
    layout->SetChildAlignment(platform::TextAnchor::MiddleCenter);
    engine::Engine::Tick(0.1f);
    // 170 wide and 85 high of cells in 190 x 300: offsets 10 and 107.5.
    EXPECT_EQ(Cells(*grid), (std::vector<Vector2>{{10, 107.5f}, {70, 107.5f}, {130, 107.5f}, {10, 152.5f}, {70, 152.5f}}));
}

TEST_F(LayoutTest, VerticalGroupStacksControlledChildrenAndFollowsNewChildren) {
    auto column = Child("Column", nullptr, {100, 300});
    auto layout = column->gameObject().AddComponent<platform::VerticalLayoutGroup>();
    layout->SetSpacing(4);
    // With height control on and expansion off, a row gets the preferred height of its text and
    // the rest of the 300 units stays empty.
    layout->SetChildControlHeight(true);
    layout->SetChildForceExpandHeight(false);
    for (int i = 0; i < 2; ++i) {
        auto row = Child("Row" + std::to_string(i), column.get(), {10, 10});
        auto text = row->gameObject().AddComponent<platform::Text>();
        text->SetFontSize(10);
        // At font size 10 a line is 10 high, so the rows are 10 and 20 high. The second starts at
        // 10 + 4, and the total is 10 + 4 + 20 = 34.
        text->SetText(i == 0 ? "a" : "a\nb");
    }
    engine::Engine::Tick(0.1f);
    EXPECT_EQ(Cells(*column), (std::vector<Vector2>{{0, 0}, {0, 14}}));
    EXPECT_EQ(dynamic_cast<RectTransform*>(column->GetChild(1))->rect().size(), Vector2(10, 20));  // width is not controlled
    EXPECT_EQ(layout->preferredHeight(), 34);

    // A plain child added later is picked up by the next frame.
    Child("Row2", column.get(), {10, 10});
    engine::Engine::Tick(0.1f);
    // The 34 units already used plus one more spacing of 4.
    EXPECT_EQ(Cells(*column).back(), Vector2(0, 38));
}

// Changes a text as late as LateUpdate, so that a layout done earlier in the frame would miss it.
struct LateWriter : engine::Cloneable<LateWriter> {
    engine::Ref<platform::Text> text;
    void LateUpdate() override { text->SetText("abcd"); }
};

TEST_F(LayoutTest, ChangesMadeInLateUpdateAreLaidOutInTheSameFrame) {
    auto rt = Child("Label", nullptr, {10, 10});
    auto text = rt->gameObject().AddComponent<platform::Text>();
    text->SetFontSize(10);
    auto fitter = rt->gameObject().AddComponent<platform::ContentSizeFitter>();
    fitter->SetHorizontalFit(platform::ContentSizeFitter::FitMode::PreferredSize);
    rt->gameObject().AddComponent<LateWriter>()->text = text;
    // One Tick has to cover LateUpdate, then the fitter, then the mesh. The four glyphs of 10 give
    // the width of 40, and four vertices each give 16.
    engine::Engine::Tick(0.1f);
    EXPECT_EQ(rt->rect().width, 40);
    EXPECT_EQ(text->mesh().currentVertCount(), 16);
}

TEST_F(LayoutTest, CanvasTakesTheScreenSizeAndScaleFactorAfterAScreenChange) {
    auto scaler = canvasRect->gameObject().AddComponent<platform::CanvasScaler>();
    scaler->SetUiScaleMode(platform::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    // With the height matched, the scale is the screen height over 600: 1 at first, 4/3 in
    // portrait. The portrait canvas is then 600 / (4/3) = 450 units wide and still 600 high.
    scaler->SetReferenceResolution({400, 600});
    scaler->SetMatchWidthOrHeight(1);  // match the height
    auto stretched = Child("Full", nullptr, {0, 0});
    // Anchors at opposite corners with a zero size delta make the child fill the canvas, so its
    // rect shows the canvas size.
    stretched->SetAnchorMin({0, 0});
    stretched->SetAnchorMax({1, 1});
    engine::Engine::Tick(0.1f);
    EXPECT_EQ(canvas->scaleFactor(), 1);
    EXPECT_EQ(stretched->rect().size(), Vector2(800, 600));

    engine::Screen::SetOrientation(engine::ScreenOrientation::Portrait);  // 600 x 800
    engine::Engine::Tick(0.1f);
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 800.0f / 600.0f);
    // 4/3 has no exact float, so sizes derived from it are compared with a tolerance.
    EXPECT_NEAR(stretched->rect().width, 450, 1e-3);
    EXPECT_NEAR(stretched->rect().height, 600, 1e-3);
    // Overlay canvases put their pixels at world (x, y): the corner sits at the screen's corner.
    const auto corners = stretched->GetWorldCorners();
    EXPECT_NEAR(corners[2].x, 600, 1e-2);
    EXPECT_NEAR(corners[2].y, 800, 1e-2);
}

}  // namespace
}  // namespace uitest
