/*
 * Encrypts text to Base64 and back with DES, building the key from the caller's password and the
 * IV from the current CoreKitSettings. Both go through KeyBytes, so Encrypt and Decrypt agree only
 * while the password and the configured IV text are unchanged.
 */
#include "corekit/Utils/CommonUtils/EncryptHandler.h"

#include "corekit/Sdk/Config/CoreKitSettings.h"
#include "crypto/Base64.h"
#include "crypto/Cipher.h"
#include "text/Utf16.h"

namespace CoreKit::Util {

namespace {

platform::Bytes IvBytes() { return EncryptHandler::KeyBytes(Config::CoreKitSettings::Current().DesIvText()); }

platform::Bytes PasswordBytes(std::optional<std::string_view> password) {
    if (!password) throw std::invalid_argument("EncryptHandler: the password is missing");
    return EncryptHandler::KeyBytes(*password);
}

}  // namespace

// "ab" gives 0x61, 0x62 and six zero bytes, and a ninth unit is ignored. A character outside the
// basic plane takes two UTF-16 units and so becomes two "?" bytes.
platform::Bytes EncryptHandler::KeyBytes(std::string_view text) {
    const std::u16string units = platform::ToUtf16(text);
    platform::Bytes bytes(8, 0);
    for (std::size_t i = 0; i < 8 && i < units.size(); ++i)
        bytes[i] = units[i] < 0x80 ? static_cast<std::uint8_t>(units[i]) : static_cast<std::uint8_t>('?');
    return bytes;
}

std::string EncryptHandler::Encrypt(std::optional<std::string_view> cleartext, std::optional<std::string_view> password) {
    const platform::Bytes iv = IvBytes();
    // Built before the cleartext test, so a missing password throws even when there is nothing to
    // encrypt.
    const platform::Bytes key = PasswordBytes(password);
    if (!cleartext) return {};
    return platform::Base64::Encode(platform::Cipher::DesCbcEncrypt(key, iv, platform::AsByteSpan(*cleartext)));
}

std::string EncryptHandler::Decrypt(std::optional<std::string_view> ciphertext, std::optional<std::string_view> password) {
    try {
        // Kept inside the try so that a missing password also surfaces as DecryptFailedException.
        const platform::Bytes iv = IvBytes();
        const platform::Bytes key = PasswordBytes(password);
        if (!ciphertext) return {};
        const platform::Bytes plain =
            platform::Cipher::DesCbcDecrypt(key, iv, platform::Base64::Decode(*ciphertext));
        std::string_view text(reinterpret_cast<const char*>(plain.data()), plain.size());
        if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
        return platform::FromUtf16(platform::ToUtf16(text));
    } catch (const std::exception&) {
        throw DecryptFailedException();
    }
}

}  // namespace CoreKit::Util
