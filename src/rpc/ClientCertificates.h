#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/X509Certificate2.h"

namespace Tandelle::RPC {

// A client certificate with its private key, loaded from a password-protected PKCS#12 container.
struct ClientCertificate {
    platform::X509Certificate2 Certificate;
    std::string PrivateKeyDer;  // DER; held in memory only, never logged or stored
};

using ClientCertificateCollection = std::vector<ClientCertificate>;

// Base64 text of a gzip stream of a PKCS#12 container. Throws platform::Base64FormatError,
// platform::GzipError, or std::invalid_argument for a bad container or password.
ClientCertificate LoadClientCertificate(std::string_view certDataBase64, std::string_view password);

}  // namespace Tandelle::RPC
