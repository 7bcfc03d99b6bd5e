#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "json/OrderedMap.h"

namespace CoreKit::Util {

// The crypt façade the rest of the system calls.
class CryptUtil {
public:
    // Exactly EncryptHandler::Encrypt / Decrypt.
    static std::string EncryptDES(std::optional<std::string_view> text, std::optional<std::string_view> password);
    static std::string DecryptDES(std::optional<std::string_view> text, std::optional<std::string_view> password);

    // Exactly XorCrypt::Encrypt / Decrypt.
    static std::string EncryptXor(std::string_view text, std::string_view password);
    static std::string DecryptXor(std::string_view text, std::string_view password);

    // AES-ECB/PKCS#7 with the password's UTF-8 bytes as key (16, 24 or 32 bytes). Errors
    // (platform::CryptoError, platform::Base64FormatError) reach the caller.
    static std::string DecryptAES(std::string_view cyphertext, std::string_view password);
    static std::string DecryptAESBase64URL(std::string_view cyphertext, std::string_view password);

    // "-" -> "+", "_" -> "/", "=" padding to a multiple of 4; null or empty input comes back as it is.
    static std::optional<std::string> ConvertBase64URL2Base64(std::optional<std::string_view> base64URL);
    // The UTF-8 text of the decoded bytes; null (after logging an error) for empty or bad input.
    static std::optional<std::string> DecodeBase64(std::optional<std::string_view> base64String);

    // MD5 of the UTF-8 bytes, 32 lower-case hex digits.
    static std::string GetMD5(std::string_view text);
    // SHA-256 of the UTF-8 bytes, 64 upper-case hex digits.
    static std::string GetSHA256(std::string_view data);
    // GetMD5 of "k1=v1&k2=v2&..." (insertion order, not sorted) followed by GetMD5(secretKey).
    static std::string GetSignDefault(const platform::OrderedMap<std::string, std::string>& parameters,
                                      std::string_view secretKey);
};

}  // namespace CoreKit::Util
