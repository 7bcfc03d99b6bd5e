#pragma once

// A button: a left click while it is active and interactable (canvas groups included) runs onClick.

#include "ui/Selectable.h"
#include "ui/UiEvent.h"

namespace platform {

class Button : public engine::Cloneable<Button, Selectable>, public IPointerClickHandler {
public:
    UiEvent onClick;

    void OnPointerClick(PointerEventData& data) override;
};

}  // namespace platform
