/*
 * Times a press with a coroutine that starts on pointer down and stops on pointer up, with
 * longTouched telling the release whether a hold was reported.
 */
#include "services/accounts/Utils/UI/LongTouch.h"

#include "engine/Time.h"

namespace Tandelle::Services::Accounts::Utils::UI {

void LongTouch::OnPointerDown(platform::PointerEventData&) {
    // A second press before a release starts the timing afresh, so two counts never run together.
    if (touching.IsRunning()) StopCoroutine(touching);
    touching = StartCoroutine(Hold());
}

void LongTouch::OnPointerUp(platform::PointerEventData&) {
    if (longTouched && onLongTouch) onLongTouch(false);
    if (touching.IsRunning()) StopCoroutine(touching);
    touching = {};
}

engine::Routine LongTouch::Hold() {
    float elapsed = 0;
    longTouched = false;
    while (!longTouched) {
        co_await engine::NextFrame{};
        elapsed += engine::Time::unscaledDeltaTime();
        // Without a handler the loop goes on until release, so one set during the press is still
        // called.
        if (elapsed > longTouchTime && onLongTouch) {
            onLongTouch(true);
            longTouched = true;
        }
    }
}

}  // namespace Tandelle::Services::Accounts::Utils::UI
