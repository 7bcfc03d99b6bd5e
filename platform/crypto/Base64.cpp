/*
 * Turns bytes into padded Base64 text and back. Both directions share one alphabet: encoding
 * indexes it directly, and decoding uses a reverse table derived from it at compile time, so the
 * two cannot drift apart. Decoding first drops white space, then checks the length and padding,
 * and only then converts digits; Decode adds nothing but the exception on top of TryDecode.
 */
#include "crypto/Base64.h"

#include <array>

namespace platform {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Characters outside the alphabet map to -1, and '=' is one of them, so padding in the middle of
// the input is refused by the digit lookup.
constexpr std::array<int, 256> MakeReverse() {
    std::array<int, 256> table{};
    for (int& v : table) v = -1;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
    return table;
}
constexpr std::array<int, 256> kReverse = MakeReverse();

bool IsSkipped(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::string Base64::Encode(ByteSpan bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out.push_back(kAlphabet[v & 63]);
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // One or two bytes are left, filled up with zero bits on the right. "Ma" (4D 61) gives v =
        // 0x4D6100, whose digits 19, 22 and 4 make "TWE=".
        std::uint32_t v = bytes[i] << 16;
        if (rest == 2) v |= bytes[i + 1] << 8;
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(rest == 2 ? kAlphabet[(v >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

std::optional<Bytes> Base64::TryDecode(std::string_view base64) {
    std::string compact;
    compact.reserve(base64.size());
    for (const char c : base64)
        if (!IsSkipped(c)) compact.push_back(c);
    if (compact.size() % 4 != 0) return std::nullopt;

    std::size_t padding = 0;
    while (padding < compact.size() && compact[compact.size() - 1 - padding] == '=') ++padding;
    if (padding > 2) return std::nullopt;

    Bytes out;
    out.reserve(compact.size() / 4 * 3);
    std::uint32_t acc = 0;
    int bits = 0;
    for (std::size_t i = 0; i < compact.size() - padding; ++i) {
        const int v = kReverse[static_cast<unsigned char>(compact[i])];
        if (v < 0) return std::nullopt;
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        // At most 12 bits are pending here, so one byte per digit is enough: over a group the
        // count goes 6, 12 to 4, 10 to 2, 8 to 0.
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
        }
    }
    return out;
}

Bytes Base64::Decode(std::string_view base64) {
    auto bytes = TryDecode(base64);
    if (!bytes) throw Base64FormatError("The input is not a valid Base-64 string");
    return std::move(*bytes);
}

std::string Base64::UrlToStandard(std::string_view base64Url) {
    std::string out(base64Url);
    for (char& c : out) {
        if (c == '-') c = '+';
        else if (c == '_') c = '/';
    }
    while (out.size() % 4 != 0) out.push_back('=');
    return out;
}

}  // namespace platform
