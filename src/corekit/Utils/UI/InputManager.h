#pragma once

// An empty single-instance component kept for templates and code that look it up.

#include "corekit/CoreBase/Singleton.h"

namespace CoreKit::Util::UI {

class InputManager : public Singleton<InputManager> {};

}  // namespace CoreKit::Util::UI
