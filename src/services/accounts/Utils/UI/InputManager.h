#pragma once

// An empty single-instance component kept for templates and code that look it up.

#include "engine/Component.h"

namespace CoreKit::Util::UI {

class InputManager : public engine::Cloneable<InputManager> {};

}  // namespace CoreKit::Util::UI
