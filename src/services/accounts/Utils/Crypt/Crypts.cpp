/*
 * Implements the three ciphers behind ICrypt. DES and RSA turn text into bytes, encrypt them and
 * return Base64; decryption runs the same path backwards. For RSA, the XML key is cut into
 * numbers, built into an OpenSSL key by RsaKey and used once by RsaRun. The shared instances hold
 * no key or other state, so every call derives its key again from its arguments. DES decryption
 * replaces every failure with one exception type, while RSA errors reach the caller as thrown.
 */
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "corekit/Utils/CommonUtils/EncryptHandler.h"
#include "corekit/Utils/CommonUtils/XorCrypt.h"
#include "crypto/Base64.h"
#include "crypto/Cipher.h"
#include "services/accounts/Utils/Crypt/ICrypt.h"
#include "services/core/Libs/Logger/LogHelper.h"
#include "services/types/TypeName.h"
#include "text/Utf16.h"

namespace Tandelle::Services::Accounts::Utils {
namespace {

// Searching backwards from position 0 can match only at the start, so this is a prefix test. The
// bytes EF BB BF 68 69 become "hi"; a mark further inside the text stays.
std::string DropBom(std::string text) {
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    return text;
}

// The text of <name>...</name> in an XML key; throws when it is missing.
std::string Element(std::string_view xml, std::string_view name) {
    // The brackets belong to the search text, which keeps short names apart: "<P>" is not found in
    // "<DP>", nor "<D>" in "<DP>". A tag with attributes would not match.
    const std::string open = "<" + std::string(name) + ">", close = "</" + std::string(name) + ">";
    const auto start = xml.find(open);
    // A missing opening tag carries npos over into end, so the one check below covers both tags.
    const auto end = start == std::string_view::npos ? start : xml.find(close, start + open.size());
    if (end == std::string_view::npos) throw std::invalid_argument("RSA key: no " + std::string(name) + " element");
    // For "<D>QUI=</D>", start is 0, the opening tag is 3 long and end is 7, which leaves 7 - 0 -
    // 3 = 4 characters, "QUI=".
    std::string value(xml.substr(start + open.size(), end - start - open.size()));
    // Keys may be wrapped or indented, so white space is removed before the Base64 is decoded.
    std::erase_if(value, [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; });
    return value;
}

// BN_clear_free overwrites the number before releasing it, which matters for the private parts of
// a key.
struct BnFree {
    void operator()(BIGNUM* b) const { BN_clear_free(b); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

// The decoded bytes are read as a big-endian number: "AQAB" gives 01 00 01, which is 65537.
Bn Number(std::string_view xml, std::string_view name) {
    const platform::Bytes bytes = platform::Base64::Decode(Element(xml, name));
    Bn bn(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
    if (!bn) throw std::runtime_error("RSA key: cannot read " + std::string(name));
    return bn;
}

// Takes the oldest entry off this thread's OpenSSL error queue, so call it right after the failing
// function. It returns the exception, and the caller throws it.
std::runtime_error OpenSslError(const char* what) {
    const unsigned long code = ERR_get_error();
    char text[256] = {};
    ERR_error_string_n(code, text, sizeof text);
    return std::runtime_error(std::string(what) + ": " + text);
}

using Pkey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// A public key needs only Modulus and Exponent, so the XML of a full key pair works for encryption
// too. With withPrivate all eight elements must be present, or Element throws.
Pkey RsaKey(std::string_view xml, bool withPrivate) {
    std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> build(OSSL_PARAM_BLD_new(), &OSSL_PARAM_BLD_free);
    const Bn n = Number(xml, "Modulus"), e = Number(xml, "Exponent");
    // Declared outside the block because the builder stores only pointers to the numbers; they
    // must live until OSSL_PARAM_BLD_to_param has copied their values.
    Bn d, p, q, dp, dq, qi;
    OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_N, n.get());
    OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_E, e.get());
    if (withPrivate) {
        d = Number(xml, "D"), p = Number(xml, "P"), q = Number(xml, "Q");
        dp = Number(xml, "DP"), dq = Number(xml, "DQ"), qi = Number(xml, "InverseQ");
        OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_D, d.get());
        OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_FACTOR1, p.get());
        OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_FACTOR2, q.get());
        OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_EXPONENT1, dp.get());
        OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_EXPONENT2, dq.get());
        OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_COEFFICIENT1, qi.get());
    }
    std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)> params(OSSL_PARAM_BLD_to_param(build.get()),
                                                                     &OSSL_PARAM_free);
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr),
                                                                     &EVP_PKEY_CTX_free);
    EVP_PKEY* key = nullptr;
    // The null checks come first, so a failed allocation never reaches the calls after them. The
    // key pointer starts as null, which lets EVP_PKEY_fromdata allocate the key.
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0 ||
        EVP_PKEY_fromdata(ctx.get(), &key, withPrivate ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params.get()) <= 0)
        throw OpenSslError("RSA key");
    return Pkey(key, &EVP_PKEY_free);
}

// Handles a single RSA block without splitting. PKCS#1 v1.5 takes at least 11 bytes of the modulus
// length, so a 2048-bit key encrypts at most 256 - 11 = 245 bytes, and longer input throws.
platform::Bytes RsaRun(const Pkey& key, bool encrypt, platform::ByteSpan input) {
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(key.get(), nullptr),
                                                                     &EVP_PKEY_CTX_free);
    if (!ctx || (encrypt ? EVP_PKEY_encrypt_init(ctx.get()) : EVP_PKEY_decrypt_init(ctx.get())) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0)
        throw OpenSslError("RSA");
    const auto run = [&](unsigned char* out, std::size_t* size) {
        return encrypt ? EVP_PKEY_encrypt(ctx.get(), out, size, input.data(), input.size())
                       : EVP_PKEY_decrypt(ctx.get(), out, size, input.data(), input.size());
    };
    // With a null output the first run only reports the largest possible size, which is then
    // allocated.
    std::size_t size = 0;
    if (run(nullptr, &size) <= 0) throw OpenSslError("RSA");
    platform::Bytes out(size);
    if (run(out.data(), &size) <= 0) throw OpenSslError(encrypt ? "RSA encrypt" : "RSA decrypt");
    // The second run sets size to the bytes written. Decrypting "hello" with a 2048-bit key
    // allocates 256 bytes and keeps 5; without the cut the text would end in padding zeros.
    out.resize(size);
    return out;
}

}  // namespace

DESCrypt& DESCrypt::Instance() {
    static DESCrypt instance;
    return instance;
}

std::string DESCrypt::Encrypt(std::string_view content, std::string_view password, std::string_view password2) {
    return platform::Base64::Encode(
        platform::Cipher::DesCbcEncrypt(CoreKit::Util::EncryptHandler::KeyBytes(password), CoreKit::Util::EncryptHandler::KeyBytes(password2), platform::AsByteSpan(content)));
}

std::string DESCrypt::Decrypt(std::string_view content, std::string_view password, std::string_view password2) {
    try {
        // Decoding happens inside the try, so malformed Base64 ends in the same exception as a
        // failed decryption.
        const auto plain = platform::Cipher::DesCbcDecrypt(CoreKit::Util::EncryptHandler::KeyBytes(password), CoreKit::Util::EncryptHandler::KeyBytes(password2),
                                                           platform::Base64::Decode(content));
        return DropBom(platform::ToText(plain));
    } catch (...) {
        // The cause goes to the log alone, since the exception thrown next does not carry it.
        Core::Libs::LogHelper::Instance().LogError("Decrypt err " + Core::ExceptionText(std::current_exception()));
        throw CoreKit::Util::DecryptFailedException();
    }
}

RSACrypt& RSACrypt::Instance() {
    static RSACrypt instance;
    return instance;
}

// The third argument exists only to match ICrypt and has no effect.
std::string RSACrypt::Encrypt(std::string_view content, std::string_view xmlPublicKey, std::string_view) {
    return platform::Base64::Encode(RsaRun(RsaKey(xmlPublicKey, false), true, platform::AsByteSpan(content)));
}

std::string RSACrypt::Decrypt(std::string_view content, std::string_view xmlPrivateKey, std::string_view) {
    return platform::ToText(RsaRun(RsaKey(xmlPrivateKey, true), false, platform::Base64::Decode(content)));
}

XORCrypt& XORCrypt::Instance() {
    static XORCrypt instance;
    return instance;
}

std::string XORCrypt::Encrypt(std::string_view content, std::string_view password, std::string_view) {
    return CoreKit::Util::XorCrypt::Encrypt(content, password);
}

// XOR with the same mask undoes itself: 41 XOR 61 is 20 in hexadecimal, and 20 XOR 61 is 41 again.
std::string XORCrypt::Decrypt(std::string_view content, std::string_view password, std::string_view password2) {
    return Encrypt(content, password, password2);
}

}  // namespace Tandelle::Services::Accounts::Utils
