#pragma once

// A two-state eye button: clicked shows its object and reveals the password fields, unclicked
// hides the object and masks them.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "render/Sprite.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/InputField.h"

namespace Tandelle::Services::Accounts::Utils::UI {

class UITrick : public engine::Cloneable<UITrick> {
public:
    enum class State : std::int32_t { Unclick = 0, Clicked = 1 };

    std::shared_ptr<engine::Sprite> UnClickSprite;
    std::shared_ptr<engine::Sprite> ClickSprite;
    engine::Ref<engine::GameObject> ShowOrHideGa;
    std::vector<engine::Ref<platform::InputField>> ClearOrCipherInputField;
    engine::Ref<platform::Button> button;
    engine::Ref<platform::Image> SpriteImage;

    State MyState() const { return _state; }
    // Applies the state, then keeps it.
    void SetMyState(State state);

protected:
    void Awake() override;
    void OnDisable() override { SetMyState(State::Unclick); }
    void OnCloned(const engine::CloneMap& map) override;

private:
    void Apply(State state);
    State _state = State::Unclick;
};

}  // namespace Tandelle::Services::Accounts::Utils::UI
