/*
 * Hashes bytes with a 256-entry lookup table computed at compile time. The text overload first
 * turns its string into bytes and passes them to the byte overload, so both share one update loop.
 */
#include "corekit/Utils/CommonUtils/StringHash.h"

#include <array>

#include "text/Utf16.h"

namespace CoreKit::Util {

namespace {

constexpr std::uint32_t _crcPoly = 0x04C11DB7;

constexpr std::array<std::uint32_t, 256> BuildTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t v = i << 24;
        for (int bit = 0; bit < 8; ++bit) v = (v & 0x80000000u) ? (v << 1) ^ _crcPoly : v << 1;
        table[i] = v;
    }
    return table;
}

// Built at compile time, so first use from two threads cannot race.
constexpr std::array<std::uint32_t, 256> _crcTable = BuildTable();

}  // namespace

std::uint32_t StringHash::Hash(std::span<const std::uint8_t> bytes) {
    std::uint32_t h = 0;
    // Empty input hashes to 0, and leading zero bytes do not change the result: entry 0 is 0, so h
    // stays 0.
    for (const std::uint8_t x : bytes) h = _crcTable[(h ^ x) & 0xFF] ^ (h >> 8);
    return h;
}

std::uint32_t StringHash::Hash(std::string_view str) { return Hash(platform::Utf16LowBytes(str)); }

}  // namespace CoreKit::Util
