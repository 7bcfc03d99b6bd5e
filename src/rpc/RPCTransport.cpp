/*
 * Turns a binary call into a byte POST through the virtual Call and its reply body back into a
 * packet. CallRpc sends the written part of the packet, and Decompress then looks at the first
 * four bytes of the reply to tell a compressed body, a re-login request and a plain packet apart.
 */
#include "rpc/RPCTransport.h"

#include <climits>
#include <stdexcept>

#include "engine/Debug.h"
#include "rpc/NetPack.h"

namespace Tandelle::RPC {

namespace {

constexpr std::uint32_t Compress_Flag = 0x80000000u;
constexpr std::uint32_t ReLogin_Flag = 0xFFFFFFFFu;

}  // namespace

platform::Task<std::shared_ptr<NetPack>> RPCTransport::CallRpc(std::shared_ptr<NetPack> payload, int timeOutMs) {
    platform::Task<std::string> reply;
    try {
        const auto& storage = payload->Buffer();
        // Size() bounds the span, not the storage's own length. Time-outs of 0 and -5 both go out
        // as -1.
        reply = Call("client_rpc", std::span<const std::uint8_t>(storage.data(), payload->Size()), timeOutMs <= 0 ? -1 : timeOutMs);
    } catch (...) {
        // A Call that throws before it returns a task is reported the same way as one that fails
        // later.
        return platform::Task<std::shared_ptr<NetPack>>::FromException(std::current_exception());
    }
    // The packet stays alive until the send is over, whatever the transport does with the span.
    return reply.Then([payload](platform::Task<std::string> done) {
        const std::string body = done.Result();
        return Decompress(platform::Bytes(body.begin(), body.end()));
    });
}

std::shared_ptr<NetPack> RPCTransport::Decompress(platform::Bytes buf) {
    // A shorter reply cannot hold a marker and goes to NetPack unchanged.
    if (buf.size() >= 4) {
        const auto marker = static_cast<std::uint32_t>(ByteBuffer::Utility::GetIntFromBuffer(buf, 0));
        if (marker == Compress_Flag) {
            // The length below is a signed 32-bit number; this check keeps the cast from wrapping.
            if (buf.size() > static_cast<std::size_t>(INT32_MAX)) throw std::length_error("RPC: reply of more than 2 GiB");
            // Skips the marker: a 10-byte reply unpacks 6 bytes from offset 4.
            buf = ByteBuffer::ZipHelper::Decompress(buf, 4, static_cast<std::int32_t>(buf.size() - 4));
        } else if (marker == ReLogin_Flag) {
            engine::Debug::LogError("...ReLogin...");
            return nullptr;
        }
    }
    return std::make_shared<NetPack>(std::move(buf));
}

}  // namespace Tandelle::RPC
