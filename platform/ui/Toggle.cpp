/*
 * Flips on a left click and keeps the graphic's enabled state in step with isOn_.
 */
#include "ui/Toggle.h"

namespace platform {

void Toggle::SetIsOn(bool on) {
    if (on == isOn_) return;
    // State and graphic change first, so listeners already see the new value.
    SetIsOnWithoutNotify(on);
    onValueChanged.Invoke(isOn_);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn_ = on;
    ShowGraphic();
}

void Toggle::SetGraphic(engine::Ref<Graphic> graphic) {
    graphic_ = std::move(graphic);
    ShowGraphic();
}

void Toggle::ShowGraphic() {
    if (graphic_) graphic_->SetEnabled(isOn_);
}

void Toggle::OnPointerClick(PointerEventData& data) {
    if (data.button != PointerEventData::InputButton::Left || !IsActive() || !IsInteractable()) return;
    SetIsOn(!isOn_);
}

void Toggle::OnCloned(const engine::CloneMap& map) {
    // The base remaps only the target graphic.
    Selectable::OnCloned(map);
    graphic_ = map.Remap(graphic_);
}

}  // namespace platform
