#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The device resolver's stand-in for tests: sends a host name (any port, or one port) to a local
// address and port, so a test reaches its server under a real host name. Host, TLS server name and
// certificate name check keep the host. Empty by default; every HTTP client and WebRequest consults it.
class HostRouting {
public:
    struct Target {
        std::string Address;  // an IP literal
        int Port = 0;
    };

    // `from` is "host" or "host:port"; `to` is "address:port". Throws std::invalid_argument when malformed.
    static void Add(std::string_view from, std::string_view to);
    static void Remove(std::string_view from);
    static void Clear();
    // "host:port" before "host".
    static std::optional<Target> Lookup(std::string_view host, int port);
};

}  // namespace platform
