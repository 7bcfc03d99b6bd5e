#pragma once

#include <string_view>

#include "text/Ascii.h"

namespace platform::detail {

// Header names and codings compare without regard to ASCII case.
using platform::EqualsIgnoreCase;

// Whitespace around a received header value, and the line's end.
inline std::string_view TrimWhitespace(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

}  // namespace platform::detail
