/*
 * Builds the transport from the endpoint and turns failed calls into 32-bit error codes. Post in
 * the header uses FailureCode twice: for an exception thrown while starting the call and for one
 * that comes out of the finished reply. FailureCode in turn reads the server's error body through
 * HandleWebException.
 */
#include "services/core/TandelleSdkHttpClient.h"

#include <stdexcept>

#include "json/Json.h"
#include "net/Uri.h"

namespace Tandelle::Services::Core {

TandelleSdkHttpClient::TandelleSdkHttpClient(std::string_view endpoint, bool enableCustomDNSResolver,
                                             RPC::RPCClient::CertificateValidationPolicy policy) {
    const platform::Uri uri(endpoint, platform::UriKind::Absolute);
    // Anything but these two would silently travel as plain HTTP.
    if (uri.Scheme() != "https" && uri.Scheme() != "http")
        throw std::invalid_argument("The endpoint's scheme '" + uri.Scheme() + "' is not supported: use https or http.");
    RPC::RPCClient::Builder builder;
    builder.WithServerOverride(uri.Host());
    if (uri.Scheme() == "https") builder.WithHttpsTransport();
    builder.WithCertificateValidationPolicy(policy);
    if (enableCustomDNSResolver) builder.WithSafeDNSResolver(true);
    Client = builder.Build();
}

std::optional<TandelleSdkHttpClient::HttpError<>> TandelleSdkHttpClient::HandleWebException(
    const RPC::RPCHttpRequestException& e) {
    try {
        const platform::JsonValue body = platform::ParseJsonDocument(e.Data);
        // Valid JSON of another kind, such as an array, is thrown into the handler below so that
        // it ends in the same fallback error as unparsable text.
        if (!body.is_object()) throw platform::JsonError("The error body is not a JSON object.");
        return platform::FromJsonValue<HttpError<>>(body);
    } catch (const std::exception& failure) {
        engine::Debug::LogException(failure);
        HttpError<> error;
        error.ok = false;
        error.message = "unexpected error";
        error.errorCode = UnexpectedErrorCode;
        return error;
    }
}

// Rethrowing lets the catch list sort the failure by type. The specific handlers must stay ahead
// of std::exception, or any type derived from it would end there with the general code.
std::int32_t TandelleSdkHttpClient::FailureCode(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const RPC::RPCHttpRequestException& e) {
        // Decided before the body is read, so a 503 gives 10007 whatever the reply contains.
        if (e.StatusCode == 503) return ServiceUnavailableCode;
        // Dereferenced without a check because both paths of HandleWebException return a value.
        return HandleWebException(e)->errorCode;
    } catch (const platform::TaskCanceledException&) {
        return TimeoutCode;
    } catch (const RPC::RPCTimeoutException&) {
        return TimeoutCode;
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("SdkClient.Post(): ") + e.what());
    } catch (...) {
        // Both logging handlers fall through to the final return, so these failures are reported
        // as 10003.
        engine::Debug::LogError("SdkClient.Post(): unknown failure");
    }
    return UnexpectedErrorCode;
}

}  // namespace Tandelle::Services::Core
