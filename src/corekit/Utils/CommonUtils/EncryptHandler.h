#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "crypto/Bytes.h"

namespace CoreKit::Util {

// Every failure of EncryptHandler::Decrypt (bad Base64, wrong key, bad padding) becomes this one
// error, so callers cannot tell a wrong key from a damaged file and never see garbage text.
class DecryptFailedException : public std::runtime_error {
public:
    DecryptFailedException() : std::runtime_error("密钥错误,数据包解密失败.") {}
};

// DES-CBC/PKCS#7 over UTF-8 text, carried as Base64. The key is the first 8 characters of the
// password and the IV the kit's IV text, each NUL-padded to 8 and taken as ASCII (other
// characters become "?").
class EncryptHandler {
public:
    EncryptHandler() = default;

    // Empty text for a missing cleartext; throws std::invalid_argument for a missing password.
    static std::string Encrypt(std::optional<std::string_view> cleartext, std::optional<std::string_view> password);
    // Empty text for a missing ciphertext; throws DecryptFailedException on any failure.
    static std::string Decrypt(std::optional<std::string_view> ciphertext, std::optional<std::string_view> password);
    // The DES key (or IV) of a text: its first 8 UTF-16 units, NUL-padded, one ASCII byte each.
    static platform::Bytes KeyBytes(std::string_view text);
};

}  // namespace CoreKit::Util
