#pragma once

#include <memory>

#include "net/ServerCertificateValidation.h"

namespace platform::detail {

// Replaces the chain verification of a new connection's SSL_CTX: the chain is verified and walked,
// every problem recorded, and `check` (or, with `webRequestCheck`, the process-wide web-request check
// found at handshake time) decides; without a check the platform's verdict applies (no errors at all).
void InstallCertificateCheck(void* sslContext, std::shared_ptr<const RemoteCertificateValidationCallback> check,
                             bool webRequestCheck, RemoteCertificateContext context);

}  // namespace platform::detail
