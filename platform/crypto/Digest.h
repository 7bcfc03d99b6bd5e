#pragma once

// Message digests over OpenSSL 3: one-shot helpers and an incremental hasher for streams.

#include <memory>

#include "crypto/Bytes.h"
#include "crypto/CryptoError.h"

namespace platform {

enum class DigestAlgorithm { Md5, Sha1, Sha256 };

class Hasher {
public:
    explicit Hasher(DigestAlgorithm algorithm);
    ~Hasher();
    Hasher(Hasher&&) noexcept;
    Hasher& operator=(Hasher&&) noexcept;
    Hasher(const Hasher&) = delete;
    Hasher& operator=(const Hasher&) = delete;

    void Update(ByteSpan data);
    // The digest of everything given so far; the hasher is spent afterwards.
    Bytes Finish();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class Digest {
public:
    static Bytes Md5(ByteSpan data);
    static Bytes Sha1(ByteSpan data);
    static Bytes Sha256(ByteSpan data);
    static Bytes Of(DigestAlgorithm algorithm, ByteSpan data);
};

}  // namespace platform
