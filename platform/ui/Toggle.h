#pragma once

// A toggle: a click flips isOn; its graphic (a check mark) is enabled exactly while on.

#include "ui/Selectable.h"
#include "ui/UiEvent.h"

namespace platform {

class Toggle : public engine::Cloneable<Toggle, Selectable>, public IPointerClickHandler {
public:
    UiEventT<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    // Raises onValueChanged when the value changes.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    const engine::Ref<Graphic>& graphic() const { return graphic_; }
    void SetGraphic(engine::Ref<Graphic> graphic);

    void OnPointerClick(PointerEventData& data) override;

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    void ShowGraphic();

    bool isOn_ = true;
    engine::Ref<Graphic> graphic_;
};

}  // namespace platform
