#pragma once

// Deployment settings of the transport module, all in one place.

#include <cstddef>
#include <string>
#include <vector>

namespace Tandelle::RPC {

struct RPCSettings {
    // How long SafeDNSResolver::Resolve waits for the public-DNS look-up before it gives none, so
    // the connect falls back to the system resolver. 0 or less: no limit (cancellation still ends it).
    int safeDnsTimeoutMs = 5000;

    // Certificate pins of the maker's hosts: SHA-1 thumbprints of the DER encoding, 40 upper-case
    // hexadecimal digits. Empty: nothing is pinned until a deployment configures them.
    std::vector<std::string> trustedRootCertHashes;
    std::vector<std::string> trustedIntermediateCertHashes;
    // Roots accepted although their validity period has ended.
    std::vector<std::string> expiredTrustedRootCertHashes;
    // The maker's service domain and test-service host: a host equal to one of them or below it
    // ("." + name) must chain to a pinned certificate. Empty: no host counts as the maker's.
    std::string serviceDomain;
    std::string testServiceHost;

    // Host of the address-lookup service (https, port 17233) used when a client names none.
    std::string resolveHost;
    // Time limit of one address lookup.
    int addressLookupTimeoutSeconds = 15;

    // The most bytes one gzip stream of the binary calls (a compressed reply, a zipped string)
    // may unpack to.
    std::size_t maxDecompressedBytes = 64u * 1024 * 1024;

    static RPCSettings Current();
    // For a deployment of its own (and tests).
    static void Set(RPCSettings settings);
};

}  // namespace Tandelle::RPC
