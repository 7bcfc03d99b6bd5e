#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace CoreKit::Util {

// The kit's own reversible XOR scrambler; within the system it unscrambles stored key texts.
// Both directions run the same transformation over the UTF-8 bytes, then read the bytes back as
// UTF-8, so byte sequences that are not valid UTF-8 come back as U+FFFD.
class XorCrypt {
public:
    // Throws std::invalid_argument for an empty password with a non-empty input.
    static std::string Encrypt(std::string_view cleatText, std::string_view password);
    static std::string Decrypt(std::string_view cypherText, std::string_view password);
};

}  // namespace CoreKit::Util
