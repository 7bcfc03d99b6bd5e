/*
 * Builds a certificate value from DER or PEM input with OpenSSL. FromPem decodes the text, encodes
 * it again as DER and hands that to FromDer, so one path fills the raw bytes, thumbprint, names
 * and validity times. The OpenSSL objects sit in owning pointers and do not outlive the call.
 */
#include "net/X509Certificate2.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <ctime>
#include <memory>
#include <stdexcept>

namespace platform {

namespace {

struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};

std::string NameText(const X509_NAME* name) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    // DN_REV turns the stored order around: C=US, O=Org, CN=leaf prints as "CN=leaf, O=Org, C=US".
    // Dropping ESC_MSB leaves non-ASCII characters as UTF-8 instead of backslash escapes.
    const unsigned long flags = XN_FLAG_SEP_CPLUS_SPC | XN_FLAG_DN_REV | XN_FLAG_FN_SN |
                                (ASN1_STRFLGS_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    X509_NAME_print_ex(bio.get(), name, 0, flags);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, length > 0 ? static_cast<size_t>(length) : 0);
}

std::chrono::system_clock::time_point TimeOf(const ASN1_TIME* time) {
    std::tm tm{};
    // A missing or unparsable time becomes the clock's epoch rather than an error. The parsed
    // fields are UTC, hence timegm; mktime would shift them by the local zone.
    if (!time || ASN1_TIME_to_tm(time, &tm) != 1) return {};
    return std::chrono::system_clock::from_time_t(timegm(&tm));
}

}  // namespace

X509Certificate2 X509Certificate2::FromDer(std::string_view der) {
    const auto* in = reinterpret_cast<const unsigned char*>(der.data());
    std::unique_ptr<X509, X509Free> cert(d2i_X509(nullptr, &in, static_cast<long>(der.size())));
    if (!cert) throw std::invalid_argument("The data is not a DER certificate.");

    X509Certificate2 out;
    out.der_ = std::string(der);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    EVP_Digest(der.data(), der.size(), digest, &digestLength, EVP_sha1(), nullptr);
    static constexpr char hex[] = "0123456789ABCDEF";
    for (unsigned i = 0; i < digestLength; ++i) {
        // High nibble first: the byte 0xAF gives "AF".
        out.thumbprint_ += hex[digest[i] >> 4];
        out.thumbprint_ += hex[digest[i] & 15];
    }
    out.subject_ = NameText(X509_get_subject_name(cert.get()));
    out.issuer_ = NameText(X509_get_issuer_name(cert.get()));
    out.notBefore_ = TimeOf(X509_get0_notBefore(cert.get()));
    out.notAfter_ = TimeOf(X509_get0_notAfter(cert.get()));
    return out;
}

X509Certificate2 X509Certificate2::FromPem(std::string_view pem) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    std::unique_ptr<X509, X509Free> cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    if (!cert) throw std::invalid_argument("The text holds no PEM certificate.");
    // With a null output i2d_X509 just measures. The second call advances the pointer it is given,
    // so it gets a copy and not the string's own.
    const int length = i2d_X509(cert.get(), nullptr);
    std::string der(static_cast<size_t>(length), '\0');
    auto* out = reinterpret_cast<unsigned char*>(der.data());
    i2d_X509(cert.get(), &out);
    return FromDer(der);
}

}  // namespace platform
