#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/Json.h"
#include "net/HttpClient.h"
#include "net/ServerCertificateValidation.h"
#include "net/WebProxy.h"
#include "rpc/ClientCertificates.h"
#include "rpc/RPCTransport.h"
#include "task/Task.h"

namespace Tandelle::RPC {

class NetPack;

// The configured transport of the online services. Made by RPCClient::Builder; the transport is made
// in the background (after the address lookup unless a server override is given) and never changes.
class RPCClient {
public:
    enum class TransportType : std::int32_t { Http = 0, Https = 1 };

    enum class CertificateValidationPolicy : std::int32_t {
        TrustAll = 0,               // the platform's default validation decides
        Loose = 1,                  // the same (the builder's default)
        ValidateTandelleHosts = 2,  // the strict check of the maker's hosts
    };

    class Builder;

    virtual ~RPCClient() = default;

    // True once the transport exists.
    bool IsReady() const;
    // Blocks until the transport task has ended; rethrows its failure.
    void WaitTilReady() const;
    // The transport's server address; none without a transport.
    platform::Task<std::optional<std::string>> GetServerAddress() const;
    // Blocks until the transport task has ended and gives the transport's HTTP client, which every
    // REST client shares. Throws RPCNoTransportException without a transport, the transport task's
    // failure when it failed, std::bad_cast for a transport of another kind.
    std::shared_ptr<platform::HttpClient> AsHttpClient() const;
    // Returns at once; once the transport is ready the pair joins the HTTP client's default headers.
    // Without an HTTP transport (or for a header the HTTP stack refuses) it is logged and dropped.
    void Header(std::string name, std::string value);

    // Posts requestObject as JSON to `api` (relative to the server's base address) and reads the reply
    // as a U. A time-out of t whole milliseconds (truncated) gives the transport t - 1 ms, at least 1;
    // none when t <= 0. Failures (RPCNoTransportException, RPCHttpRequestException, RPCTimeoutException,
    // a cancellation when the time-out ends the send, the HTTP stack's and the JSON reader's) fail the task.
    template <class T, class U>
    platform::Task<U> CallRpc(std::string api, const T& requestObject, std::chrono::nanoseconds timeout = {}) {
        std::string text;
        try {
            text = platform::ToJson(requestObject, {.indent = -1});
        } catch (...) {
            return platform::Task<U>::FromException(std::current_exception());
        }
        return CallJson(std::move(api), std::move(text), ToTransportTimeoutMs(timeout))
            .ThenInline([](platform::Task<std::string> reply) { return platform::FromJson<U>(reply.Result()); });
    }

    // Writes a request body, or receives a reply.
    using ParseParam = std::function<void(NetPack&)>;

    // Binary calls. `rid` (normally an enumeration of request ids) becomes the packet's operation
    // code; outside 0..65535 the call fails with std::overflow_error. `func` writes the body on
    // the caller's thread before anything waits; the call continues on the caller's context (the
    // main thread when called from it). The reply is none when the server asks for a new login.
    template <class T>
    platform::Task<std::shared_ptr<NetPack>> CallRpc(T rid, ParseParam func, int timeOutMs = -1) const {
        return CallBinary(ToOpCode(rid), std::move(func), timeOutMs);
    }
    // The same without a time-out; a failure is logged ("rpc error: ...") and gives none.
    template <class T>
    platform::Task<std::shared_ptr<NetPack>> CallRpcIgnoreError(T rid, ParseParam func) const {
        return CallBinaryIgnoreError(ToOpCode(rid), std::move(func));
    }
    // Returns at once; a reply that is not none goes to `callback` on the caller's context (the
    // thread pool off the main thread).
    template <class T>
    void CallRpc(T rid, ParseParam func, ParseParam callback) const {
        CallBinaryWithCallback(ToOpCode(rid), std::move(func), std::move(callback));
    }

    // The strict check of the maker's hosts (one instance for the process).
    static const platform::RemoteCertificateValidationCallback& GetStrictTandelleCertificateValidationCallback();
    // Makes that check the process-wide check of the platform's web requests.
    static void InstallGlobalStrictTandelleCertificateValidation();

    // The proxy of every transport built without one of its own; none by default.
    static std::shared_ptr<const platform::WebProxy> GlobalProxy();
    static void SetGlobalProxy(std::shared_ptr<const platform::WebProxy> proxy);

    // The transport's share of a JSON call's time-out (-1: none).
    static int ToTransportTimeoutMs(std::chrono::nanoseconds timeout);

protected:
    explicit RPCClient(platform::Task<std::shared_ptr<RPCTransport>> transport);
    explicit RPCClient(std::shared_ptr<RPCTransport> transport);

private:
    platform::Task<std::string> CallJson(std::string api, std::string text, int timeoutMs) const;

    template <class T>
    static std::optional<std::uint16_t> ToOpCode(T rid) {
        if constexpr (std::is_enum_v<T>) {
            return ToOpCode(static_cast<std::underlying_type_t<T>>(rid));
        } else {
            static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>, "a request id is an integer or an enumeration");
            if (!std::in_range<std::uint16_t>(rid)) return std::nullopt;
            return static_cast<std::uint16_t>(rid);
        }
    }
    platform::Task<std::shared_ptr<NetPack>> CallBinary(std::optional<std::uint16_t> opCode, ParseParam func,
                                                        int timeOutMs) const;
    platform::Task<std::shared_ptr<NetPack>> CallBinaryIgnoreError(std::optional<std::uint16_t> opCode,
                                                                   ParseParam func) const;
    void CallBinaryWithCallback(std::optional<std::uint16_t> opCode, ParseParam func, ParseParam callback) const;

    platform::Task<std::shared_ptr<RPCTransport>> transport_;  // none: no transport
};

class RPCClient::Builder {
public:
    Builder() = default;

    // A server address used as it is (a host, or host:port; no scheme); no lookup is made.
    Builder& WithServerOverride(std::string url);
    // The address-lookup endpoint in place of DefaultResolveURL().
    Builder& WithCustomResolveURL(std::string resolveURL);
    Builder& WithGame(std::string game);
    // A default header of the HTTP client. Throws std::invalid_argument for a name given twice.
    Builder& AddHeader(std::string name, std::string value);
    Builder& WithTransport(TransportType type);
    Builder& WithHttpTransport() { return WithTransport(TransportType::Http); }
    Builder& WithHttpsTransport() { return WithTransport(TransportType::Https); }
    // Base64 of a gzip stream of a PKCS#12 container. Throws for bad Base64, gzip data, container or
    // password; the collection then exists without the new certificate.
    Builder& WithClientCertificates(std::string_view certDataBase64, std::string_view password);
    Builder& WithCertificateValidationPolicy(CertificateValidationPolicy policy);
    Builder& WithSafeDNSResolver(bool safeDns);
    Builder& WithProxy(std::shared_ptr<const platform::WebProxy> proxy);

    // Starts making the transport and returns at once; with a server override it is already made.
    std::shared_ptr<RPCClient> Build() const;

    // "https://" + the address-lookup host (RPCSettings::resolveHost) + ":17233".
    static std::string DefaultResolveURL();
    // The server address in an address-lookup reply, or none.
    static std::optional<std::string> ParseLookupReply(const std::string& text, TransportType type);
    // An IPv4 literal, optionally with ":port".
    static bool IsValidIPv4Endpoint(std::string_view text);

private:
    struct Settings {
        std::optional<std::string> resolveURL;
        std::string game;
        std::optional<std::string> serverOverride;
        TransportType transportType = TransportType::Http;
        std::vector<std::pair<std::string, std::string>> customHeaders;
        std::shared_ptr<ClientCertificateCollection> clientCertificates;
        std::shared_ptr<const platform::WebProxy> proxy;
        CertificateValidationPolicy certificateValidationPolicy = CertificateValidationPolicy::Loose;
        bool useSafeDNS = false;
    };

    static platform::Task<std::shared_ptr<RPCTransport>> MakeTransport(std::shared_ptr<const Settings> settings);
    static platform::Task<std::optional<std::string>> ResolveServerAddress(std::shared_ptr<const Settings> settings);
    static std::shared_ptr<RPCTransport> CreateTransport(const Settings& settings, const std::optional<std::string>& address);

    Settings settings_;
};

}  // namespace Tandelle::RPC
