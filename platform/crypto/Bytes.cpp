/*
 * Copies bytes to text and back without changing or validating them, and writes them as
 * hexadecimal.
 */
#include "crypto/Bytes.h"

namespace platform {

Bytes ToBytes(std::string_view text) {
    const auto span = AsByteSpan(text);
    return Bytes(span.begin(), span.end());
}

std::string ToText(ByteSpan bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string ToHex(ByteSpan bytes, bool upperCase) {
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        // High digit first: 0x3A becomes "3a", or "3A" in upper case.
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0x0F]);
    }
    return out;
}

}  // namespace platform
