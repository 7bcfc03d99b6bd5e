/*
 * Encrypts and decrypts whole buffers with OpenSSL. The public methods check the key size or
 * select by it, take a cipher handle from a table fetched once for the process, and hand both to
 * Run, the one place where data goes through OpenSSL. Each call to Run has its own context, so
 * calls share just the table, which stays unchanged once built.
 */
#include "crypto/Cipher.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <memory>
#include <mutex>
#include <string>

namespace platform {

namespace {

// Takes the oldest queued error for the message and drops the rest, so a later failure is not
// reported with a stale cause.
std::string LastOpenSslError(const char* what) {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return what;
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof buffer);
    return std::string(what) + ": " + buffer;
}

// Single DES lives in the legacy provider; loading it explicitly also needs "default" loaded by
// hand, or the default algorithms stop resolving. Done once for the process; providers stay loaded.
struct Algorithms {
    EVP_CIPHER* desCbc = nullptr;
    EVP_CIPHER* aes128Ecb = nullptr;
    EVP_CIPHER* aes192Ecb = nullptr;
    EVP_CIPHER* aes256Ecb = nullptr;
};

const Algorithms& Fetch() {
    // The static initialiser runs once even when several threads arrive together. A fetch that
    // fails leaves a null handle, which Des and AesFor turn into an exception when that cipher is
    // asked for.
    static const Algorithms algorithms = [] {
        Algorithms a;
        OSSL_PROVIDER_load(nullptr, "legacy");
        OSSL_PROVIDER_load(nullptr, "default");
        a.desCbc = EVP_CIPHER_fetch(nullptr, "DES-CBC", nullptr);
        a.aes128Ecb = EVP_CIPHER_fetch(nullptr, "AES-128-ECB", nullptr);
        a.aes192Ecb = EVP_CIPHER_fetch(nullptr, "AES-192-ECB", nullptr);
        a.aes256Ecb = EVP_CIPHER_fetch(nullptr, "AES-256-ECB", nullptr);
        ERR_clear_error();
        return a;
    }();
    return algorithms;
}

struct CtxDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// Empty input is valid for encryption and yields one block of padding. Decryption of empty input
// passes the block check but fails in the final step, which finds no padding to remove.
Bytes Run(const EVP_CIPHER* cipher, ByteSpan key, const std::uint8_t* iv, ByteSpan input, bool encrypt) {
    std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) throw CryptoError(LastOpenSslError("cipher context allocation failed"));
    if (EVP_CipherInit_ex2(ctx.get(), cipher, key.data(), iv, encrypt ? 1 : 0, nullptr) != 1)
        throw CryptoError(LastOpenSslError("cipher initialisation failed"));
    EVP_CIPHER_CTX_set_padding(ctx.get(), 1);

    const int block = EVP_CIPHER_get_block_size(cipher);
    if (!encrypt && input.size() % static_cast<std::size_t>(block) != 0)
        throw CryptoError("cipher text is not a whole number of blocks");

    // Padding adds between one byte and a full block: 16 bytes of plain text under AES become 32,
    // so one extra block is enough.
    Bytes out(input.size() + static_cast<std::size_t>(block));
    int written = 0;
    if (!input.empty() &&
        EVP_CipherUpdate(ctx.get(), out.data(), &written, input.data(), static_cast<int>(input.size())) != 1)
        throw CryptoError(LastOpenSslError("cipher update failed"));
    int tail = 0;
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &tail) != 1)
        throw CryptoError(LastOpenSslError(encrypt ? "encryption failed" : "bad decrypt (wrong key or corrupt data)"));
    out.resize(static_cast<std::size_t>(written + tail));
    return out;
}

const EVP_CIPHER* Des() {
    const EVP_CIPHER* des = Fetch().desCbc;
    if (!des) throw CryptoError("DES-CBC is unavailable: the OpenSSL legacy provider could not be loaded");
    return des;
}

// OpenSSL receives bare pointers and reads as many bytes as the cipher needs, so a shorter key or
// IV would be read past its end.
void CheckDesSizes(ByteSpan key, ByteSpan iv) {
    if (key.size() != 8) throw CryptoError("DES key must be 8 bytes, got " + std::to_string(key.size()));
    if (iv.size() != 8) throw CryptoError("DES IV must be 8 bytes, got " + std::to_string(iv.size()));
}

const EVP_CIPHER* AesFor(ByteSpan key) {
    const Algorithms& a = Fetch();
    const EVP_CIPHER* cipher = nullptr;
    switch (key.size()) {
        case 16: cipher = a.aes128Ecb; break;
        case 24: cipher = a.aes192Ecb; break;
        case 32: cipher = a.aes256Ecb; break;
        default: throw CryptoError("AES key must be 16, 24 or 32 bytes, got " + std::to_string(key.size()));
    }
    if (!cipher) throw CryptoError("AES-ECB is unavailable");
    return cipher;
}

}  // namespace

Bytes Cipher::DesCbcEncrypt(ByteSpan key, ByteSpan iv, ByteSpan plain) {
    CheckDesSizes(key, iv);
    return Run(Des(), key, iv.data(), plain, true);
}

Bytes Cipher::DesCbcDecrypt(ByteSpan key, ByteSpan iv, ByteSpan cipher) {
    CheckDesSizes(key, iv);
    return Run(Des(), key, iv.data(), cipher, false);
}

Bytes Cipher::AesEcbEncrypt(ByteSpan key, ByteSpan plain) { return Run(AesFor(key), key, nullptr, plain, true); }

Bytes Cipher::AesEcbDecrypt(ByteSpan key, ByteSpan cipher) { return Run(AesFor(key), key, nullptr, cipher, false); }

}  // namespace platform
