/*
 * Sends simulated clicks, presses, drags and pointer moves through the event system and checks
 * which object receives them. Screen positions are turned into hits on images or texts, and the
 * hit is passed up to a handler on the object or one of its parents. Buttons count their clicks in
 * local integers, and a recording component logs drag and hover events as strings. The remaining
 * tests cover screen-point checks with and without a camera, and the error raised when a widget is
 * touched from another thread.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ui/Button.h"
#include "ui/CanvasGroup.h"
#include "ui/EventSystem.h"
#include "ui/Image.h"
#include "ui/RectTransformUtility.h"
#include "ui/Text.h"
#include "UiFixture.h"

namespace uitest {
namespace {

using platform::Button;
using platform::EventSystem;
using platform::PointerEventData;

// Logs each event as a string in arrival order, so one comparison covers kind, order and count.
// Hover entries carry the object's name, and drag entries carry the horizontal movement cut to a
// whole number.
struct Recorder : engine::Cloneable<Recorder>,
                  platform::IBeginDragHandler,
                  platform::IDragHandler,
                  platform::IEndDragHandler,
                  platform::IPointerEnterHandler,
                  platform::IPointerExitHandler {
    std::vector<std::string> seen;
    void OnBeginDrag(PointerEventData&) override { seen.push_back("begin"); }
    void OnDrag(PointerEventData& d) override { seen.push_back("drag " + std::to_string(static_cast<int>(d.delta.x))); }
    void OnEndDrag(PointerEventData&) override { seen.push_back("end"); }
    void OnPointerEnter(PointerEventData&) override { seen.push_back("enter " + name()); }
    void OnPointerExit(PointerEventData&) override { seen.push_back("exit " + name()); }
};

class EventSystemTest : public UiTest {
protected:
    // A 100 x 40 button at canvas (x, y), counting its clicks.
    engine::Ref<Button> MakeButton(const std::string& name, engine::Transform* parent, float x, float y, int& clicks) {
        // Positions are relative to the centre of the parent: (0, 0) appears at screen (400, 300)
        // and (200, 0) at (600, 300) when the parent is centred.
        auto rt = Child(name, parent, {100, 40});
        rt->SetAnchoredPosition({x, y});
        rt->gameObject().AddComponent<platform::Image>();
        auto button = rt->gameObject().AddComponent<Button>();
        // The counter is captured by reference, so it has to outlive every click sent to the
        // button.
        button->onClick.AddListener([&clicks] { ++clicks; });
        return button;
    }
};

TEST_F(EventSystemTest, ClicksReachTheTopButtonAndRespectInteractableAndCanvasGroups) {
    auto panel = Child("Panel", nullptr, {400, 400});
    auto group = panel->gameObject().AddComponent<platform::CanvasGroup>();
    int below = 0, above = 0;
    // Both buttons share one place; the later sibling is on top. The panel has no image, so it
    // takes no hits itself.
    MakeButton("Below", panel.get(), 0, 0, below);
    auto top = MakeButton("Above", panel.get(), 0, 0, above);
    // The label is a child of the button: its hit routes up to the button.
    auto label = Child("Text", &top->transform(), {100, 40});
    label->gameObject().AddComponent<platform::Text>()->SetText("OK");

    EventSystem::Click({400, 300});
    EXPECT_EQ(above, 1);
    EXPECT_EQ(below, 0);
    // The buttons reach from x = 350 to 450, so 460 misses them.
    EventSystem::Click({400 + 60, 300});  // outside both
    EXPECT_EQ(above, 1);

    top->SetInteractable(false);
    EventSystem::Click({400, 300});
    EXPECT_EQ(above, 1);  // the disabled button still takes the hit
    EXPECT_EQ(below, 0);
    top->SetInteractable(true);

    group->SetInteractable(false);
    EventSystem::Click({400, 300});
    // Clicking the object directly skips the raycast, yet the group's state still applies. The
    // button's own flag is on here; the parent group alone makes IsInteractable false.
    EventSystem::Click(top->gameObject());
    EXPECT_EQ(above, 1);
    EXPECT_FALSE(top->IsInteractable());

    // A nested group that ignores its parents makes the button usable again.
    auto own = top->gameObject().AddComponent<platform::CanvasGroup>();
    own->SetIgnoreParentGroups(true);
    EventSystem::Click({400, 300});
    EXPECT_EQ(above, 2);

    // Not blocking raycasts lets the pointer through to what lies below.
    own->SetBlocksRaycasts(false);
    // The lower button still depends on the panel's group, so that has to be enabled again before
    // the click can count there.
    group->SetInteractable(true);
    EventSystem::Click({400, 300});
    EXPECT_EQ(below, 1);
    EXPECT_EQ(above, 2);
}

TEST_F(EventSystemTest, HigherSortingOrderWinsAndAPressNeedsTheReleaseOverTheSameControl) {
    int low = 0, high = 0, other = 0;
    MakeButton("Low", nullptr, 0, 0, low);
    auto second = engine::RectTransform::Create("Second canvas");
    second->gameObject().AddComponent<platform::Canvas>()->SetSortingOrder(5);
    // The new canvas is brought up to date before buttons are placed in it and hit by position.
    platform::Canvas::ForceUpdateCanvases();
    MakeButton("High", second.get(), 0, 0, high);
    MakeButton("Other", second.get(), 200, 0, other);

    EventSystem::Click({400, 300});
    EXPECT_EQ(high, 1);
    EXPECT_EQ(low, 0);
    // The press is on High and the release on Other, so neither gets a click: High stays at the 1
    // from the full click before.
    EventSystem::PointerDown({400, 300});
    EventSystem::PointerUp({600, 300});
    EXPECT_EQ(high, 1);
    EXPECT_EQ(other, 0);
}

TEST_F(EventSystemTest, DragsAndEnterExitGoToTheHandlersOfTheHitObjects) {
    auto outer = Child("Outer", nullptr, {300, 300});
    outer->gameObject().AddComponent<platform::Image>();
    auto outerRec = outer->gameObject().AddComponent<Recorder>();
    auto inner = Child("Inner", outer.get(), {50, 50});
    inner->gameObject().AddComponent<platform::Image>();
    auto innerRec = inner->gameObject().AddComponent<Recorder>();

    // The target is fixed when the drag begins. The inner box ends at x = 425, yet it still
    // receives the events at 430. Each delta is measured from the previous position: 410 - 400 is
    // 10 and 430 - 410 is 20.
    EventSystem::BeginDrag({400, 300});
    EventSystem::Drag({410, 300});
    EventSystem::Drag({430, 300});
    EventSystem::EndDrag({430, 300});
    EXPECT_EQ(innerRec->seen, (std::vector<std::string>{"begin", "drag 10", "drag 20", "end"}));
    // Emptied so that the hover check below compares only hover events.
    innerRec->seen.clear();

    EventSystem::MovePointer({400 + 100, 300});  // over the outer only
    // Moving onto a child does not leave its parent, so Outer records no exit here, only when the
    // pointer is off both. Its exact list also shows that none of the drag events reached it.
    EventSystem::MovePointer({400, 300});        // into the inner
    EventSystem::MovePointer({0, 0});            // off everything
    EXPECT_EQ(outerRec->seen, (std::vector<std::string>{"enter Outer", "exit Outer"}));
    EXPECT_EQ(innerRec->seen, (std::vector<std::string>{"enter Inner", "exit Inner"}));
}

TEST_F(EventSystemTest, ScreenPointTestsWithAndWithoutACamera) {
    auto rt = Child("Box", nullptr, {100, 100});
    // The box covers 350 to 450 across and 250 to 350 up, so 449 is just inside and 451 just
    // outside.
    EXPECT_TRUE(platform::RectTransformUtility::RectangleContainsScreenPoint(*rt, {449, 349}));
    EXPECT_FALSE(platform::RectTransformUtility::RectangleContainsScreenPoint(*rt, {451, 300}));

    // A camera canvas: 10 world units high on a 600-pixel screen.
    auto camObject = engine::GameObject::Create("Camera");
    auto camera = camObject->AddComponent<engine::Camera>();
    // With the camera at z = -10 and a plane distance of 10, the canvas lies at z = 0.
    camObject->transform().SetPosition({0, 0, -10});
    canvas->SetRenderMode(platform::RenderMode::ScreenSpaceCamera);
    canvas->SetWorldCamera(camera);
    canvas->SetPlaneDistance(10);
    // The new mode, camera and distance must be applied to the canvas before its corners are read.
    platform::Canvas::ForceUpdateCanvases();
    // At 600 / 10 = 60 pixels per world unit, the box's half width of 50 pixels is about 0.833
    // units. Corner 2 is the top right.
    EXPECT_NEAR(rt->GetWorldCorners()[2].x, 50.0f / 60.0f, 1e-4);
    // The same pixels give the same answers as before: 49 / 60 is about 0.817 and inside, 51 / 60
    // is 0.85 and outside.
    EXPECT_TRUE(platform::RectTransformUtility::RectangleContainsScreenPoint(*rt, {449, 349}, camera.get()));
    EXPECT_FALSE(platform::RectTransformUtility::RectangleContainsScreenPoint(*rt, {451, 300}, camera.get()));
    int clicks = 0;
    rt->gameObject().AddComponent<platform::Image>();
    rt->gameObject().AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    // No camera is passed here, so the event system has to take it from the canvas; read as world
    // units, (420, 320) would be far off the box.
    EventSystem::Click({420, 320});
    EXPECT_EQ(clicks, 1);
}

#ifndef NDEBUG
// The check exists only in builds without NDEBUG, and so does this test.
TEST_F(EventSystemTest, TouchingWidgetsOffTheMainThreadIsReported) {
    engine::Engine::Tick(0.1f);  // the main thread is now known
    auto text = Child("Label", nullptr, {10, 10})->gameObject().AddComponent<platform::Text>();
    std::string message;
    // The exception is caught inside the worker, since one leaving a thread function ends the
    // program. Joining before the message is read makes the access ordered; if nothing was thrown,
    // the message stays empty and the check fails.
    std::thread([&] {
        try {
            text->SetText("from a worker");
        } catch (const std::logic_error& e) {
            message = e.what();
        }
    }).join();
    EXPECT_NE(message.find("off the main thread"), std::string::npos) << message;
}
#endif

}  // namespace
}  // namespace uitest
