#pragma once

#include <stdexcept>
#include <string>

#include "net/HttpStatusCode.h"

namespace Tandelle::RPC {

// A transport request whose reply status is not a success status. The message is the status's
// name ("NotFound"), or its decimal number when it has none.
class RPCHttpRequestException : public std::runtime_error {
public:
    RPCHttpRequestException(int statusCode, std::string data)
        : std::runtime_error(platform::HttpStatusCodeName(statusCode)), StatusCode(statusCode), Data(std::move(data)) {}

    int StatusCode;
    // The reply body as text.
    std::string Data;
};

// A call with a time-out whose send failed below HTTP after the time-out had passed (a connect
// that did not complete in time). A time-out that cancels the send itself stays a cancellation.
class RPCTimeoutException : public std::runtime_error {
public:
    RPCTimeoutException() : std::runtime_error("RPC timeout") {}
};

// An RPCClient without a transport (no server address was found, or the transport type is unknown).
class RPCNoTransportException : public std::runtime_error {
public:
    RPCNoTransportException() : std::runtime_error("The RPC client has no transport.") {}
};

}  // namespace Tandelle::RPC
