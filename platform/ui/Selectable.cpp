/*
 * Tracks a control's interactable flag and pressed state and shows them as an override sprite on
 * the target image. The setters here, the pointer handlers and OnDisable store their change first
 * and then call ApplyState, which works out the sprite afresh from the current fields.
 */
#include "ui/Selectable.h"

#include "engine/GameObject.h"
#include "ui/CanvasGroup.h"
#include "ui/Image.h"
#include "ui/detail/MainThread.h"

namespace platform {

// pressed_ is left out, so a clone starts released even if its source is held down.
Selectable::Selectable(const Selectable& other)
    : engine::Component(other),
      interactable_(other.interactable_),
      targetGraphic_(other.targetGraphic_),
      transition_(other.transition_),
      spriteState_(other.spriteState_) {}

void Selectable::SetInteractable(bool interactable) {
    detail::CheckMainThread("Selectable::SetInteractable");
    if (interactable_ == interactable) return;
    interactable_ = interactable;
    ApplyState();
}

bool Selectable::IsInteractable() const { return interactable_ && CanvasGroup::AllowsInteraction(gameObject()); }

Image* Selectable::image() const { return dynamic_cast<Image*>(targetGraphic_.get()); }

void Selectable::SetTransition(Transition transition) {
    transition_ = transition;
    ApplyState();
}

void Selectable::SetSpriteState(SpriteState state) {
    spriteState_ = std::move(state);
    ApplyState();
}

void Selectable::OnPointerDown(PointerEventData& data) {
    if (data.button != PointerEventData::InputButton::Left || !IsInteractable()) return;
    pressed_ = true;
    ApplyState();
}

void Selectable::OnPointerUp(PointerEventData& data) {
    // No IsInteractable check here, unlike OnPointerDown: a control switched off while held must
    // still drop its press.
    if (data.button != PointerEventData::InputButton::Left) return;
    pressed_ = false;
    ApplyState();
}

void Selectable::OnDisable() {
    pressed_ = false;
    ApplyState();
}

void Selectable::ApplyState() {
    if (transition_ != Transition::SpriteSwap) return;
    Image* img = image();
    if (!img) return;
    // Disabled wins over pressed; with neither, null clears the override.
    if (!interactable_) img->SetOverrideSprite(spriteState_.disabledSprite);
    else if (pressed_) img->SetOverrideSprite(spriteState_.pressedSprite);
    else img->SetOverrideSprite(nullptr);
}

}  // namespace platform
