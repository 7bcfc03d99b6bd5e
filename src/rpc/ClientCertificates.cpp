/*
 * Unpacks a client certificate by undoing Base64, gzip and PKCS#12 in that order, then re-encodes
 * the certificate and the key as DER. The OpenSSL objects live only inside the call, and the
 * result is built from the DER copies.
 */
#include "rpc/ClientCertificates.h"

#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <memory>
#include <stdexcept>

#include "crypto/Base64.h"
#include "crypto/Gzip.h"

namespace Tandelle::RPC {

namespace {

// Given a null output pointer, an OpenSSL i2d function allocates the buffer itself, so the bytes
// are copied and then released with OPENSSL_free.
std::string Der(int (*encode)(const void*, unsigned char**), const void* object) {
    unsigned char* bytes = nullptr;
    const int length = encode(object, &bytes);
    if (length <= 0) throw std::invalid_argument("The certificate could not be encoded.");
    std::string der(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    OPENSSL_free(bytes);
    return der;
}

}  // namespace

ClientCertificate LoadClientCertificate(std::string_view certDataBase64, std::string_view password) {
    const auto container = platform::Gzip::Decompress(platform::Base64::Decode(certDataBase64));
    // d2i_PKCS12 moves this pointer forward, so it is kept apart from the container.
    const unsigned char* at = container.data();
    std::unique_ptr<PKCS12, decltype(&PKCS12_free)> p12(d2i_PKCS12(nullptr, &at, static_cast<long>(container.size())),
                                                         PKCS12_free);
    if (!p12) throw std::invalid_argument("The data is no PKCS#12 container.");
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    // PKCS12_parse needs a null-terminated password, which a string_view does not promise.
    const std::string pass(password);
    // Parsing can succeed with a part absent, so both pointers are checked; freeing a null one
    // does nothing.
    if (PKCS12_parse(p12.get(), pass.c_str(), &key, &certificate, nullptr) != 1 || !key || !certificate) {
        EVP_PKEY_free(key);
        X509_free(certificate);
        throw std::invalid_argument("The PKCS#12 container could not be opened with the password, or holds no key and certificate.");
    }
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> keyOwner(key, EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> certificateOwner(certificate, X509_free);
    ClientCertificate loaded;
    loaded.Certificate = platform::X509Certificate2::FromDer(
        Der([](const void* c, unsigned char** out) { return i2d_X509(static_cast<X509*>(const_cast<void*>(c)), out); },
            certificate));
    loaded.PrivateKeyDer = Der(
        [](const void* k, unsigned char** out) { return i2d_PrivateKey(static_cast<EVP_PKEY*>(const_cast<void*>(k)), out); },
        key);
    return loaded;
}

}  // namespace Tandelle::RPC
