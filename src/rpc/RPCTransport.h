#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "task/Task.h"

namespace Tandelle::RPC {

// A remote-call transport: POSTs a body to a path relative to the server's base address and
// completes with the whole reply body. timeoutMS <= 0: no time-out of the call's own.
class RPCTransport {
public:
    virtual ~RPCTransport() = default;

    // `payload` is JSON text, sent as "application/json".
    virtual platform::Task<std::string> Call(std::string path, std::string payload, int timeoutMS) = 0;
    // `payload` is sent as "application/octet-stream".
    virtual platform::Task<std::string> Call(std::string path, std::span<const std::uint8_t> payload, int timeoutMS) = 0;
    // Scheme, host and (unless it is the scheme's default) port of the server, without a trailing "/".
    virtual std::string GetServerAddress() const = 0;
};

}  // namespace Tandelle::RPC
