#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/HttpClient.h"
#include "net/SocketsHttpHandler.h"
#include "net/WebProxy.h"
#include "rpc/ClientCertificates.h"
#include "rpc/RPCClient.h"
#include "rpc/RPCTransport.h"

namespace Tandelle::RPC {

// The transport over the platform's HTTP client: every call is a POST to a path relative to the
// server URL. It owns its HTTP client (and so its connection pool) for the rest of the process.
class HttpRPCTransport : public RPCTransport {
public:
    // `url`: "http://" or "https://", the server address, "/". Throws for a URL that is no absolute URI.
    // Above Android level 25 the sockets handler carries the policy's certificate check and, with
    // `useCustomDNS`, the safe-DNS connect step; at 25 and below the platform's standard handler is used
    // (keeping the strict check under ValidateTandelleHosts) and safe DNS is off.
    HttpRPCTransport(std::string url, std::shared_ptr<const platform::WebProxy> proxy, bool useCustomDNS,
                     RPCClient::CertificateValidationPolicy certPolicy);

    platform::Task<std::string> Call(std::string path, std::string payload, int timeoutMS) override;
    platform::Task<std::string> Call(std::string path, std::span<const std::uint8_t> payload, int timeoutMS) override;
    std::string GetServerAddress() const override;

    // Adds a default request header of the HTTP client; throws for a header the HTTP stack refuses.
    void AddHeader(std::string_view key, std::string_view value);

    const std::shared_ptr<platform::HttpClient>& InternalClient() const { return internalClient_; }

    // The default request headers; several values of one name joined with "\n".
    std::map<std::string, std::string> CustomHeaders() const;
    // Replaces every default request header; throws for a header the HTTP stack refuses.
    void SetCustomHeaders(const std::vector<std::pair<std::string, std::string>>& headers);

    // When not blank, the Host header (and so the TLS server name) of every request.
    std::string OverrideHost;
    std::shared_ptr<ClientCertificateCollection> ClientCertificates;

private:
    // The connect step of each new connection: the host resolved through the public DNS, one address
    // picked at random; an empty text leaves the name to the system resolver.
    static platform::Task<std::string> SocketConnectCallback(platform::ConnectContext context, std::stop_token token);

    platform::Task<std::string> Call(std::string path, std::string_view contentType, std::string payload, int timeout);
    // None when the send failed below HTTP after `token` was cancelled.
    platform::Task<std::optional<std::string>> realCall(std::string path, std::string_view contentType,
                                                        std::string payload, std::stop_token token);

    const std::string serverURL;
    std::shared_ptr<platform::HttpClient> internalClient_;
};

}  // namespace Tandelle::RPC
