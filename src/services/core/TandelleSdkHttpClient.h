#pragma once

// The owner of the one configured transport of the online services, and the JSON caller of the
// SDK functions. The calls answer with HttpResult values and never fail. Brings in the JSON
// library (through RPCClient): include it from .cpp files.

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/Application.h"
#include "engine/Debug.h"
#include "rpc/RPCClient.h"
#include "rpc/RPCHttpRequestException.h"
#include "services/core/HttpResult.h"
#include "task/Task.h"

namespace Tandelle::Services::Core {

class TandelleSdkHttpClient {
public:
    static constexpr std::int32_t UnexpectedErrorCode = 10003;
    static constexpr std::int32_t NetworkUnavailableCode = 10005;
    static constexpr std::int32_t TimeoutCode = 10006;
    static constexpr std::int32_t ServiceUnavailableCode = 10007;
    static constexpr auto DefaultTtl = std::chrono::seconds(15);

    // The error body of a failed SDK function call.
    template <class T = std::int32_t>
    using HttpError = Core::HttpError<T>;

    // A transport for the endpoint's host alone (its port, path and query are not used): HTTPS for
    // "https", plain HTTP for "http". Throws platform::UriFormatException for a text that is no
    // absolute URI and std::invalid_argument for any other scheme.
    TandelleSdkHttpClient(std::string_view endpoint, bool enableCustomDNSResolver,
                          RPC::RPCClient::CertificateValidationPolicy policy);

    std::shared_ptr<RPC::RPCClient> Client;

    // Posts `args` as JSON to `path` less its leading "/", relative to the transport's base address.
    // E is a 32-bit integer or an enumeration of that width.
    template <class T, class E = std::int32_t, class A>
    platform::Task<HttpResult<T, E>> Post(std::string_view path, const A& args,
                                          std::chrono::nanoseconds ttl = DefaultTtl) const;

    // Post("/functions/" + name, args) with the default time-to-live.
    template <class T, class E = std::int32_t, class A>
    platform::Task<HttpResult<T, E>> CallFunction(std::string_view name, const A& args) const {
        return Post<T, E>("/functions/" + std::string(name), args);
    }

    // The failed reply's body as an HttpError; an unreadable body (logged) gives code 10003 with
    // the message "unexpected error". Always present.
    static std::optional<HttpError<>> HandleWebException(const RPC::RPCHttpRequestException& e);

private:
    // The code of a failed call; logs what is not a transport outcome.
    static std::int32_t FailureCode(std::exception_ptr error);

    template <class T, class E>
    static HttpResult<T, E> Failed(std::int32_t code) {
        static_assert(sizeof(E) == sizeof(std::int32_t), "codes are 32-bit integers or enumerations of that width");
        HttpResult<T, E> result;
        result.Ok = false;
        result.ErrorCode = static_cast<E>(code);
        return result;
    }
};

template <class T, class E, class A>
platform::Task<HttpResult<T, E>> TandelleSdkHttpClient::Post(std::string_view path, const A& args,
                                                             std::chrono::nanoseconds ttl) const {
    using Result = HttpResult<T, E>;
    if (engine::Application::internetReachability() == engine::NetworkReachability::NotReachable)
        return platform::Task<Result>::FromResult(Failed<T, E>(NetworkUnavailableCode));
    platform::Task<T> reply;
    try {
        if (!Client) throw RPC::RPCNoTransportException();
        const std::string api(path.empty() ? path : path.substr(1));
        reply = Client->CallRpc<A, T>(api, args, ttl);
    } catch (...) {
        return platform::Task<Result>::FromResult(Failed<T, E>(FailureCode(std::current_exception())));
    }
    return reply.Then([](platform::Task<T> done) -> Result {
        try {
            Result result;
            result.Data = done.Result();
            result.Ok = true;
            return result;
        } catch (...) {
            return Failed<T, E>(FailureCode(std::current_exception()));
        }
    });
}

}  // namespace Tandelle::Services::Core
