#pragma once

// Block ciphers with PKCS#7 padding over OpenSSL 3. Every failure (wrong key or IV size, data
// that is not whole blocks, bad padding — which is how a wrong key shows) throws CryptoError.
// Thread-safe.

#include "crypto/Bytes.h"
#include "crypto/CryptoError.h"

namespace platform {

class Cipher {
public:
    // Single DES, CBC mode: key and IV are exactly 8 bytes each.
    static Bytes DesCbcEncrypt(ByteSpan key, ByteSpan iv, ByteSpan plain);
    static Bytes DesCbcDecrypt(ByteSpan key, ByteSpan iv, ByteSpan cipher);

    // AES in ECB mode: a key of 16, 24 or 32 bytes selects AES-128, -192 or -256.
    static Bytes AesEcbEncrypt(ByteSpan key, ByteSpan plain);
    static Bytes AesEcbDecrypt(ByteSpan key, ByteSpan cipher);
};

}  // namespace platform
