#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "crypto/Bytes.h"
#include "task/Task.h"

namespace Tandelle::RPC {

class NetPack;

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

    // The binary call: the packet (header included) goes to "client_rpc"; the reply is a packet,
    // or none when the server asks for a new login. timeOutMs <= 0: no time-out.
    platform::Task<std::shared_ptr<NetPack>> CallRpc(std::shared_ptr<NetPack> payload, int timeOutMs = -1);

protected:
    // A reply body as a packet: unpacked behind the gzip marker, none behind the re-login marker.
    static std::shared_ptr<NetPack> Decompress(platform::Bytes buf);
};

}  // namespace Tandelle::RPC
