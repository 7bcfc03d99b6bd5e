/*
 * Turns a module list into signed text and back again. Signing serialises the list to JSON, signs
 * those exact bytes with Ed25519 and wraps both parts as Base64 in an outer JSON object; verifying
 * undoes the steps in reverse and parses the inner list only after the signature has matched. Keys
 * come in and go out as PEM text and pass through the same type check on every read. Failures in
 * decoding, key handling or signature checking surface as ModuleTrustError.
 */
#include "modules/SignedModuleList.h"

#include <memory>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "crypto/Base64.h"
#include "crypto/Bytes.h"
#include "json/Json.h"

namespace platform {

namespace {

// The list travels as encoded text rather than nested JSON, so the signed bytes survive any
// reformatting of the outer object.
struct SignedText {
    std::string payload;    // Base64 of the list's JSON text
    std::string signature;  // Base64 of the Ed25519 signature of those bytes

    static constexpr auto JsonMembers() {
        return std::tuple{
            JsonMember("payload", &SignedText::payload, JsonPresence::Always),
            JsonMember("signature", &SignedText::signature, JsonPresence::Always),
        };
    }
};

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using BioPtr = std::unique_ptr<BIO, decltype(&BIO_free)>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// The BIO reads the caller's memory without copying it, so the text must outlive the BIO. The
// length is passed explicitly, so no terminating NUL is needed.
BioPtr MemoryBio(std::string_view text) {
    return BioPtr(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())), &BIO_free);
}

// Takes ownership of the key before testing it, so a key of the wrong type is freed when this
// throws. Null stands for a failed read.
KeyPtr CheckEd25519(EVP_PKEY* key, const char* what) {
    KeyPtr owned(key, &EVP_PKEY_free);
    if (!owned) throw ModuleTrustError(std::string("Unreadable ") + what);
    if (EVP_PKEY_get_id(owned.get()) != EVP_PKEY_ED25519) throw ModuleTrustError(std::string(what) + " is not an Ed25519 key");
    return owned;
}

template <class Write>
std::string PemOf(Write write, EVP_PKEY* key) {
    BioPtr bio(BIO_new(BIO_s_mem()), &BIO_free);
    if (!bio || write(bio.get(), key) != 1) throw ModuleTrustError("Cannot write a key");
    char* data = nullptr;
    // The pointer refers to memory the BIO owns, so the text is copied out before the BIO is freed
    // on return.
    long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

// Names match exactly, including case, and the first of any duplicates wins. The pointer refers
// into this list and is valid only while its modules stay unchanged.
const ModuleDigest* ModuleList::Find(std::string_view name) const {
    for (const auto& m : modules)
        if (m.name == name) return &m;
    return nullptr;
}

ModuleList SignedModuleList::Verify(std::string_view signedText, std::string_view publicKeyPem) {
    SignedText text;
    Bytes payload;
    Bytes signature;
    try {
        text = FromJson<SignedText>(signedText);
        payload = Base64::Decode(text.payload);
        signature = Base64::Decode(text.signature);
    } catch (const std::exception& e) {
        throw ModuleTrustError(std::string("Malformed module list: ") + e.what());
    }
    auto bio = MemoryBio(publicKeyPem);
    KeyPtr key = CheckEd25519(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr,
                              "module signing public key");
    MdCtxPtr ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 does its own hashing, so the digest argument must be null.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        throw ModuleTrustError("Cannot check the module list signature");
    // Only 1 means a match; a mismatch gives 0 and other errors may be negative, so testing for
    // non-zero would accept some failures.
    if (EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), payload.data(), payload.size()) != 1)
        throw ModuleTrustError("The module list signature does not verify");
    try {
        return FromJson<ModuleList>(ToText(payload));
    } catch (const std::exception& e) {
        throw ModuleTrustError(std::string("Malformed module list: ") + e.what());
    }
}

std::string SignedModuleList::Sign(const ModuleList& list, std::string_view privateKeyPem) {
    std::string payload = ToJson(list);
    auto bio = MemoryBio(privateKeyPem);
    KeyPtr key = CheckEd25519(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr,
                              "module signing private key");
    MdCtxPtr ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    std::size_t size = 0;
    auto bytes = AsByteSpan(payload);
    // The first signing call has no output buffer and only reports the size needed, 64 bytes for
    // Ed25519; the second call fills the buffer.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &size, bytes.data(), bytes.size()) != 1)
        throw ModuleTrustError("Cannot sign the module list");
    Bytes signature(size);
    if (EVP_DigestSign(ctx.get(), signature.data(), &size, bytes.data(), bytes.size()) != 1)
        throw ModuleTrustError("Cannot sign the module list");
    signature.resize(size);
    return ToJson(SignedText{Base64::Encode(payload), Base64::Encode(signature)});
}

std::string SignedModuleList::PublicKeyOf(std::string_view privateKeyPem) {
    auto bio = MemoryBio(privateKeyPem);
    KeyPtr key = CheckEd25519(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr,
                              "module signing private key");
    return PemOf([](BIO* b, EVP_PKEY* k) { return PEM_write_bio_PUBKEY(b, k); }, key.get());
}

SigningKeyPair SignedModuleList::GenerateKeyPair() {
    KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free);
    if (!key) throw ModuleTrustError("Cannot make an Ed25519 key");
    auto writePrivate = [](BIO* bio, EVP_PKEY* k) {
        return PEM_write_bio_PrivateKey(bio, k, nullptr, nullptr, 0, nullptr, nullptr);
    };
    return SigningKeyPair{PemOf(writePrivate, key.get()), PemOf([](BIO* bio, EVP_PKEY* k) { return PEM_write_bio_PUBKEY(bio, k); }, key.get())};
}

}  // namespace platform
