#pragma once

// A button: what runs when it is clicked.

#include "engine/Component.h"
#include "ui/UiEvent.h"

namespace platform {

class Button : public engine::Cloneable<Button> {
public:
    UiEvent onClick;
};

}  // namespace platform
