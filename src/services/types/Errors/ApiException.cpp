/*
 * Turns a failed API call into one exception carrying the status, response, headers and an
 * ErrorResponse. The first constructor keeps the error it is given; the second has none and
 * derives one from the status: offline, a send failure judged by RecognizeLocalException, or rate
 * limiting with its wait. Both add the trace id to the error details and build what() through
 * BuildMessage; ToString adds the response and the inner exception.
 */
#include "services/types/Errors/ApiException.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "net/HttpRequestException.h"
#include "net/WebException.h"
#include "services/types/Errors/CommonErrorCodes.h"
#include "services/types/TypeName.h"
#include "task/Task.h"
#include "text/Utf16.h"

namespace Tandelle::Services::Core::Errors {

namespace {

// In UTF-16 units, and for what() only: response_ keeps the whole text.
constexpr std::size_t ResponseCut = 512;
constexpr std::int32_t DefaultRetryAfterSeconds = 10;

std::int32_t Code(CommonErrorCodes code) { return static_cast<std::int32_t>(code); }

// A decimal 32-bit integer with optional sign and surrounding blanks; anything else does not parse.
std::optional<std::int32_t> ParseInt32(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    // from_chars takes a minus but no plus, so the plus is removed here; without the check for a
    // second sign, "+-5" would pass as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;  // one sign at most
    }
    if (text.empty() || text.front() == '+') return std::nullopt;
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed, so "12s" fails, as does a number beyond 32 bits.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::string ApiException::BuildMessage(std::string_view message, std::int32_t statusCode,
                                       const std::optional<std::string>& response) {
    std::string text(message);
    text += "\n\nStatus: " + std::to_string(statusCode) + "\nResponse: \n";
    if (!response) {
        text += "(null)";
    } else {
        const std::size_t units = platform::Utf16Length(*response);
        text += units <= ResponseCut ? *response : platform::Utf16Substring(*response, 0, ResponseCut);
    }
    return text;
}

// Three results: an empty string without headers or without the entry, none for an entry that has
// no values, otherwise the first value.
std::optional<std::string> ApiException::GetTraceId(const std::optional<ApiHeaders>& headers) {
    if (!headers) return std::string();
    const auto it = headers->find("x-trace-id");
    if (it == headers->end()) return std::string();
    if (it->second.empty()) return std::nullopt;
    return it->second.front();
}

// Tells types apart by rethrowing and catching. Null or an unknown type gives none, and the
// constructor then keeps INTERNAL_ERROR.
std::optional<std::int32_t> ApiException::RecognizeLocalException(std::exception_ptr exception) {
    while (exception) {
        try {
            std::rethrow_exception(exception);
        } catch (const platform::WebException& e) {
            switch (e.Status()) {
                case platform::WebExceptionStatus::TrustFailure: return Code(CommonErrorCodes::NETWORK_UNTRUSTED);
                case platform::WebExceptionStatus::Timeout: return Code(CommonErrorCodes::NETWORK_TIMEOUT);
                default: return Code(CommonErrorCodes::NETWORK_UNREACHABLE);
            }
        } catch (const platform::TaskCanceledException&) {
            return Code(CommonErrorCodes::NETWORK_TIMEOUT);
        } catch (const platform::HttpRequestException& e) {
            const std::exception_ptr inner = e.InnerException();
            if (!inner) return Code(CommonErrorCodes::NETWORK_UNREACHABLE);
            try {
                std::rethrow_exception(inner);
            } catch (const platform::WebException&) {
                // The next pass lands in the WebException branch above, which returns, so the loop
                // runs at most twice.
                exception = inner;  // judged by the web failure beneath
                continue;
            } catch (const platform::AuthenticationException&) {
                return Code(CommonErrorCodes::NETWORK_UNTRUSTED);
            } catch (...) {
                return Code(CommonErrorCodes::NETWORK_UNREACHABLE);
            }
        } catch (...) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// The base is initialised before the members, so BuildMessage reads response before it is moved
// into response_. The body must use headers_, as the parameter has been moved from by then. A
// TraceId already in the details is overwritten.
ApiException::ApiException(std::string_view message, std::int32_t statusCode, std::optional<std::string> response,
                           std::optional<ApiHeaders> headers, ErrorResponse result, std::exception_ptr innerException)
    : std::runtime_error(BuildMessage(message, statusCode, response)),
      statusCode_(statusCode),
      response_(std::move(response)),
      headers_(std::move(headers)),
      result_(std::move(result)),
      inner_(std::move(innerException)) {
    if (!result_.Errordetails) result_.Errordetails.emplace();
    (*result_.Errordetails)["TraceId"] = GetTraceId(headers_);
}

ApiException::ApiException(std::string_view message, std::int32_t statusCode, std::optional<std::string> response,
                           std::optional<ApiHeaders> headers, std::exception_ptr innerException)
    : std::runtime_error(BuildMessage(message, statusCode, response)),
      statusCode_(statusCode),
      response_(std::move(response)),
      headers_(std::move(headers)),
      inner_(std::move(innerException)) {
    // Defaults first: the branches below may replace Error but leave Msg, so it keeps this text
    // and the raw status.
    result_.Error = Code(CommonErrorCodes::INTERNAL_ERROR);
    result_.Msg = "Internal server error, status code: " + std::to_string(statusCode);
    result_.Exception = inner_;
    ErrorDetails& details = result_.Errordetails.emplace();
    details["Response"] = response_;
    details["TraceId"] = GetTraceId(headers_);

    if (statusCode == StatusOffline) {
        result_.Error = Code(CommonErrorCodes::NETWORK_UNREACHABLE);
    } else if (statusCode == StatusSendFailed) {
        if (auto code = RecognizeLocalException(inner_)) result_.Error = *code;
    } else if (statusCode == 429) {
        result_.Error = Code(CommonErrorCodes::RATE_LIMITED);
        // Stands when the header is missing or has no value. Otherwise the last value counts, so 5
        // and 30 give 30, and one that is no integer, such as a date, gives 0.
        std::int32_t wait = DefaultRetryAfterSeconds;
        if (headers_) {
            const auto it = headers_->find("Retry-After");
            // A header without any value counts as absent.
            if (it != headers_->end() && !it->second.empty()) wait = ParseInt32(it->second.back()).value_or(0);
        }
        details["Retry-After"] = std::to_string(wait);
    }
}

std::string ApiException::ToString() const {
    // typeid looks at the object's dynamic type, so a derived exception prints its own name. The
    // response appears whole here and again within what(), there limited to ResponseCut units.
    std::string text = "HTTP Response: \n\n" + response_.value_or("") + "\n\n" + QualifiedTypeName(typeid(*this)) +
                       ": " + what();
    if (inner_) text += " ---> " + ExceptionText(inner_);
    return text;
}

}  // namespace Tandelle::Services::Core::Errors
