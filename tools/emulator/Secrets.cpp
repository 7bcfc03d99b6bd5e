/*
 * Produces random text and one-way digests through OpenSSL, with byte results written out as hex.
 * A password hash is made by drawing a fresh salt, deriving a key from password and salt, and
 * storing salt, iteration count and result together; checking a password repeats the derivation
 * with those stored values and compares the text. A failing OpenSSL call throws
 * std::runtime_error, so no half-made value is returned.
 */
#include "emulator/Secrets.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace emulator {
namespace {

std::string ToHex(const unsigned char* data, size_t size) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(size * 2, '0');
    for (size_t i = 0; i < size; ++i) {
        // High four bits first: the byte 0xA7 becomes "a7".
        out[2 * i] = digits[data[i] >> 4];
        out[2 * i + 1] = digits[data[i] & 0x0f];
    }
    return out;
}

std::vector<unsigned char> RandomBytes(size_t size) {
    std::vector<unsigned char> bytes(size);
    if (size > 0 && RAND_bytes(bytes.data(), static_cast<int>(size)) != 1) throw std::runtime_error("RAND_bytes failed");
    return bytes;
}

// The salt goes in as its hex text, not as decoded bytes; changing that would make stored hashes
// stop matching.
std::string Derive(std::string_view password, const std::string& salt, int iterations) {
    unsigned char out[32];
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), sizeof out, out) != 1) {
        throw std::runtime_error("PBKDF2 failed");
    }
    return ToHex(out, sizeof out);
}

}  // namespace

std::string RandomHex(size_t bytes) {
    const auto data = RandomBytes(bytes);
    return ToHex(data.data(), data.size());
}

std::string RandomDigits(size_t digits) {
    std::string out;
    // Rejected bytes can leave a batch short, so further batches are drawn until the code is full.
    while (out.size() < digits) {
        // Rejecting 250..255 keeps every digit equally likely.
        for (unsigned char b : RandomBytes(digits)) {
            // 250 values give each digit 25 bytes: 137 yields '7', while 252 is dropped.
            if (b < 250 && out.size() < digits) out.push_back(static_cast<char>('0' + b % 10));
        }
    }
    return out;
}

std::string Sha256Hex(std::string_view text) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), out, &size, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 failed");
    }
    return ToHex(out, size);
}

PasswordHash PasswordHash::Make(std::string_view password, int iterations) {
    PasswordHash h;
    h.salt = RandomHex(16);
    // The raised count is what gets stored, so Matches derives with the same number.
    h.iterations = iterations < 1 ? 1 : iterations;
    h.hash = Derive(password, h.salt, h.iterations);
    return h;
}

bool PasswordHash::Matches(std::string_view password) const {
    // A hash that was never made matches no password, not even an empty one.
    if (hash.empty()) return false;
    const std::string candidate = Derive(password, salt, iterations);
    // CRYPTO_memcmp reads hash.size() bytes from both sides, hence the size check first; its time
    // does not depend on where they differ.
    return candidate.size() == hash.size() && CRYPTO_memcmp(candidate.data(), hash.data(), hash.size()) == 0;
}

}  // namespace emulator
