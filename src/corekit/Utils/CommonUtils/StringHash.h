#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace CoreKit::Util {

// A 32-bit table-driven hash. The table is the MSB-first CRC-32 table while the update runs
// LSB-first, with no final XOR: the values match no standard CRC and must stay exactly so,
// since they are stored and compared elsewhere.
class StringHash {
public:
    // Over the text's UTF-16 units; only the low eight bits of each unit count.
    static std::uint32_t Hash(std::string_view str);
    static std::uint32_t Hash(std::span<const std::uint8_t> bytes);
};

}  // namespace CoreKit::Util
