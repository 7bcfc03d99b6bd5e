#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "net/X509Certificate2.h"

namespace platform {

// One problem of a chain or of one of its elements.
enum class X509ChainStatusFlags : unsigned {
    NoError = 0,
    NotTimeValid = 0x1,
    Revoked = 0x4,
    NotSignatureValid = 0x8,
    NotValidForUsage = 0x10,
    UntrustedRoot = 0x20,
    RevocationStatusUnknown = 0x40,
    Cyclic = 0x80,
    InvalidExtension = 0x100,
    InvalidPolicyConstraints = 0x200,
    InvalidBasicConstraints = 0x400,
    InvalidNameConstraints = 0x800,
    PartialChain = 0x10000,
};

struct X509ChainStatus {
    X509ChainStatusFlags Status = X509ChainStatusFlags::NoError;
    std::string StatusInformation;
};

struct X509ChainElement {
    X509Certificate2 Certificate;
    std::vector<X509ChainStatus> ChainElementStatus;
};

struct X509ChainPolicy {
    // The time the chain was verified for.
    std::chrono::system_clock::time_point VerificationTime{};
};

// The chain the TLS layer built: the server certificate at position 0, the root end last; ChainStatus
// holds each distinct problem of the elements once.
struct X509Chain {
    std::vector<X509ChainElement> ChainElements;
    std::vector<X509ChainStatus> ChainStatus;
    X509ChainPolicy ChainPolicy;
};

}  // namespace platform
