/*
 * Keeps a sprite, an object's active flag and the masking of a list of fields in step with one
 * two-valued state. Clicks, start-up and disabling all go through the same setter, which reapplies
 * everything even when the state is unchanged.
 */
#include "services/accounts/Utils/UI/UITrick.h"

#include "services/accounts/Utils/UI/UiUtil.h"

namespace Tandelle::Services::Accounts::Utils::UI {

void UITrick::OnCloned(const engine::CloneMap& map) {
    ShowOrHideGa = map.Remap(ShowOrHideGa);
    for (auto& field : ClearOrCipherInputField) field = map.Remap(field);
    button = map.Remap(button);
    SpriteImage = map.Remap(SpriteImage);
}

void UITrick::Awake() {
    if (!button) button = GetComponent<platform::Button>();
    // Needs the button resolved by the line above; the fallback is the image on the button's own
    // object.
    if (!SpriteImage && button) SpriteImage = button->GetComponent<platform::Image>();
    if (button)
        button->onClick.AddListener([this] { SetMyState(_state == State::Clicked ? State::Unclick : State::Clicked); });
    SetMyState(State::Unclick);
}

void UITrick::SetMyState(State state) {
    Apply(state);
    _state = state;
}

void UITrick::Apply(State state) {
    const bool clicked = state == State::Clicked;
    if (SpriteImage) SpriteImage->SetSprite(clicked ? ClickSprite : UnClickSprite);
    if (ShowOrHideGa) ShowOrHideGa->SetActive(clicked);
    for (const auto& field : ClearOrCipherInputField) {
        if (!field) continue;
        if (clicked)
            UiUtil::SetInputFieldVisible(*field);
        else
            UiUtil::SetInputFieldInvisible(*field);
    }
}

}  // namespace Tandelle::Services::Accounts::Utils::UI
