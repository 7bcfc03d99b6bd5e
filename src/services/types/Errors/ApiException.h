#pragma once

// The failure of every REST operation. Built from a service's error body, or, for any other
// failure (offline, a send that failed locally, an unexpected status), from a synthetic body whose
// code classifies the failure by the table of CommonErrorCodes.

#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "services/types/Errors/ErrorResponse.h"

namespace Tandelle::Services::Core::Errors {

// Reply headers by exact name, each with its values in order.
using ApiHeaders = std::map<std::string, std::vector<std::string>>;

class ApiException : public std::runtime_error {
public:
    // Pseudo statuses of failures that got no reply.
    static constexpr std::int32_t StatusOffline = -100;
    static constexpr std::int32_t StatusSendFailed = -1;

    // A service answered with an error body: its code stands; "TraceId" is added to its details.
    ApiException(std::string_view message, std::int32_t statusCode, std::optional<std::string> response,
                 std::optional<ApiHeaders> headers, ErrorResponse result, std::exception_ptr innerException);

    // Any other failure: error 100, then 30 for offline, 33 for 429 (with "Retry-After"), and for a
    // failed send the code of the local failure in innerException.
    ApiException(std::string_view message, std::int32_t statusCode, std::optional<std::string> response,
                 std::optional<ApiHeaders> headers, std::exception_ptr innerException);

    std::int32_t StatusCode() const { return statusCode_; }
    const std::optional<std::string>& Response() const { return response_; }
    const std::optional<ApiHeaders>& Headers() const { return headers_; }
    const ErrorResponse& Result() const { return result_; }
    const std::exception_ptr& InnerException() const { return inner_; }

    // "HTTP Response: \n\n<response>\n\n<type>: <message>[ ---> <inner type>: <inner message>]".
    std::string ToString() const;

private:
    static std::string BuildMessage(std::string_view message, std::int32_t statusCode,
                                    const std::optional<std::string>& response);
    static std::optional<std::string> GetTraceId(const std::optional<ApiHeaders>& headers);
    static std::optional<std::int32_t> RecognizeLocalException(std::exception_ptr exception);

    std::int32_t statusCode_;
    std::optional<std::string> response_;
    std::optional<ApiHeaders> headers_;
    ErrorResponse result_;
    std::exception_ptr inner_;
};

}  // namespace Tandelle::Services::Core::Errors
