#pragma once

#include <string_view>

namespace CoreKit::Util {

// The text without leading and trailing white space (every Unicode space separator, the
// ASCII controls TAB to CR, U+0085, U+2028 and U+2029).
std::string_view TrimWhiteSpace(std::string_view text);

}  // namespace CoreKit::Util
