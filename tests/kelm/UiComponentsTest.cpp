/*
 * Checks UI helper components on a small canvas: the tests tick the engine, rebuild layouts or
 * feed in pointer input, then read sizes, positions, colours and callback counts. Coordinates
 * follow from the canvas the fixture builds. A rectangle made by Rect sits at its centre, world
 * (400, 300), so a 100-unit square covers 350 to 450 across and 250 to 350 up. Several components
 * are added to an inactive object and given their fields before it is activated, so that enabling
 * already sees the final settings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/RectTransform.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "kelm/ColorGroup.h"
#include "kelm/CustomLayoutController.h"
#include "kelm/EventTriggers.h"
#include "kelm/KelmBar.h"
#include "kelm/RectTransformExtra.h"
#include "kelm/RichTextReveal.h"
#include "kelm/ShowUpEffect.h"
#include "kelm/UpdateEx.h"
#include "ui/Canvas.h"
#include "ui/CanvasGroup.h"
#include "ui/EventSystem.h"
#include "ui/Image.h"
#include "ui/LayoutElement.h"
#include "ui/LayoutGroup.h"
#include "ui/LayoutRebuilder.h"
#include "ui/RichText.h"
#include "ui/ScrollRect.h"
#include "ui/Text.h"

namespace {

using engine::RectTransform;
using engine::Vector2;
using engine::Vector3;

// An 800 x 600 overlay canvas: canvas units are screen pixels, origin at the centre.
class UiComponentsTest : public ::testing::Test {
protected:
    UiComponentsTest() {
        Kelm::UpdateEx::ResetForTests();
        // Some tests tick a second or more at once, and a lower cap would shorten those steps.
        engine::Time::SetMaximumDeltaTime(1000);
        // The resolution is set before the canvas exists, and the forced update then applies it,
        // so tests can rely on the size without a first tick.
        engine::Screen::SetResolution(800, 600);
        canvasRect = RectTransform::Create("Canvas");
        canvas = canvasRect->gameObject().AddComponent<platform::Canvas>();
        platform::Canvas::ForceUpdateCanvases();
    }
    // The update registry is shared between tests, so it is emptied on both sides of each one.
    ~UiComponentsTest() override { Kelm::UpdateEx::ResetForTests(); }

    // Without a parent the rectangle goes directly under the canvas. The size delta equals the
    // real size here because the default anchors meet in one point.
    engine::Ref<RectTransform> Rect(const std::string& name, Vector2 size, engine::Transform* parent = nullptr) {
        auto rt = RectTransform::Create(name, parent ? parent : canvasRect.get());
        rt->SetSizeDelta(size);
        return rt;
    }

    engine::EngineResetScope scope;
    engine::Ref<RectTransform> canvasRect;
    engine::Ref<platform::Canvas> canvas;
};

TEST_F(UiComponentsTest, CustomLayoutControllerFitsToTheSourceWithinItsMaximum) {
    auto source = Rect("source", {10, 10});
    auto group = source->gameObject().AddComponent<platform::HorizontalLayoutGroup>();
    group->SetChildControlWidth(true);
    group->SetChildControlHeight(true);
    for (int i = 0; i < 2; ++i) {
        auto child = Rect("item" + std::to_string(i), {10, 10}, source.get());
        auto element = child->gameObject().AddComponent<platform::LayoutElement>();
        element->SetPreferredWidth(250);
        element->SetPreferredHeight(40);
    }
    platform::LayoutRebuilder::Rebuild(*source);
    // Two items of 250 side by side. This is above the maximum of 300 set below, so the cap really
    // comes into play.
    ASSERT_FLOAT_EQ(group->preferredWidth(), 500);

    auto fitted = Rect("fitted", {10, 10});
    // Activated only after the source and limits are set.
    fitted->gameObject().SetActive(false);
    auto controller = fitted->gameObject().AddComponent<CustomLayoutController>();
    controller->sourceLayout = group;
    controller->maxWidth = 300;
    controller->widthOffset = 10;
    controller->heightOffset = 5;
    fitted->gameObject().SetActive(true);
    platform::LayoutRebuilder::Rebuild(*fitted);
    // The maximum applies to the source's width and the offset is added afterwards: min(500, 300)
    // + 10 = 310. Height has no maximum set here, so it is 40 + 5 = 45.
    EXPECT_FLOAT_EQ(fitted->rect().width, 310);
    EXPECT_FLOAT_EQ(fitted->rect().height, 45);
    EXPECT_TRUE(controller->tracker().Drives(*fitted, platform::DrivenTransformProperties::SizeDeltaX));

    // With width switched off, the controller must also give up its claim on that axis. The
    // hand-set 77 then survives a rebuild while the height stays driven.
    controller->enableWidth = false;
    fitted->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 77);
    platform::LayoutRebuilder::Rebuild(*fitted);
    EXPECT_FLOAT_EQ(fitted->rect().width, 77);
    EXPECT_FALSE(controller->tracker().Drives(*fitted, platform::DrivenTransformProperties::SizeDeltaX));
    EXPECT_TRUE(controller->tracker().Drives(*fitted, platform::DrivenTransformProperties::SizeDeltaY));
}

TEST_F(UiComponentsTest, LayoutElementExAndWidthCopyFollowTheirSources) {
    auto label = Rect("label", {500, 40});
    auto text = label->gameObject().AddComponent<platform::Text>();
    text->SetFontSize(10);
    text->SetText("abcdef");
    auto holder = Rect("holder", {10, 10});
    auto element = holder->gameObject().AddComponent<platform::LayoutElement>();
    auto ex = holder->gameObject().AddComponent<LayoutElementEx>();
    ex->sourceText = text;
    ex->maxWidth = 50;
    ex->heightOffset = 2;
    // Switching off and on runs the enabling code again, now with the source and limits in place.
    ex->gameObject().SetActive(false);
    ex->gameObject().SetActive(true);
    ex->Update();
    // The expected width is the cap itself, so the text must want at least 50. The height has no
    // cap, only the offset.
    EXPECT_FLOAT_EQ(element->preferredWidth(), 50);
    EXPECT_FLOAT_EQ(element->preferredHeight(), text->preferredHeight() + 2);

    auto copy = Rect("copy", {10, 10});
    auto widthCopy = copy->gameObject().AddComponent<WidthCopy>();
    widthCopy->target = label;
    engine::Engine::Tick(0.02f);
    // The width arrives with the tick, not when the target is assigned.
    EXPECT_FLOAT_EQ(copy->rect().width, 500);
}

TEST_F(UiComponentsTest, BarsSpreadAValueAndIgnoreTinyChanges) {
    // The game object owns the pack; the plain pointer is valid as long as the canvas lives.
    KelmBarPack* pack = canvasRect->gameObject().AddComponent<KelmBarPack>().get();
    std::vector<engine::Ref<RectTransform>> tops;
    for (int i = 0; i < 3; ++i) {
        auto barRect = Rect("bar" + std::to_string(i), {200, 20});
        auto top = Rect("top", {200, 20}, barRect.get());
        auto bar = barRect->gameObject().AddComponent<KelmBar>();
        bar->topRt = top;
        pack->bars.push_back(bar);
        tops.push_back(top);
    }
    auto widths = [&] {
        std::vector<float> out;
        for (const auto& top : tops) out.push_back(top->rect().width);
        return out;
    };
    // Each bar stands for one whole unit, so 2.5 fills two bars and half of the third.
    pack->SetPercent(2.5f);
    EXPECT_EQ(widths(), (std::vector<float>{200, 200, 100}));
    // Values below zero empty all the bars, and values above the number of bars fill them all.
    pack->SetPercent(-1);
    EXPECT_EQ(widths(), (std::vector<float>{0, 0, 0}));
    pack->SetPercent(7);
    EXPECT_EQ(widths(), (std::vector<float>{200, 200, 200}));

    KelmBar& bar = *pack->bars[0];
    bar.SetBarWidthPercent(0.5f);
    EXPECT_FLOAT_EQ(tops[0]->rect().width, 100);
    // The change of 0.04 from the current width is too small to be applied, so the width stays at
    // exactly 100.
    bar.SetBarWidthPercent(0.5002f);  // 100.04: within 0.1
    EXPECT_FLOAT_EQ(tops[0]->rect().width, 100);
    // Percentages refer to the full width of 200, not to the current 100; otherwise repeated calls
    // would shrink the bar further.
    EXPECT_FLOAT_EQ(bar.startTopWidth(), 200);
}

TEST_F(UiComponentsTest, EdgeWorldPositions) {
    auto rect = Rect("panel", {100, 50});
    // The height is 50, so the top edge lies 25 above the centre: 300 + 25.
    EXPECT_EQ(RectTransformExtra::GetEdgeWorldPosition(*rect, RtPoint::Top, {}), Vector3(400, 325, 0));
    EXPECT_EQ(RectTransformExtra::GetEdgeWorldPosition(*rect, RtPoint::Left, {}), Vector3(350, 300, 0));
    // The corner is (450, 275), and the offset is added in world units.
    EXPECT_EQ(RectTransformExtra::GetEdgeWorldPosition(*rect, RtPoint::BottomRight, {5, 5}), Vector3(455, 280, 0));
    // A value outside the enumeration falls back to the rectangle's own position.
    EXPECT_EQ(RectTransformExtra::GetEdgeWorldPosition(*rect, static_cast<RtPoint>(42), {}), Vector3(400, 300, 0));
    // A pivot beyond the right edge is a case of its own: Top and TopRight then give the same
    // point.
    rect->SetPivot({1.3f, 0});
    EXPECT_EQ(RectTransformExtra::GetEdgeWorldPosition(*rect, RtPoint::Top, {}),
              RectTransformExtra::GetEdgeWorldPosition(*rect, RtPoint::TopRight, {}));
    EXPECT_EQ(RectTransformExtra::ToRt(*rect), rect.get());
}

TEST_F(UiComponentsTest, RichTextRevealCountsCharactersWithoutMarkup) {
    auto holder = Rect("reveal", {300, 40});
    auto text = holder->gameObject().AddComponent<platform::RichText>();
    text->SetText("<b>ab</b>");
    auto reveal = holder->gameObject().AddComponent<RichTextReveal>();
    int ends = 0;
    reveal->Play([&] { ++ends; });
    EXPECT_EQ(text->maxVisibleCharacters(), 0);
    std::vector<int> limits;
    // The progress runs 1.2, 2.4, 3.6 and is cut to whole characters.
    for (int i = 0; i < 3; ++i) {
        engine::Engine::Tick(0.02f);  // 1.2 characters per frame
        limits.push_back(text->maxVisibleCharacters());
    }
    EXPECT_EQ(limits, (std::vector<int>{1, 2, 3}));
    // The limit of 3 is already above the two visible characters, yet the reveal ends only on the
    // following tick.
    EXPECT_TRUE(reveal->isPlaying());
    engine::Engine::Tick(0.02f);
    EXPECT_FALSE(reveal->isPlaying());
    EXPECT_EQ(ends, 1);
    engine::Engine::TickFrames(3, 0.02f);
    // Further ticks must not run the callback again.
    EXPECT_EQ(ends, 1);

    // The end callback may start the next reveal.
    reveal->Play([&] {
        ++ends;
        reveal->Play({});
    });
    // The text is completed before the callback runs. In the opposite order, completing it would
    // overwrite the zero that the chained Play has just set.
    reveal->EndRightNow();
    EXPECT_EQ(text->maxVisibleCharacters(), 0);  // the chained reveal started from zero
    EXPECT_TRUE(reveal->isPlaying());
    EXPECT_EQ(ends, 2);
    reveal->EndRightNow();
    // The raw text has 9 characters, which is more than can be visible, so the limit hides
    // nothing.
    EXPECT_EQ(text->maxVisibleCharacters(), 10);  // the whole text, markup included, + 1
    // A tag broken by a line break is not taken for markup and stays in the text.
    EXPECT_EQ(RichTextReveal::StripMarkup("a<b>c</b>\n<x\n>"), "ac\n<x\n>");
}

TEST_F(UiComponentsTest, ShowUpEffectRunsOnRealTimeWhileTheGameStands) {
    auto from = engine::GameObject::Create("from");
    auto to = engine::GameObject::Create("to");
    to->transform().SetPosition({100, 0, 0});
    auto target = engine::GameObject::Create("target");
    auto panel = Rect("panel", {10, 10});
    auto group = panel->gameObject().AddComponent<platform::CanvasGroup>();
    // Held inactive so that the anchors and the group are set before the effect starts.
    panel->gameObject().SetActive(false);
    auto effect = panel->gameObject().AddComponent<ShowUpEffect>();
    effect->targetTransform = engine::Ref<engine::Transform>(&target->transform());
    effect->offsetAnchor = engine::Ref<engine::Transform>(&from->transform());
    effect->correctAnchor = engine::Ref<engine::Transform>(&to->transform());
    effect->canvasGroup = group;
    panel->gameObject().SetActive(true);
    engine::Engine::Tick(0.02f);  // Start: Reset
    // Starting the effect hides the group until Display is called.
    EXPECT_EQ(group->alpha(), 0);

    // Stops the game clock, so any movement below has to come from real time.
    engine::Time::SetTimeScale(0);
    int after = 0;
    // Display returns its own duration, which lets a caller schedule what comes next.
    EXPECT_FLOAT_EQ(effect->Display([&] { ++after; }), 0.1f);
    EXPECT_EQ(effect->progressState(), Kelm::ProgressState::Progressing);
    engine::Engine::TickFrames(3, 0.02f);
    const float x = target->transform().position().x;
    // 0.06 of 0.1 s have passed. The wide bounds accept an eased curve as well as a straight one.
    EXPECT_GT(x, 20);
    EXPECT_LT(x, 80);
    // Position and alpha share one progress value, so x = 60 would go with alpha 0.6.
    EXPECT_NEAR(group->alpha(), x / 100, 1e-4);
    engine::Engine::TickFrames(4, 0.02f);
    // 0.14 s have passed in all, and the end is set to the exact target without overshoot.
    EXPECT_EQ(target->transform().position(), Vector3(100, 0, 0));
    EXPECT_FLOAT_EQ(group->alpha(), 1);
    EXPECT_EQ(effect->progressState(), Kelm::ProgressState::Ended);
    EXPECT_EQ(after, 1);

    effect->Reset();
    effect->Display([&] { ++after; });
    engine::Engine::Tick(0.02f);
    // Ends after 0.02 s and puts the target in its final place at once.
    effect->DisplayEndRightNow();
    EXPECT_EQ(target->transform().position(), Vector3(100, 0, 0));
    engine::Engine::TickFrames(3, 0.02f);
    // The callback ran once more and only once, although the display was cut short.
    EXPECT_EQ(after, 2);
    EXPECT_EQ(effect->progressState(), Kelm::ProgressState::Ended);
}

TEST_F(UiComponentsTest, ColorGroupTintsEveryGraphicAndClearsWhenDisabled) {
    auto root = Rect("group", {10, 10});
    auto image = root->gameObject().AddComponent<platform::Image>();
    auto label = Rect("label", {10, 10}, root.get())->gameObject().AddComponent<platform::RichText>();
    root->gameObject().SetActive(false);
    auto tint = root->gameObject().AddComponent<ColorGroup>();
    root->gameObject().SetActive(true);  // white, nothing collected: nothing happens
    // A white overlay is the neutral state, the same one that disabling returns to below.
    EXPECT_EQ(image->overlayColor(), engine::Color::white());

    tint->SetOverlayColor(engine::Color::red());
    EXPECT_EQ(image->overlayColor(), engine::Color::red());
    EXPECT_EQ(label->overlayColor(), engine::Color::red());
    // Disabling clears the overlay on the graphics, but the group keeps its own colour and applies
    // it again when enabled.
    tint->SetEnabled(false);
    EXPECT_EQ(image->overlayColor(), engine::Color::white());
    tint->SetEnabled(true);
    EXPECT_EQ(label->overlayColor(), engine::Color::red());
    engine::Object::DestroyImmediate(label);
    tint->SetOverlayColor(engine::Color::blue());  // a destroyed graphic is passed over
    EXPECT_EQ(image->overlayColor(), engine::Color::blue());
}

TEST_F(UiComponentsTest, ReleaseInsideOrOutside) {
    auto trigger = canvasRect->gameObject().AddComponent<EventTrigger_InsideOrOutsideButtonUp>();
    auto area = Rect("area", {100, 100});
    trigger->insideRts.push_back(area);
    int inside = 0;
    int outside = 0;
    trigger->onMouseButtonUpInside.AddListener([&] { ++inside; });
    trigger->onMouseButtonUpOutside.AddListener([&] { ++outside; });
    // Press and release need a tick each, so that the trigger sees the button go up in a frame of
    // its own.
    auto release = [](Vector2 at) {
        engine::Input::MoveMouse(at);
        engine::Input::PressMouseButton(0);
        engine::Engine::Tick(0.02f);
        engine::Input::ReleaseMouseButton(0);
        engine::Engine::Tick(0.02f);
    };
    // Within the area, which covers 350 to 450 by 250 to 350.
    release({410, 310});
    EXPECT_EQ(inside, 1);
    release({10, 10});
    EXPECT_EQ(outside, 1);
    // An inactive rectangle no longer counts as inside, so the same point now lands outside.
    area->gameObject().SetActive(false);
    release({410, 310});
    EXPECT_EQ(outside, 2);
    engine::Object::DestroyImmediate(&area->gameObject());
    release({410, 310});
    // The sum stays at the earlier one inside and two outside, so a destroyed entry is skipped
    // without reporting a release outside.
    EXPECT_EQ(outside + inside, 3);  // no rectangle left: nothing runs
}

TEST_F(UiComponentsTest, PathRunsAroundTheParentBorder) {
    auto parent = Rect("border", {100, 50});
    auto mover = Rect("mover", {1, 1}, parent.get());
    auto path = mover->gameObject().AddComponent<UIParticleSystemPathEx>();
    // The border is 2 x (100 + 50) = 300 units long, so one lap takes a second. It starts at the
    // bottom-left corner and runs along the bottom edge first.
    path->speed = 300;
    engine::Engine::Tick(1.0f / 6);  // 50 units: the middle of the bottom edge
    EXPECT_NEAR(mover->anchoredPosition().x, 0, 1e-3);
    EXPECT_NEAR(mover->anchoredPosition().y, -25, 1e-3);
    // The first 50 of these 100 units finish the bottom edge, and the other 50 climb the right
    // side.
    engine::Engine::Tick(1.0f / 3);  // 150 units: the top-right corner
    EXPECT_NEAR(mover->anchoredPosition().x, 50, 1e-3);
    EXPECT_NEAR(mover->anchoredPosition().y, 25, 1e-3);
    engine::Engine::Tick(0.5f);  // once around
    // The length wraps at 300 and does not grow without limit.
    EXPECT_NEAR(path->length(), 0, 1e-2);

    parent->SetSizeDelta({0, 0});
    // The perimeter is zero now, and wrapping a length by zero would give NaN.
    engine::Engine::Tick(0.1f);  // no border: stays put, no NaN
    EXPECT_FALSE(std::isnan(mover->anchoredPosition().x));
}

TEST_F(UiComponentsTest, ScrollHandlesAndScrollingTextures) {
    auto view = Rect("view", {200, 100});
    auto content = Rect("content", {200, 400}, view.get());
    auto bar = Rect("bar", {10, 100})->gameObject().AddComponent<platform::Scrollbar>();
    auto scroll = view->gameObject().AddComponent<platform::ScrollRect>();
    scroll->SetContent(content);
    scroll->SetVerticalScrollbar(bar);
    view->gameObject().AddComponent<DynamicScrollHandle>();
    engine::Engine::Tick(0.02f);
    // The view shows 100 of 400 units, hence a quarter.
    EXPECT_FLOAT_EQ(bar->size(), 0.25f);
    content->SetSizeDelta({200, 0});
    engine::Engine::Tick(0.02f);
    // With a content height of 0 there is no ratio to take, so the handle keeps its last size.
    EXPECT_FLOAT_EQ(bar->size(), 0.25f);

    auto image = Rect("image", {10, 10})->gameObject().AddComponent<platform::Image>();
    // The offset is written to this image's material, so the image is given one of its own.
    image->SetMaterial(std::make_shared<engine::Material>("water"));
    auto offset = image->gameObject().AddComponent<MaterialOffset>();
    offset->targetImage = image;
    // Only the direction counts, not its length: 1 s at speed 0.5 gives 0.5, where the raw vector
    // would give 1.
    offset->direction = {2, 0};
    offset->speed = 0.5f;
    engine::Engine::Tick(1);
    EXPECT_NEAR(image->material()->mainTextureOffset().x, 0.5f, 1e-5);
    engine::Engine::Tick(1.5f);
    // 2.5 s give 1.25, and the offset wraps at 1.
    EXPECT_NEAR(image->material()->mainTextureOffset().x, 0.25f, 1e-5);
}

TEST_F(UiComponentsTest, RelaysOnANonDrawingGraphic) {
    auto pad = Rect("pad", {100, 100});
    auto graphic = pad->gameObject().AddComponent<NonDrawingGraphic>();
    graphic->Rebuild();
    // The graphic produces no vertices, yet it still receives the pointer events below.
    EXPECT_EQ(graphic->mesh().currentVertCount(), 0);
    auto begin = pad->gameObject().AddComponent<EventTrigger_OnBeginDrag>();
    auto drag = pad->gameObject().AddComponent<EventTrigger_OnDrag>();
    auto end = pad->gameObject().AddComponent<EventTrigger_OnEndDrag>();
    auto enter = pad->gameObject().AddComponent<EventTrigger_OnPointerEnter>();
    auto exit = pad->gameObject().AddComponent<EventTrigger_OnPointerExit>();
    std::vector<std::string> events;
    begin->onBeginDrag.AddListener([&](platform::PointerEventData&) { events.push_back("begin"); });
    // The pointer moves from 400 to 405, so the delta is 5.
    drag->onDrag.AddListener([&](platform::PointerEventData& d) { events.push_back("drag " + std::to_string(int(d.delta.x))); });
    end->onEndDrag.AddListener([&](platform::PointerEventData&) { events.push_back("end"); });
    enter->onPointerEnter.AddListener([&](platform::PointerEventData&) { events.push_back("enter"); });
    exit->onPointerExit.AddListener([&](platform::PointerEventData&) { events.push_back("exit"); });
    platform::EventSystem::MovePointer({400, 300});
    platform::EventSystem::BeginDrag({400, 300});
    platform::EventSystem::Drag({405, 300});
    platform::EventSystem::EndDrag({405, 300});
    platform::EventSystem::MovePointer({10, 10});
    // Each relay passes on its own kind of event only, so the list holds one entry per action, in
    // the order of the calls.
    EXPECT_EQ(events, (std::vector<std::string>{"enter", "begin", "drag 5", "end", "exit"}));
}

}  // namespace
