#pragma once

// The services' names for the dotted type names (they live with the text helpers, which the
// transport below the services uses as well).

#include "text/TypeName.h"

namespace Tandelle::Services::Core {

using platform::ExceptionText;
using platform::QualifiedTypeName;

}  // namespace Tandelle::Services::Core
