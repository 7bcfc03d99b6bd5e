#pragma once

// Deployment settings of the transport module, all in one place.

namespace Tandelle::RPC {

struct RPCSettings {
    // How long SafeDNSResolver::Resolve waits for the public-DNS look-up before it gives none, so
    // the connect falls back to the system resolver. 0 or less: no limit (cancellation still ends it).
    int safeDnsTimeoutMs = 5000;

    static RPCSettings Current();
    // For a deployment of its own (and tests).
    static void Set(RPCSettings settings);
};

}  // namespace Tandelle::RPC
