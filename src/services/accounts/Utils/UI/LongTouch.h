#pragma once

// Press-and-hold detector: onLongTouch(true) once a press has lasted longer than longTouchTime
// (unscaled seconds), onLongTouch(false) at the release that follows.

#include <functional>

#include "engine/Component.h"
#include "engine/Routine.h"
#include "ui/PointerEventData.h"

namespace Tandelle::Services::Accounts::Utils::UI {

class LongTouch : public engine::Cloneable<LongTouch>,
                  public platform::IPointerDownHandler,
                  public platform::IPointerUpHandler {
public:
    std::function<void(bool)> onLongTouch;

    void OnPointerDown(platform::PointerEventData& data) override;
    void OnPointerUp(platform::PointerEventData& data) override;

    // The template's setting.
    void SetLongTouchTime(float seconds) { longTouchTime = seconds; }
    bool IsLongTouched() const { return longTouched; }
    bool IsTouching() const { return touching.IsRunning(); }

    LongTouch() = default;
    LongTouch(const LongTouch& other) : Cloneable(other), longTouchTime(other.longTouchTime) {}

private:
    engine::Routine Hold();
    float longTouchTime = 0;
    bool longTouched = false;
    engine::Coroutine touching;
};

}  // namespace Tandelle::Services::Accounts::Utils::UI
