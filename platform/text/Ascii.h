#pragma once

// ASCII-only text helpers for protocol texts (host names, header names, URI parts): bytes outside
// ASCII pass through unchanged, whatever the locale.

#include <string>
#include <string_view>

namespace platform {

// Ordinal case folding over the ASCII letters A-Z only; every other byte is left as it is.
constexpr char AsciiToLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }
std::string AsciiToLower(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// Every byte as "%XX" (upper-case hex) except the unreserved characters (letters, digits, "-._~"),
// those in `keep`, and, with `keepEscapes`, a '%' that already starts a valid escape.
std::string PercentEncode(std::string_view text, std::string_view keep = {}, bool keepEscapes = false);

}  // namespace platform
