#pragma once

// The account UI as a player drives it: a tap lands where a control is drawn (through the event
// system's raycast, so whatever covers the control takes it), and typing reaches only the field
// that has the focus.

#include <gtest/gtest.h>

#include <string>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/Screen.h"
#include "ui/Canvas.h"
#include "ui/EventSystem.h"
#include "ui/InputField.h"
#include "ui/RectTransformUtility.h"

namespace accounts_test {

inline engine::Camera* EventCamera(engine::GameObject& object) {
    auto canvas = object.GetComponentInParent<platform::Canvas>();
    return canvas ? canvas->rootCanvas().eventCamera() : nullptr;
}

// The screen points of the object's rectangle: bottom-left, then top-right.
inline std::pair<engine::Vector2, engine::Vector2> ScreenRect(engine::GameObject& object) {
    auto* rect = dynamic_cast<engine::RectTransform*>(&object.transform());
    if (!rect) return {};
    const auto corners = rect->GetWorldCorners();
    engine::Camera* camera = EventCamera(object);
    return {platform::RectTransformUtility::WorldToScreenPoint(camera, corners[0]),
            platform::RectTransformUtility::WorldToScreenPoint(camera, corners[2])};
}

inline engine::Vector2 ScreenCentre(engine::GameObject& object) {
    const auto [low, high] = ScreenRect(object);
    return (low + high) * 0.5f;
}

inline bool InsideScreen(engine::GameObject& object) {
    const auto [low, high] = ScreenRect(object);
    const auto w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
    return low.x >= 0 && low.y >= 0 && high.x <= w && high.y <= h && low.x < high.x && low.y < high.y;
}

// The object a press at `point` goes to: the top-most hit or its first parent that takes presses.
inline engine::GameObject* PressedAt(engine::Vector2 point) {
    return platform::EventSystem::GetEventHandler<platform::IPointerDownHandler>(
        platform::EventSystem::RaycastTop(point).get());
}

// Inside the screen, and a press at its centre goes to it.
inline ::testing::AssertionResult Reachable(engine::GameObject& control) {
    if (!InsideScreen(control)) return ::testing::AssertionFailure() << control.name() << " lies off the screen";
    const auto point = ScreenCentre(control);
    if (PressedAt(point) == &control) return ::testing::AssertionSuccess();
    const auto top = platform::EventSystem::RaycastTop(point);
    return ::testing::AssertionFailure() << (top ? top->name() : "nothing") << " takes the taps on " << control.name();
}

// A frame passes (layouts and placements settle, no time goes by), then a tap at the control's
// centre. Fails the test when the player could not tap it there.
inline void Tap(engine::GameObject& control) {
    engine::Ref<engine::GameObject> keep(control);
    engine::Engine::Tick(0);
    ASSERT_TRUE(keep) << "gone before the tap";
    ASSERT_TRUE(Reachable(control));
    platform::EventSystem::Click(ScreenCentre(control));
}

template <class T>
void Tap(const engine::Ref<T>& control) {
    ASSERT_TRUE(control);
    Tap(control->gameObject());
}

// What the keyboard writes goes to the focused field, if any.
inline void TypeText(const std::string& text) {
    auto selected = platform::EventSystem::currentSelectedGameObject();
    auto field = selected ? selected->GetComponent<platform::InputField>() : engine::Ref<platform::InputField>();
    if (field && field->isFocused()) field->Type(text);
}

// Taps the field, clears it (select all, delete) and types `text`.
inline void Enter(const engine::Ref<platform::InputField>& field, const std::string& text) {
    Tap(field);
    ASSERT_TRUE(field->isFocused()) << field->gameObject().name() << " took no focus";
    if (!field->readOnly()) field->SetText("");
    TypeText(text);
}

}  // namespace accounts_test
