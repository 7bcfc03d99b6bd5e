/*
 * Scrambles bytes by XOR with a repeating password and a position-dependent value. Both public
 * methods call the same transformation, because a second XOR with the same values cancels the
 * first.
 */
#include "corekit/Utils/CommonUtils/XorCrypt.h"

#include "text/Utf16.h"

namespace CoreKit::Util {

namespace {

std::string Transform(std::string_view input, std::string_view password) {
    // Comes before the password check, so empty input succeeds with any password.
    if (input.empty()) return {};
    const std::u16string units = platform::ToUtf16(password);
    if (units.empty()) throw std::invalid_argument("XorCrypt: the password must not be empty");
    std::string bytes(input);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto key = static_cast<unsigned>(units[i % units.size()] & 0xFF);
        // Repeats every 15 bytes: i = 7 gives 7 * 2 = 14, and the maximum is 14 * 4 = 56.
        const auto position = static_cast<unsigned>((i % 15) * (i % 5));
        bytes[i] = static_cast<char>(static_cast<unsigned char>(bytes[i]) ^ key ^ position);
    }
    return platform::FromUtf16(platform::ToUtf16(bytes));
}

}  // namespace

std::string XorCrypt::Encrypt(std::string_view cleatText, std::string_view password) {
    return Transform(cleatText, password);
}

std::string XorCrypt::Decrypt(std::string_view cypherText, std::string_view password) {
    return Transform(cypherText, password);
}

}  // namespace CoreKit::Util
