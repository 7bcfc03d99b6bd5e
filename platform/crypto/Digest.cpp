/*
 * Computes digests through an OpenSSL context owned by Hasher. Construction starts the context,
 * Update may run any number of times, and Finish ends it; the one-shot Digest methods go through
 * the same three steps. A null context marks a finished hasher and a null impl_ a moved-from one,
 * and both refuse further use.
 */
#include "crypto/Digest.h"

#include <openssl/evp.h>

namespace platform {

namespace {

const EVP_MD* MdFor(DigestAlgorithm algorithm) {
    switch (algorithm) {
        case DigestAlgorithm::Md5: return EVP_md5();
        case DigestAlgorithm::Sha1: return EVP_sha1();
        case DigestAlgorithm::Sha256: return EVP_sha256();
    }
    throw CryptoError("unknown digest algorithm");
}

}  // namespace

struct Hasher::Impl {
    EVP_MD_CTX* ctx = nullptr;
    // Also covers a constructor that throws: impl_ already exists by then, and freeing a null
    // context does nothing.
    ~Impl() { EVP_MD_CTX_free(ctx); }
};

Hasher::Hasher(DigestAlgorithm algorithm) : impl_(std::make_unique<Impl>()) {
    impl_->ctx = EVP_MD_CTX_new();
    if (!impl_->ctx || EVP_DigestInit_ex(impl_->ctx, MdFor(algorithm), nullptr) != 1)
        throw CryptoError("digest initialisation failed");
}

Hasher::~Hasher() = default;
Hasher::Hasher(Hasher&&) noexcept = default;
Hasher& Hasher::operator=(Hasher&&) noexcept = default;

void Hasher::Update(ByteSpan data) {
    if (!impl_ || !impl_->ctx) throw CryptoError("hasher already finished");
    if (!data.empty() && EVP_DigestUpdate(impl_->ctx, data.data(), data.size()) != 1)
        throw CryptoError("digest update failed");
}

Bytes Hasher::Finish() {
    if (!impl_ || !impl_->ctx) throw CryptoError("hasher already finished");
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned int size = 0;
    const int ok = EVP_DigestFinal_ex(impl_->ctx, out.data(), &size);
    // Freed before the result is checked, so the hasher is spent even when finalisation fails.
    EVP_MD_CTX_free(impl_->ctx);
    impl_->ctx = nullptr;
    if (ok != 1) throw CryptoError("digest finalisation failed");
    out.resize(size);
    return out;
}

Bytes Digest::Of(DigestAlgorithm algorithm, ByteSpan data) {
    Hasher hasher(algorithm);
    hasher.Update(data);
    return hasher.Finish();
}

Bytes Digest::Md5(ByteSpan data) { return Of(DigestAlgorithm::Md5, data); }
Bytes Digest::Sha1(ByteSpan data) { return Of(DigestAlgorithm::Sha1, data); }
Bytes Digest::Sha256(ByteSpan data) { return Of(DigestAlgorithm::Sha256, data); }

}  // namespace platform
