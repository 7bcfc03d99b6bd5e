/*
 * Checks that a world object with sprites gets a UI proxy that covers it and passes clicks and
 * drags back. ObjectButton measures its bounds from the sprites' physics shapes,
 * ObjectButtonCanvas makes an ObjectButtonMap proxy from a template, and the proxy is then fitted
 * to the bounds. The canvas must be live before a button is added, or the button gets no proxy.
 * Bounds and refit follow one another, so tests tick two frames before looking at the proxy and
 * one when only bounds matter. The last test checks the fitting thresholds without any scene.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/Screen.h"
#include "engine/Transform.h"
#include "kelm/ObjectButton.h"
#include "kelm/ObjectButtonFit.h"
#include "render/Sprite.h"
#include "render/SpriteRenderer.h"
#include "ui/Button.h"
#include "ui/Canvas.h"
#include "ui/CanvasGroup.h"
#include "ui/EventSystem.h"
#include "ui/Image.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;

// An 800 x 600 overlay canvas: world space is screen pixels, the canvas origin at (400, 300).
// World objects are scaled by 100, so one sprite unit is 100 pixels.
class ObjectButtonTest : public ::testing::Test {
protected:
    ObjectButtonTest() {
        engine::Screen::SetResolution(800, 600);
        auto canvasRect = engine::RectTransform::Create("Canvas");
        canvasRect->gameObject().AddComponent<platform::Canvas>();
        buttonCanvas = canvasRect->gameObject().AddComponent<ObjectButtonCanvas>();
        auto proxy = engine::RectTransform::Create("proxy", canvasRect.get());
        // The template stays inactive so that it takes no clicks itself; proxies made from it
        // become active once there is something to cover.
        proxy->gameObject().SetActive(false);
        auto group = proxy->gameObject().AddComponent<platform::CanvasGroup>();
        proxy->gameObject().AddComponent<platform::Image>();
        proxy->gameObject().AddComponent<platform::Button>();
        proxy->gameObject().AddComponent<ObjectButtonMap>()->canvasGroup = group;
        buttonCanvas->buttonMapPrefab = engine::Ref<GameObject>(&proxy->gameObject());
        // The canvas needs its layout before the first button is placed, since proxy positions are
        // measured from its origin.
        platform::Canvas::ForceUpdateCanvases();
    }

    static std::shared_ptr<engine::Sprite> ShapedSprite(std::vector<Vector2> shape) {
        auto sprite = engine::Sprite::Create("shaped", engine::Rect(0, 0, 100, 100));
        // The points form one path. An empty list therefore means a shape without points, which is
        // not the same as a sprite with no shape at all.
        sprite->OverridePhysicsShape({std::move(shape)});
        return sprite;
    }
    engine::Ref<ObjectButton> Button(const std::string& name, Vector3 position, std::shared_ptr<engine::Sprite> sprite) {
        auto go = GameObject::Create(name);
        go->transform().SetPosition(position);
        go->transform().SetLocalScale({100, 100, 100});
        // A null sprite means no renderer at all, which is how a button with nothing to measure is
        // made.
        if (sprite) go->AddComponent<engine::SpriteRenderer>()->SetSprite(std::move(sprite));
        return go->AddComponent<ObjectButton>();
    }
    // Bounds, then the refit that follows them.
    static void Frames(int n = 2) { engine::Engine::TickFrames(n, 0.02f); }
    // Valid only while the button has a proxy; a button made without a live canvas has none.
    static engine::RectTransform& Proxy(const ObjectButton& button) { return *button.objectButtonMap->rectTransform; }

    // Members are constructed before the constructor's body runs, so the scope is in place before
    // the canvas is built.
    engine::EngineResetScope scope;
    engine::Ref<ObjectButtonCanvas> buttonCanvas;
};

TEST_F(ObjectButtonTest, ProxyCoversThePhysicsShapeAndTakesClicks) {
    auto button = Button("crate", {500, 300, 0}, ShapedSprite({{-0.5f, -0.25f}, {0.5f, 0.25f}, {0, 0.1f}}));
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    Frames();
    EXPECT_EQ(button->bounds.center, Vector3(500, 300, 0));
    // The extremes count, not the number of points: x runs from -0.5 to 0.5 and y from -0.25 to
    // 0.25, times 100, so the half sizes are 50 and 25. The point (0, 0.1) lies inside and adds
    // nothing.
    EXPECT_EQ(button->bounds.extents, Vector3(50, 25, 0));
    ASSERT_TRUE(button->objectButtonMap);
    EXPECT_TRUE(button->objectButtonMap->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(Proxy(*button).rect().width, 100);
    EXPECT_FLOAT_EQ(Proxy(*button).rect().height, 50);
    // World x 500 less the canvas origin at 400 gives 100.
    EXPECT_EQ(Proxy(*button).localPosition(), Vector3(100, 0, 0));

    platform::EventSystem::Click(Vector2(520, 310));
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(button->Contains({520, 310}));
    EXPECT_FALSE(button->Contains({700, 300}));
    EXPECT_EQ(ObjectButtonCanvas::ScreenToLocalPosition({400, 200}), Vector2(400, 200));
}

TEST_F(ObjectButtonTest, WithoutShapesABoxOfHalfAUnit) {
    auto button = Button("plain", {400, 300, 0}, engine::Sprite::Create("bare", engine::Rect(0, 0, 10, 10)));
    Frames();
    // A box of 0.5 per side times 100 is 50 wide, so the half size is 25. It has depth as well,
    // unlike bounds taken from flat shapes.
    EXPECT_EQ(button->bounds.extents, Vector3(25, 25, 25));
    EXPECT_FLOAT_EQ(Proxy(*button).rect().width, 50);
    EXPECT_FLOAT_EQ(Proxy(*button).rect().height, 50);
}

TEST_F(ObjectButtonTest, AShapeWithoutPointsContributesNothing) {
    auto button = Button("hollow", {400, 300, 0}, ShapedSprite({}));
    auto child = GameObject::Create("part");
    child->transform().SetParent(&button->transform(), false);
    child->transform().SetLocalPosition({1, 0, 0});
    child->AddComponent<engine::SpriteRenderer>()->SetSprite(ShapedSprite({{-0.5f, -0.5f}, {0.5f, 0.5f}}));
    Frames();
    // Only the child counts: it sits at 400 + 1 × 100 = 500. If the pointless shape added its own
    // position, the bounds would be drawn out towards 400.
    EXPECT_EQ(button->bounds.center, Vector3(500, 300, 0));
    EXPECT_EQ(button->bounds.extents, Vector3(50, 50, 0));
    EXPECT_FALSE(button->Contains({200, 300}));

    auto alone = Button("alone", {400, 300, 0}, ShapedSprite({}));
    Frames();
    EXPECT_EQ(alone->bounds.extents, Vector3(25, 25, 25));  // the half-unit box
}

TEST_F(ObjectButtonTest, NoRendererHidesTheProxyUntilOneIsAdded) {
    auto button = Button("empty", {400, 300, 0}, nullptr);
    Frames();
    EXPECT_EQ(button->bounds.size(), Vector3::zero());
    // The proxy exists but is switched off, so an object with nothing to show blocks no clicks.
    EXPECT_FALSE(button->objectButtonMap->gameObject().activeSelf());
    // The renderer is found without enabling the button again. Its shape spans 2 units, so the
    // proxy becomes 200 wide.
    button->gameObject().AddComponent<engine::SpriteRenderer>()->SetSprite(ShapedSprite({{-1, -1}, {1, 1}}));
    Frames();
    EXPECT_TRUE(button->objectButtonMap->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(Proxy(*button).rect().width, 200);
}

TEST_F(ObjectButtonTest, SmallMovesCauseNoRefit) {
    auto button = Button("crate", {400, 300, 0}, ShapedSprite({{-0.5f, -0.5f}, {0.5f, 0.5f}}));
    Frames();
    const int refits = button->objectButtonMap->refitCount();
    Frames(5);
    EXPECT_EQ(button->objectButtonMap->refitCount(), refits);  // nothing moved
    button->transform().SetPosition({400.005f, 300, 0});
    Frames();
    // A move of 0.005 is within the tolerance, so the proxy keeps its old place at x 0. The later
    // move to 400.02 is beyond it and costs exactly one refit.
    EXPECT_EQ(button->objectButtonMap->refitCount(), refits);
    EXPECT_EQ(Proxy(*button).localPosition().x, 0);
    button->transform().SetPosition({400.02f, 300, 0});
    Frames();
    EXPECT_EQ(button->objectButtonMap->refitCount(), refits + 1);
    EXPECT_NEAR(Proxy(*button).localPosition().x, 0.02f, 1e-3);
}

TEST_F(ObjectButtonTest, InteractableAndDisableClickGateEvents) {
    auto button = Button("crate", {400, 300, 0}, ShapedSprite({{-0.5f, -0.5f}, {0.5f, 0.5f}}));
    int clicks = 0;
    int drags = 0;
    int endDrags = 0;
    button->onClick.AddListener([&] { ++clicks; });
    button->onDrag = [&](platform::PointerEventData&) { ++drags; };
    button->onEndDrag = [&](platform::PointerEventData&) { ++endDrags; };
    Frames();
    auto dragAcross = [] {
        platform::EventSystem::BeginDrag({400, 300});
        platform::EventSystem::Drag({410, 300});
        platform::EventSystem::EndDrag({420, 300});
    };

    button->SetInteractable(false);
    EXPECT_FALSE(button->objectButtonMap->canvasGroup->interactable());
    platform::EventSystem::Click(Vector2(400, 300));
    dragAcross();
    // This call goes past the event system and the canvas group, so the click handling itself has
    // to respect interactable.
    button->objectButtonMap->OnClick();
    EXPECT_EQ(clicks + drags + endDrags, 0);

    button->SetInteractable(true);
    // DisableClick stops clicks alone; the drag below must still arrive.
    button->DisableClick = true;
    platform::EventSystem::Click(Vector2(400, 300));
    dragAcross();
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(endDrags, 1);
    button->DisableClick = false;
    platform::EventSystem::Click(Vector2(400, 300));
    EXPECT_EQ(clicks, 1);
}

TEST_F(ObjectButtonTest, DisablingDestroysTheProxyAndEnablingMakesANewOne) {
    auto button = Button("crate", {400, 300, 0}, ShapedSprite({{-0.5f, -0.5f}, {0.5f, 0.5f}}));
    Frames();
    engine::Ref<ObjectButtonMap> first = button->objectButtonMap;
    EXPECT_EQ(buttonCanvas->buttonCount(), 1u);
    button->SetEnabled(false);
    // The button leaves the canvas's count at once, while the proxy object is gone only after the
    // next frame.
    EXPECT_EQ(buttonCanvas->buttonCount(), 0u);
    Frames(1);
    EXPECT_FALSE(first);
    button->SetEnabled(true);
    // Enabling makes the new proxy right away, but it needs the usual two frames to be measured
    // and switched on.
    EXPECT_TRUE(button->objectButtonMap);
    EXPECT_NE(button->objectButtonMap, first);
    Frames();
    EXPECT_TRUE(button->objectButtonMap->gameObject().activeSelf());

    // Registering again keeps the one proxy, so disabling leaves none behind.
    const engine::Ref<ObjectButtonMap> proxy = button->objectButtonMap;
    ObjectButtonCanvas::AddObjectButton(*button);
    EXPECT_EQ(buttonCanvas->buttonCount(), 1u);
    EXPECT_EQ(button->objectButtonMap, proxy);
    EXPECT_EQ(proxy->transform().parent()->childCount(), 2);  // the template and the proxy
    button->SetEnabled(false);
    EXPECT_EQ(buttonCanvas->buttonCount(), 0u);
    Frames(1);
    EXPECT_FALSE(proxy);
    // The one child left is the template.
    EXPECT_EQ(buttonCanvas->transform().childCount(), 1);
}

TEST_F(ObjectButtonTest, ShapeExtremesAreReadOncePerSprite) {
    auto sprite = ShapedSprite({{-0.5f, -0.5f}, {0.5f, 0.5f}});
    auto a = Button("a", {200, 300, 0}, sprite);
    // This frame makes the first button read the shape; without it the changed shape below would
    // be the first one seen.
    Frames(1);
    sprite->OverridePhysicsShape({{{-2, -2}, {2, 2}}});
    auto b = Button("b", {600, 300, 0}, sprite);
    Frames(1);
    // With the new shape the half size would be 2 × 100 = 200; the stored extremes give 0.5 × 100
    // = 50.
    EXPECT_EQ(b->bounds.extents, Vector3(50, 50, 0));  // the cached extremes
}

TEST_F(ObjectButtonTest, TurnedOrMirroredObjectsKeepPositiveExtents) {
    auto button = Button("mirrored", {400, 300, 0}, ShapedSprite({{-0.5f, -0.25f}, {0.5f, 0.25f}}));
    button->transform().SetLocalScale({-100, 100, 100});
    Frames(1);
    // A negative scale swaps the left and right extremes. They have to be put in order again, or
    // the half width would come out as -50 and the proxy could not be sized.
    EXPECT_EQ(button->bounds.extents, Vector3(50, 25, 0));
    button->transform().SetLocalScale({100, 100, 100});
    button->transform().SetLocalEulerAngles({0, 0, 180});
    Frames(1);
    // The half turn is not exact in floats, so these are compared with a tolerance.
    EXPECT_NEAR(button->bounds.extents.x, 50, 1e-3);
    EXPECT_NEAR(button->bounds.extents.y, 25, 1e-3);
}

TEST_F(ObjectButtonTest, OnlyTheLiveCanvasClearsTheInstance) {
    auto second = GameObject::Create("second")->AddComponent<ObjectButtonCanvas>();
    // The newest canvas takes over as the instance. Destroying the older one must leave that
    // alone, or buttons would lose a canvas that is still live.
    EXPECT_EQ(ObjectButtonCanvas::instance(), second);
    engine::Object::DestroyImmediate(&buttonCanvas->gameObject());
    EXPECT_EQ(ObjectButtonCanvas::instance(), second);
    engine::Object::DestroyImmediate(&second->gameObject());
    EXPECT_FALSE(ObjectButtonCanvas::instance());
    EXPECT_FALSE(ObjectButtonCanvas::canvas());
    EXPECT_THROW(ObjectButtonCanvas::ScreenToLocalPosition({1, 1}), std::logic_error);

    auto orphan = Button("orphan", {400, 300, 0}, nullptr);
    // Without a canvas the button lives on with no proxy: it contains no point, and
    // SetAsLastSibling must cope with the missing map. Only the coordinate conversion throws.
    EXPECT_FALSE(orphan->objectButtonMap);
    EXPECT_FALSE(orphan->Contains({400, 300}));
    orphan->SetAsLastSibling();
}

TEST(ObjectButtonFitTest, Tolerances) {
    using namespace Kelm::ObjectButtonFit;
    const engine::Bounds cache(Vector3(0, 0, 0), Vector3(1, 1, 0));
    EXPECT_FALSE(NeedsRefit(engine::Bounds(Vector3(0.005f, 0, 0), Vector3(1, 1, 0)), cache));
    EXPECT_TRUE(NeedsRefit(engine::Bounds(Vector3(0.02f, 0, 0), Vector3(1, 1, 0)), cache));
    EXPECT_TRUE(NeedsRefit(engine::Bounds(Vector3(0, 0, 0), Vector3(1.02f, 1, 0)), cache));
    EXPECT_FALSE(ShouldBeActive(engine::Bounds(Vector3(0, 0, 0), Vector3(0.005f, 0.005f, 0))));
    // One side above the threshold is enough, even if the other is zero.
    EXPECT_TRUE(ShouldBeActive(engine::Bounds(Vector3(0, 0, 0), Vector3(0.02f, 0, 0))));
    EXPECT_FALSE(SideNeedsWrite(100.05f, 100));
    EXPECT_TRUE(SideNeedsWrite(100.2f, 100));
    const auto extremes = ShapeExtremes(std::vector<Vector2>{{1, -2}, {-3, 4}});
    ASSERT_TRUE(extremes);
    // The extremes are taken per axis, so (-3, -2) and (1, 4) are corners of the enclosing box and
    // not points of the shape.
    EXPECT_EQ((*extremes)[0], Vector2(-3, -2));
    EXPECT_EQ((*extremes)[1], Vector2(1, 4));
    EXPECT_FALSE(ShapeExtremes(std::vector<Vector2>{}));
}

}  // namespace
