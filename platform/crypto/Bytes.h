#pragma once

// Byte buffers and their text forms, shared by the cipher, digest and compression helpers.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

using Bytes = std::vector<std::uint8_t>;
using ByteSpan = std::span<const std::uint8_t>;

// The bytes of a text as they are (UTF-8 stays UTF-8), and back.
Bytes ToBytes(std::string_view text);
std::string ToText(ByteSpan bytes);

inline ByteSpan AsByteSpan(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Two hexadecimal digits per byte, no separators.
std::string ToHex(ByteSpan bytes, bool upperCase);

}  // namespace platform
