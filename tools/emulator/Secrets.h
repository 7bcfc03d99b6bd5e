#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace emulator {

// Random text for tokens, ids and salts: `bytes` random bytes as lower-case hex.
std::string RandomHex(size_t bytes);
// A decimal code of `digits` digits, uniformly drawn.
std::string RandomDigits(size_t digits);
// SHA-256 of the text as lower-case hex; tokens are kept only in this form.
std::string Sha256Hex(std::string_view text);

// A salted password hash (PBKDF2-HMAC-SHA256); the clear password is never kept.
struct PasswordHash {
    std::string salt;  // hex
    std::string hash;  // hex
    int iterations = 0;

    static PasswordHash Make(std::string_view password, int iterations);
    bool Matches(std::string_view password) const;
    bool Empty() const { return hash.empty(); }
};

}  // namespace emulator
