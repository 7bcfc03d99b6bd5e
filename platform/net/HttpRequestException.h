#pragma once

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

namespace platform {

// What went wrong below HTTP, for callers that classify failures.
enum class HttpRequestError {
    Unknown,
    NameResolutionError,
    ConnectionError,
    SecureConnectionError,
    ProxyTunnelError,
    ResponseEnded,
    InvalidResponse,
};

// A request that could not be completed (connection, name resolution, TLS, protocol), or a
// non-success status reported by EnsureSuccessStatusCode.
class HttpRequestException : public std::runtime_error {
public:
    explicit HttpRequestException(const std::string& message, HttpRequestError error = HttpRequestError::Unknown,
                                  std::exception_ptr inner = nullptr, std::optional<int> statusCode = std::nullopt)
        : std::runtime_error(message), error_(error), inner_(std::move(inner)), statusCode_(statusCode) {}

    HttpRequestError Error() const { return error_; }
    // The cause, when one is known (an AuthenticationException for TLS failures).
    const std::exception_ptr& InnerException() const { return inner_; }
    const std::optional<int>& StatusCode() const { return statusCode_; }

private:
    HttpRequestError error_;
    std::exception_ptr inner_;
    std::optional<int> statusCode_;
};

// The TLS handshake failed or the server certificate was refused.
class AuthenticationException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace platform
