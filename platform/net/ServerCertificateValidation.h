#pragma once

#include <functional>
#include <memory>
#include <string>

#include "net/SslPolicyErrors.h"
#include "net/X509Chain.h"

namespace platform {

// Who the TLS connection is for: the host name of the request (never the address it was pinned to).
struct RemoteCertificateContext {
    std::string Host;
    int Port = 0;
    bool IsWebRequest = false;  // a WebRequest (or the standard handler) rather than a sockets handler
};

// The server-certificate check: true accepts the connection. `certificate` is null when the server sent none.
using RemoteCertificateValidationCallback =
    std::function<bool(const RemoteCertificateContext& context, const X509Certificate2* certificate,
                       const X509Chain& chain, SslPolicyErrors errors)>;

// Process-wide settings of certificate validation.
class ServerCertificateValidation {
public:
    // The check of the platform's web requests (WebRequest and HttpClientHandler); a later call
    // replaces an earlier one, an empty callback restores the platform's own verdict.
    static void SetWebRequestCallback(RemoteCertificateValidationCallback callback);
    static std::shared_ptr<const RemoteCertificateValidationCallback> WebRequestCallback();

    // The trust store (a PEM CA file) used by every handler without one of its own; empty means the
    // system's store.
    static void SetDefaultCaFile(std::string path);
    static std::string DefaultCaFile();
};

}  // namespace platform
