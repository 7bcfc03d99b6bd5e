#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "net/HttpMessageHandler.h"
#include "net/ServerCertificateValidation.h"
#include "net/WebProxy.h"

namespace platform {

namespace detail {
class CurlHandler;
}

enum class DecompressionMethods : unsigned { None = 0, GZip = 1, Deflate = 2, All = 3 };

constexpr DecompressionMethods operator|(DecompressionMethods a, DecompressionMethods b) {
    return static_cast<DecompressionMethods>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

// The connection the HTTP stack is about to need.
struct ConnectContext {
    std::string Host;  // the request's host (a name or an IP literal)
    int Port = 0;
};

// The connect step: the address (an IP literal) to connect to for Host:Port, or an empty text to let the
// system resolve the name. Host header, TLS server name and certificate name check keep Host. It runs
// when a request (or a redirect of it) needs a new connection to Host:Port; while a connection to a
// chosen address waits in the pool, requests reuse it and the address without asking again. A
// connect to the address that fails makes the next request ask again.
// Its failures end the send: an HttpRequestException or a cancellation as it is, anything else wrapped in
// an HttpRequestException. When the stop token fires while it runs, its outcome decides; when it fires
// after the step but before the TCP connect has completed, the send fails with the HttpRequestException
// "Operation canceled" (as a step ended by its token would), not with a cancellation.
using ConnectCallback = std::function<Task<std::string>(const ConnectContext& context, std::stop_token stop)>;

// The sockets-based handler over the process's one HTTP engine, with a connection pool of its own.
// Settings are fixed by the first send; setting one afterwards throws std::logic_error.
class SocketsHttpHandler : public HttpMessageHandler {
public:
    SocketsHttpHandler();
    ~SocketsHttpHandler() override;

    DecompressionMethods AutomaticDecompression() const;
    void SetAutomaticDecompression(DecompressionMethods methods);
    // Without a proxy of its own the handler follows the environment's proxy settings, unless UseProxy is off.
    bool UseProxy() const;
    void SetUseProxy(bool useProxy);
    std::shared_ptr<const WebProxy> Proxy() const;
    void SetProxy(std::shared_ptr<const WebProxy> proxy);
    bool AllowAutoRedirect() const;
    void SetAllowAutoRedirect(bool allow);
    void SetMaxAutomaticRedirections(int count);

    void SetConnectCallback(ConnectCallback callback);
    // The server-certificate check of every new TLS connection; without one the platform's verdict
    // (a trusted chain and a matching name) decides.
    void SetRemoteCertificateValidationCallback(RemoteCertificateValidationCallback callback);
    // The trust store of this handler (PEM CA file); empty: ServerCertificateValidation::DefaultCaFile().
    void SetCaFile(std::string path);

    Task<std::shared_ptr<HttpResponseMessage>> SendAsync(std::shared_ptr<HttpRequestMessage> request,
                                                         const HttpSendOptions& options,
                                                         std::stop_token stop) override;

protected:
    explicit SocketsHttpHandler(bool webRequestChecks);

private:
    std::shared_ptr<detail::CurlHandler> core_;
};

// The platform's standard handler: decompression and proxy as above, certificates checked by the
// process-wide web-request check (ServerCertificateValidation::SetWebRequestCallback), no connect step.
class HttpClientHandler : public SocketsHttpHandler {
public:
    HttpClientHandler() : SocketsHttpHandler(true) {}

private:
    using SocketsHttpHandler::SetConnectCallback;
    using SocketsHttpHandler::SetRemoteCertificateValidationCallback;
};

}  // namespace platform
