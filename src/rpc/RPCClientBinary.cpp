// The binary calls of RPCClient.

#include <stdexcept>

#include "engine/Debug.h"
#include "rpc/NetPack.h"
#include "rpc/RPCClient.h"
#include "rpc/RPCHttpRequestException.h"
#include "text/TypeName.h"
#include "task/MainThreadDispatcher.h"

namespace Tandelle::RPC {

namespace {

using Reply = platform::Task<std::shared_ptr<NetPack>>;
using TransportTask = platform::Task<std::shared_ptr<RPCTransport>>;

// Where a call started on this thread continues: the main thread when started there.
platform::Executor* CallerContext() {
    auto& mainThread = platform::MainThreadDispatcher::Instance();
    // Null means the call did not start on the main thread; CallBinaryWithCallback swaps it for
    // the thread pool, while the other two pass it on as it is.
    return mainThread.IsMainThread() ? &mainThread : nullptr;
}

std::string FailureText(const std::exception_ptr& error) { return platform::ExceptionText(error); }

}  // namespace

Reply RPCClient::CallBinary(std::optional<std::uint16_t> opCode, ParseParam func, int timeOutMs) const {
    // ToOpCode gives none for an id that does not fit 16 bits: 65535 goes on, while 65536 and -1
    // end here, before func has run.
    if (!opCode) return Reply::FromException(std::make_exception_ptr(std::overflow_error("Arithmetic operation resulted in an overflow.")));
    auto packet = std::make_shared<NetPack>(std::uint16_t{128});
    packet->SetOpCode(*opCode);
    try {
        if (func) func(*packet);
    } catch (...) {
        // An exception from func reaches the caller through the task, as a failed send would;
        // nothing has been sent by then.
        return Reply::FromException(std::current_exception());
    }
    // Must be read here, on the calling thread: inside a continuation it would describe whichever
    // thread that one runs on.
    platform::Executor* context = CallerContext();
    // The first step waits for the transport task without blocking the caller. The second changes
    // nothing in the result; it brings the completion back to the context, wherever the transport
    // ended its own task.
    return transport_
        .Then(
            [packet, timeOutMs](TransportTask done) -> Reply {
                const auto transport = done.Result();
                if (!transport) throw RPCNoTransportException();
                return transport->CallRpc(packet, timeOutMs);
            },
            context)
        .Then([](Reply reply) { return reply.Result(); }, context);
}

Reply RPCClient::CallBinaryIgnoreError(std::optional<std::uint16_t> opCode, ParseParam func) const {
    return CallBinary(opCode, std::move(func), -1).Then(
        [](Reply reply) -> std::shared_ptr<NetPack> {
            try {
                // Rethrows whatever failed in CallBinary, from an id out of range to the send, so
                // one handler covers them all.
                return reply.Result();
            } catch (...) {
                engine::Debug::LogError("rpc error: " + FailureText(std::current_exception()));
                return nullptr;
            }
        },
        CallerContext());
}

void RPCClient::CallBinaryWithCallback(std::optional<std::uint16_t> opCode, ParseParam func, ParseParam callback) const {
    platform::Executor* context = CallerContext();
    if (!context) context = &platform::ThreadPool::Shared();
    CallBinaryIgnoreError(opCode, std::move(func))
        .Then(
            [callback = std::move(callback)](Reply done) {
                // Does not throw for a failed call, which has already become null; the callback
                // therefore cannot tell a failure from a re-login, as it runs for neither.
                const auto reply = done.Result();
                if (!callback || !reply) return;
                // Nobody holds this continuation's task, so an exception leaving it would go
                // unseen.
                try {
                    callback(*reply);
                } catch (...) {
                    engine::Debug::LogError("rpc callback error: " + FailureText(std::current_exception()));
                }
            },
            context);
}

}  // namespace Tandelle::RPC
