#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace platform {

// A certificate as the TLS layer saw it; immutable.
class X509Certificate2 {
public:
    X509Certificate2() = default;
    // From DER bytes; throws std::invalid_argument when they are no certificate.
    static X509Certificate2 FromDer(std::string_view der);
    // From one PEM block; throws std::invalid_argument when there is none.
    static X509Certificate2 FromPem(std::string_view pem);

    const std::string& RawData() const { return der_; }
    // SHA-1 of the DER encoding, 40 upper-case hexadecimal digits.
    const std::string& Thumbprint() const { return thumbprint_; }
    // Distinguished names, most specific part first: "CN=leaf, O=Org, C=US".
    const std::string& Subject() const { return subject_; }
    const std::string& Issuer() const { return issuer_; }
    std::chrono::system_clock::time_point NotBefore() const { return notBefore_; }
    std::chrono::system_clock::time_point NotAfter() const { return notAfter_; }

private:
    std::string der_;
    std::string thumbprint_;
    std::string subject_;
    std::string issuer_;
    std::chrono::system_clock::time_point notBefore_{};
    std::chrono::system_clock::time_point notAfter_{};
};

}  // namespace platform
