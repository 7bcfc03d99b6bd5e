/*
 * Trims white space from both ends of UTF-8 text by decoding one character at a time, forwards
 * from the front and then backwards from the end. The result is a view into the caller's text, so
 * it lives only as long as that text does.
 */
#include "corekit/Utils/CommonUtils/WhiteSpace.h"

#include <cstdint>

namespace CoreKit::Util {

namespace {

bool IsWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Decodes the well-formed sequence starting at `at`; 0 bytes when it is not one.
std::size_t DecodeAt(std::string_view s, std::size_t at, char32_t& out) {
    const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    const std::uint8_t lead = b(at);
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || at + length > s.size()) return 0;
    // The mask keeps the lead byte's payload bits. E3 80 80 has length 3 and mask 0x0F, so c goes
    // 3, 0xC0, 0x3000.
    char32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
        if ((b(at + i) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (b(at + i) & 0x3F);
    }
    out = c;
    return length;
}

}  // namespace

std::string_view TrimWhiteSpace(std::string_view text) {
    std::size_t start = 0;
    char32_t c = 0;
    while (start < text.size()) {
        const std::size_t n = DecodeAt(text, start, c);
        if (n == 0 || !IsWhiteSpace(c)) break;
        start += n;
    }
    std::size_t end = text.size();
    while (end > start) {
        // Step back over continuation bytes to the start of the last character.
        std::size_t begin = end - 1;
        while (begin > start && (static_cast<std::uint8_t>(text[begin]) & 0xC0) == 0x80) --begin;
        const std::size_t n = DecodeAt(text, begin, c);
        // The decoded length must reach exactly to end: for a space followed by a stray 0x80, n is
        // 1 but the span is 2, so trimming stops.
        if (n != end - begin || !IsWhiteSpace(c)) break;
        end = begin;
    }
    return text.substr(start, end - start);
}

}  // namespace CoreKit::Util
