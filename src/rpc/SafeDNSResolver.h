#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "task/Task.h"

// Host names resolved through the public-DNS service instead of the system resolver.
//
// Also reachable by name: module "com.tandelle.rpc.Runtime", class "SafeDNSResolver", static
// operation "Resolve" with the signature ResolveSignature, found through
// CoreKit::Util::TypeRegistry as a Tandelle::RPC::StaticMethods attribute of the class.
class SafeDNSResolver {
public:
    // None, or a non-empty list of address texts in the service's order; never an empty list.
    using Addresses = std::optional<std::vector<std::string>>;
    using ResolveSignature = platform::Task<Addresses>(std::string);

    static constexpr std::string_view kModuleName = "com.tandelle.rpc.Runtime";
    static constexpr std::string_view kClassName = "SafeDNSResolver";
    static constexpr std::string_view kResolveName = "Resolve";

    // The host's IPv4 addresses from the service. Never fails: no answer, an unparsable address or
    // any failure gives none, and so does a look-up that outlasts RPCSettings::safeDnsTimeoutMs or
    // is overtaken by `stop`. On none the caller uses the system resolver. Any thread may call it.
    static platform::Task<Addresses> Resolve(std::string domain, std::stop_token stop = {});

    // Whether the platform supports the service (Android API level above 25).
    static bool IsOSSupported();
    // Whether the text is an IPv4 or IPv6 address literal; false for an empty text.
    static bool IsIPAddress(std::string_view ipOrDoamin);
};
