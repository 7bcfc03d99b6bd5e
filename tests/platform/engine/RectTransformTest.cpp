/*
 * Checks how anchors, pivot, size delta and anchored position turn into local and world corners,
 * how a parent's resize reaches its children and copies, and how an orthographic camera maps world
 * units to pixels. The tests build small hierarchies, change a parent or the screen, and compare
 * the derived values with numbers worked out by hand. Screen size and the main camera are reached
 * through static calls, so the fixture brackets each test with an engine reset scope.
 */
#include <gtest/gtest.h>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/Screen.h"

namespace enginetest {
namespace {

using engine::RectTransform;
using engine::Vector2;
using engine::Vector3;

// Absolute tolerance per axis: the positions compared here reach about 1000 and come out of float
// sums and products.
void ExpectNear(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
    EXPECT_NEAR(a.z, b.z, 1e-3f);
}

// Counts size callbacks, which tells a rectangle that was resized from one that merely moved.
// Being Cloneable, it can be copied along with its object when the resizing test instantiates the
// corner.
struct Counter : engine::Cloneable<Counter>, engine::RectTransformDimensionsListener {
    int changes = 0;
    void OnRectTransformDimensionsChange() override { ++changes; }
};

class RectTransformTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so this is constructed before the body runs
    // and destroyed after the body's local references are gone.
    engine::EngineResetScope scope;
};

TEST_F(RectTransformTest, CornersFollowPivotAndAnchors) {
    auto parent = RectTransform::Create("parent");
    parent->SetSizeDelta({200, 100});  // centred pivot: local rect (-100, -50) .. (100, 50)
    parent->SetLocalPosition({1000, 500, 0});
    auto child = RectTransform::Create("child", parent.get());

    // The size is the anchor span times the parent's size plus sizeDelta, and the pivot sits at
    // the anchor point plus the anchored position. Third case: the parent's top-right corner is
    // (100, 50), moved by (-10, -5) to (90, 45); less the 40 by 20 size that is (50, 25), or
    // (1050, 525) in the world. Fourth case: 200 - 20 by 100 - 20 gives 180 by 80, hence (-90,
    // -40).
    struct Case {
        Vector2 anchorMin, anchorMax, pivot, sizeDelta, anchored;
        Vector3 localBL, localTR, worldBL;
    };
    const Case cases[] = {
        // Point anchors at the parent's centre, pivot in the middle.
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {40, 20}, {0, 0}, {-20, -10, 0}, {20, 10, 0}, {980, 490, 0}},
        // Pivot at the bottom-left: the rect starts at the pivot.
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {40, 20}, {0, 0}, {0, 0, 0}, {40, 20, 0}, {1000, 500, 0}},
        // Anchored to the parent's top-right corner, pivot top-right, moved in by (-10, -5).
        {{1, 1}, {1, 1}, {1, 1}, {40, 20}, {-10, -5}, {-40, -20, 0}, {0, 0, 0}, {1050, 525, 0}},
        // Stretched across the parent with a 10-unit inset on every side.
        {{0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -20}, {0, 0}, {-90, -40, 0}, {90, 40, 0}, {910, 460, 0}},
    };
    for (const Case& c : cases) {
        // One child serves all cases, so all five properties are set again and nothing carries
        // over from the case before.
        child->SetAnchorMin(c.anchorMin);
        child->SetAnchorMax(c.anchorMax);
        child->SetPivot(c.pivot);
        child->SetSizeDelta(c.sizeDelta);
        child->SetAnchoredPosition(c.anchored);
        const auto local = child->GetLocalCorners();
        const auto world = child->GetWorldCorners();
        ExpectNear(local[0], c.localBL);
        ExpectNear(local[2], c.localTR);
        EXPECT_NEAR(local[1].x, c.localBL.x, 1e-3f);  // top-left
        EXPECT_NEAR(local[1].y, c.localTR.y, 1e-3f);
        EXPECT_NEAR(local[3].x, c.localTR.x, 1e-3f);  // bottom-right
        EXPECT_NEAR(local[3].y, c.localBL.y, 1e-3f);
        ExpectNear(world[0], c.worldBL);
    }
}

TEST_F(RectTransformTest, ResizingKeepsAnchoredPositionsAndTellsListenersOfSizesThatChanged) {
    auto parent = RectTransform::Create("parent");
    parent->SetSizeDelta({200, 100});
    auto stretched = RectTransform::Create("stretched", parent.get());
    stretched->SetAnchorMin({0, 0});
    stretched->SetAnchorMax({1, 1});
    stretched->SetSizeDelta({0, 0});
    auto corner = RectTransform::Create("corner", parent.get());
    corner->SetAnchorMin({0, 1});
    corner->SetAnchorMax({0, 1});
    corner->SetAnchoredPosition({15, -5});
    // Added after the setup calls, so the counts cover just the changes below.
    auto stretchedCounter = stretched->gameObject().AddComponent<Counter>();
    auto cornerCounter = corner->gameObject().AddComponent<Counter>();

    // The stretched child spans the parent and takes its new size, with one callback although
    // width and height both change. The corner child's anchors coincide, so its size does not
    // depend on the parent's and its listener stays quiet.
    parent->SetSizeDelta({300, 160});
    EXPECT_EQ(stretched->rect().width, 300);
    EXPECT_EQ(stretched->rect().height, 160);
    EXPECT_EQ(stretchedCounter->changes, 1);
    EXPECT_EQ(cornerCounter->changes, 0);
    // Still 15 in from the left and 5 down from the top of the grown parent.
    EXPECT_EQ(corner->anchoredPosition(), Vector2(15, -5));
    // The grown parent's top-left corner lies at (-150, 80) from its centred pivot.
    ExpectNear(corner->localPosition(), {-150 + 15, 80 - 5, 0});

    corner->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 70);
    EXPECT_EQ(corner->rect().width, 70);
    EXPECT_EQ(cornerCounter->changes, 1);
    corner->SetOffsetMin({0, -30});
    EXPECT_EQ(corner->offsetMin(), Vector2(0, -30));

    // Copies keep the rectangle.
    auto copy = engine::Object::Instantiate(engine::Ref<engine::GameObject>(&corner->gameObject()), parent.get());
    auto copied = copy->GetComponent<RectTransform>();
    // Stops the test here on failure, since the next lines dereference the copy.
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->rect().size(), corner->rect().size());
    EXPECT_EQ(copied->anchorMin(), Vector2(0, 1));

    // A template made without a parent rectangle: under a real one its corner child sits in the corner.
    auto templ = RectTransform::Create("template");
    templ->SetAnchorMin({0, 0});
    templ->SetAnchorMax({1, 1});
    templ->SetSizeDelta({0, 0});
    auto button = RectTransform::Create("button", templ.get());
    button->SetAnchorMin({1, 0});
    button->SetAnchorMax({1, 0});
    button->SetAnchoredPosition({-80, 200});
    auto placed = engine::Object::Instantiate(engine::Ref<engine::GameObject>(&templ->gameObject()), parent.get());
    // Find answers a plain Transform; the cast also proves that the copied child is still a
    // rectangle.
    auto* placedButton = dynamic_cast<RectTransform*>(placed->transform().Find("button"));
    ASSERT_NE(placedButton, nullptr);
    EXPECT_EQ(placedButton->anchoredPosition(), Vector2(-80, 200));
    // Stretched over the 300 by 160 parent, the copy has its bottom-right corner at (150, -80),
    // and (-80, 200) from there is (70, 120).
    ExpectNear(placedButton->localPosition(), {150 - 80, -80 + 200, 0});
}

TEST_F(RectTransformTest, OrthographicCameraMapsItsViewOntoTheScreenAndSeesScreenChanges) {
    engine::Screen::SetResolution(800, 600);
    auto go = engine::GameObject::Create("cam");
    auto camera = go->AddComponent<engine::Camera>();
    go->SetTag("MainCamera");
    go->transform().SetPosition({10, 0, -10});
    camera->SetOrthographicSize(3);  // 6 units high, 8 wide
    EXPECT_EQ(engine::Camera::main(), camera);
    // 600 pixels over 6 units is 100 pixels a unit, so x = 14 lands at 400 + 4 * 100 = 800. The
    // third value is the distance from the camera: 0 - (-10) = 10.
    ExpectNear(camera->WorldToScreenPoint({10, 0, 0}), {400, 300, 10});
    ExpectNear(camera->WorldToScreenPoint({14, 3, 0}), {800, 600, 10});
    ExpectNear(camera->ScreenToWorldPoint({0, 0, 10}), {6, -3, 0});
    // A square screen narrows the view to 6 units, which puts x = 13 on the right edge. With the
    // old 8-unit width it would land at 300 + 3 * 75 = 525.
    engine::Screen::SetResolution(600, 600);
    ExpectNear(camera->WorldToScreenPoint({13, 3, 0}), {600, 600, 10});
}

}  // namespace
}  // namespace enginetest
