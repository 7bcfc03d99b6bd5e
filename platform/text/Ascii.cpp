/*
 * Folds, compares and percent-encodes text one byte at a time. Multi-byte characters are escaped
 * per byte, so by default a UTF-8 "é" (C3 A9) becomes "%C3%A9".
 */
#include "text/Ascii.h"

namespace platform {

namespace {

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool IsUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

}  // namespace

std::string AsciiToLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = AsciiToLower(c);
    return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiToLower(a[i]) != AsciiToLower(b[i])) return false;
    return true;
}

std::string PercentEncode(std::string_view text, std::string_view keep, bool keepEscapes) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Only the '%' needs this test, as the two hex digits after it are unreserved anyway:
        // "%2f" stays as it is, "%zz" becomes "%25zz".
        const bool escape = keepEscapes && c == '%' && i + 2 < text.size() && IsHex(text[i + 1]) && IsHex(text[i + 2]);
        if (IsUnreserved(c) || escape || (c != '\0' && keep.find(c) != std::string_view::npos)) {
            out += c;
        } else {
            // Unsigned first: where char is signed, a byte from 0x80 up would shift to a negative
            // index into `hex`.
            const auto b = static_cast<unsigned char>(c);
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
    return out;
}

}  // namespace platform
