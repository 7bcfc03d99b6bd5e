#pragma once

// Base of the controls: the interactable flag (combined with enclosing canvas groups), a target
// graphic, and an optional sprite swap on the target image while pressed or disabled.

#include <memory>

#include "engine/Component.h"
#include "render/Sprite.h"
#include "ui/Graphic.h"
#include "ui/PointerEventData.h"

namespace platform {

class Image;

struct SpriteState {
    std::shared_ptr<engine::Sprite> pressedSprite;
    std::shared_ptr<engine::Sprite> disabledSprite;
};

class Selectable : public engine::Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
public:
    enum class Transition { None, SpriteSwap };

    bool interactable() const { return interactable_; }
    void SetInteractable(bool interactable);
    // Its own flag and every enclosing canvas group's.
    bool IsInteractable() const;
    bool IsActive() const { return isActiveAndEnabled(); }

    const engine::Ref<Graphic>& targetGraphic() const { return targetGraphic_; }
    void SetTargetGraphic(engine::Ref<Graphic> graphic) { targetGraphic_ = std::move(graphic); }
    // The target graphic as an image (null when it is none).
    Image* image() const;
    Transition transition() const { return transition_; }
    void SetTransition(Transition transition);
    const SpriteState& spriteState() const { return spriteState_; }
    void SetSpriteState(SpriteState state);
    bool isPressed() const { return pressed_; }

    void OnPointerDown(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;
    void OnSelect(PointerEventData&) override {}
    void OnDeselect(PointerEventData&) override {}

protected:
    Selectable() = default;
    Selectable(const Selectable& other);
    void OnEnable() override { ApplyState(); }
    void OnDisable() override;
    void OnCloned(const engine::CloneMap& map) override { targetGraphic_ = map.Remap(targetGraphic_); }
    void ApplyState();

private:
    bool interactable_ = true;
    engine::Ref<Graphic> targetGraphic_;
    Transition transition_ = Transition::None;
    SpriteState spriteState_;
    bool pressed_ = false;
};

}  // namespace platform
