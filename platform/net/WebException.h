#pragma once

// A failure of the lower web layer, with its status. Callers classify by the status; an inner
// exception tells what lay beneath.

#include <exception>
#include <stdexcept>
#include <string>

namespace platform {

enum class WebExceptionStatus {
    UnknownError,
    NameResolutionFailure,
    ConnectFailure,
    SendFailure,
    ReceiveFailure,
    ConnectionClosed,
    ProtocolError,
    SecureChannelFailure,
    TrustFailure,  // the server's certificate was refused
    Timeout,
    RequestCanceled,
};

class WebException : public std::runtime_error {
public:
    WebException(const std::string& message, WebExceptionStatus status, std::exception_ptr inner = nullptr)
        : std::runtime_error(message), status_(status), inner_(std::move(inner)) {}
    WebExceptionStatus Status() const { return status_; }
    const std::exception_ptr& InnerException() const { return inner_; }

private:
    WebExceptionStatus status_;
    std::exception_ptr inner_;
};

}  // namespace platform
