/*
 * Forwards a handler's settings and sends to a shared CurlHandler core. Getters read one field
 * from a snapshot of the core's settings, and setters pass Change a small edit that touches one
 * field. No setting is kept in this class, so the core is the single source of truth for both.
 */
#include "net/SocketsHttpHandler.h"

#include "net/CurlHandler.h"

namespace platform {

SocketsHttpHandler::SocketsHttpHandler() : SocketsHttpHandler(false) {}
SocketsHttpHandler::SocketsHttpHandler(bool webRequestChecks)
    : core_(std::make_shared<detail::CurlHandler>(webRequestChecks)) {}
SocketsHttpHandler::~SocketsHttpHandler() = default;

DecompressionMethods SocketsHttpHandler::AutomaticDecompression() const { return core_->Snapshot().decompression; }
void SocketsHttpHandler::SetAutomaticDecompression(DecompressionMethods methods) {
    core_->Change([&](detail::HandlerSettings& s) { s.decompression = methods; });
}
bool SocketsHttpHandler::UseProxy() const { return core_->Snapshot().useProxy; }
void SocketsHttpHandler::SetUseProxy(bool useProxy) {
    core_->Change([&](detail::HandlerSettings& s) { s.useProxy = useProxy; });
}
std::shared_ptr<const WebProxy> SocketsHttpHandler::Proxy() const { return core_->Snapshot().proxy; }
void SocketsHttpHandler::SetProxy(std::shared_ptr<const WebProxy> proxy) {
    // The lambda refers to the parameter and moves from it, so it is valid only during this call
    // and must run no more than once.
    core_->Change([&](detail::HandlerSettings& s) { s.proxy = std::move(proxy); });
}
bool SocketsHttpHandler::AllowAutoRedirect() const { return core_->Snapshot().allowAutoRedirect; }
void SocketsHttpHandler::SetAllowAutoRedirect(bool allow) {
    core_->Change([&](detail::HandlerSettings& s) { s.allowAutoRedirect = allow; });
}
void SocketsHttpHandler::SetMaxAutomaticRedirections(int count) {
    // Zero is refused too; redirects are turned off through SetAllowAutoRedirect(false).
    if (count <= 0) throw std::out_of_range("The redirection count must be positive.");
    core_->Change([&](detail::HandlerSettings& s) { s.maxRedirections = count; });
}
void SocketsHttpHandler::SetConnectCallback(ConnectCallback callback) {
    core_->Change([&](detail::HandlerSettings& s) { s.connect = std::move(callback); });
}
void SocketsHttpHandler::SetRemoteCertificateValidationCallback(RemoteCertificateValidationCallback callback) {
    // An empty callback becomes a null pointer, so users of the setting test the pointer and never
    // call an empty function.
    auto check = callback ? std::make_shared<const RemoteCertificateValidationCallback>(std::move(callback)) : nullptr;
    core_->Change([&](detail::HandlerSettings& s) { s.certificateCheck = std::move(check); });
}
void SocketsHttpHandler::SetCaFile(std::string path) {
    core_->Change([&](detail::HandlerSettings& s) { s.caFile = std::move(path); });
}

Task<std::shared_ptr<HttpResponseMessage>> SocketsHttpHandler::SendAsync(std::shared_ptr<HttpRequestMessage> request,
                                                                         const HttpSendOptions& options,
                                                                         std::stop_token stop) {
    // Request and stop token are moved on, while the options go by reference and must stay alive
    // during the call.
    return core_->Send(std::move(request), options, std::move(stop));
}

}  // namespace platform
