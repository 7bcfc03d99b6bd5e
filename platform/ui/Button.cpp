/*
 * Checks button and state at click time, before onClick is invoked.
 */
#include "ui/Button.h"

namespace platform {

void Button::OnPointerClick(PointerEventData& data) {
    if (data.button != PointerEventData::InputButton::Left || !IsActive() || !IsInteractable()) return;
    onClick.Invoke();
}

}  // namespace platform
