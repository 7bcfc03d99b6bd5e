#pragma once

#include <string>

namespace platform {

// The name of an HTTP status in the platform's status enumeration ("OK", "NotFound", ...), or its
// decimal number when it has none.
std::string HttpStatusCodeName(int statusCode);

}  // namespace platform
