/*
 * Gathers text encryption, decryption, Base64 conversion, hashing and parameter signing behind
 * static calls that share no state. DES and XOR requests pass straight to EncryptHandler and
 * XorCrypt. AES input is Base64-decoded, decrypted, then turned into text, while the URL-safe form
 * is first converted to standard Base64 and takes the same path. The two AES methods let errors
 * through, whereas the optional-returning Base64 helpers log them and return.
 */
#include "corekit/Utils/CommonUtils/CryptUtil.h"

#include "corekit/Utils/CommonUtils/EncryptHandler.h"
#include "corekit/Utils/CommonUtils/XorCrypt.h"
#include "crypto/Base64.h"
#include "crypto/Cipher.h"
#include "crypto/Digest.h"
#include "engine/Debug.h"
#include "text/Utf16.h"

namespace CoreKit::Util {

namespace {

// Passes the bytes through UTF-16 and back, so the result is what those two conversions make of
// them, not a raw copy.
std::string Utf8Text(const platform::Bytes& bytes) {
    return platform::FromUtf16(platform::ToUtf16(platform::ToText(bytes)));
}

}  // namespace

std::string CryptUtil::EncryptDES(std::optional<std::string_view> text, std::optional<std::string_view> password) {
    return EncryptHandler::Encrypt(text, password);
}

std::string CryptUtil::DecryptDES(std::optional<std::string_view> text, std::optional<std::string_view> password) {
    return EncryptHandler::Decrypt(text, password);
}

std::string CryptUtil::EncryptXor(std::string_view text, std::string_view password) {
    return XorCrypt::Encrypt(text, password);
}

std::string CryptUtil::DecryptXor(std::string_view text, std::string_view password) {
    return XorCrypt::Decrypt(text, password);
}

std::string CryptUtil::DecryptAES(std::string_view cyphertext, std::string_view password) {
    const platform::Bytes cipher = platform::Base64::Decode(cyphertext);
    return Utf8Text(platform::Cipher::AesEcbDecrypt(platform::AsByteSpan(password), cipher));
}

std::string CryptUtil::DecryptAESBase64URL(std::string_view cyphertext, std::string_view password) {
    return DecryptAES(platform::Base64::UrlToStandard(cyphertext), password);
}

// Only a missing input gives nullopt. If the conversion throws, the error is logged and the still
// empty string is returned, so callers must tell the two results apart.
std::optional<std::string> CryptUtil::ConvertBase64URL2Base64(std::optional<std::string_view> base64URL) {
    if (!base64URL) return std::nullopt;
    std::string converted;
    try {
        converted = platform::Base64::UrlToStandard(*base64URL);
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("ConvertBase64URL2Base64 Error: ") + e.what());
    }
    return converted;
}

std::optional<std::string> CryptUtil::DecodeBase64(std::optional<std::string_view> base64String) {
    if (!base64String || base64String->empty()) {
        engine::Debug::LogError("输入字符串为空或null。");
        return std::nullopt;
    }
    try {
        return Utf8Text(platform::Base64::Decode(*base64String));
    } catch (const platform::Base64FormatError&) {
        // Malformed Base64 gets its own message, so this handler has to stay ahead of the general
        // one.
        engine::Debug::LogError("输入的字符串不是有效的Base64格式。");
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("解码过程中发生错误: ") + e.what());
    }
    return std::nullopt;
}

std::string CryptUtil::GetMD5(std::string_view text) {
    return platform::ToHex(platform::Digest::Md5(platform::AsByteSpan(text)), false);
}

std::string CryptUtil::GetSHA256(std::string_view data) {
    return platform::ToHex(platform::Digest::Sha256(platform::AsByteSpan(data)), true);
}

// For a=1 and b=2 the hashed text is "a=1&b=2&" plus the 32 hex digits of GetMD5(secretKey). The
// "&" after the last pair stays, and changing the digest's letter case would change the signature.
std::string CryptUtil::GetSignDefault(const platform::OrderedMap<std::string, std::string>& parameters,
                                      std::string_view secretKey) {
    std::string text;
    for (const auto& [key, value] : parameters) {
        text += key;
        text += '=';
        text += value;
        text += '&';
    }
    text += GetMD5(secretKey);
    return GetMD5(text);
}

}  // namespace CoreKit::Util
