/*
 * Sends RPC calls as HTTP POSTs and turns the replies into body text or exceptions. The public
 * Call overloads choose a content type and meet in the private Call, which sets the deadline;
 * realCall builds the request, sends it and checks the status. One stop token links these steps:
 * the deadline timer requests the stop, realCall answers none for a send that failed after it, and
 * the private Call turns that none into RPCTimeoutException. New connections may take their
 * address from SocketConnectCallback, which the constructor installs through MakeHandler.
 */
#include "rpc/HttpRPCTransport.h"

#include <chrono>
#include <climits>
#include <mutex>
#include <random>

#include "engine/Debug.h"
#include "net/HttpRequestException.h"
#include "net/HttpRequestMessage.h"
#include "net/Uri.h"
#include "rpc/RPCHttpRequestException.h"
#include "rpc/SafeDNSResolver.h"
#include "task/MainThreadDispatcher.h"
#include "task/VirtualClock.h"

namespace Tandelle::RPC {

namespace {

using platform::Task;
using Policy = RPCClient::CertificateValidationPolicy;

// The handler unpacks these encodings itself, so callers of Call get the plain body.
constexpr auto kDecompression = platform::DecompressionMethods::GZip | platform::DecompressionMethods::Deflate;

bool IsBlank(std::string_view text) { return text.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos; }

// Picks the connect step's address; shared by every connection of the process.
struct DnsPicker {
    std::mutex mutex;
    std::mt19937 random{static_cast<std::mt19937::result_type>(
        std::chrono::steady_clock::now().time_since_epoch().count())};

    // The generator is not thread-safe, hence the lock around each draw. The count must not be
    // zero, because it is the divisor; SocketConnectCallback returns early for an empty list. A
    // draw of 7 among 3 addresses gives index 1.
    size_t Pick(size_t count) {
        std::lock_guard lock(mutex);
        return static_cast<size_t>(std::uniform_int_distribution<int>(0, INT_MAX)(random)) % count;
    }
};

DnsPicker& dnsPickerRand() {
    static DnsPicker picker;
    return picker;
}

// Chooses the handler by OS support and policy. The connect step is set only in the supported
// branch; in the two branches below it is dropped and the system resolver does the look-up.
std::shared_ptr<platform::HttpMessageHandler> MakeHandler(const std::shared_ptr<const platform::WebProxy>& proxy,
                                                          platform::ConnectCallback connect, Policy certPolicy) {
    const bool strict = certPolicy == Policy::ValidateTandelleHosts;
    if (SafeDNSResolver::IsOSSupported()) {
        auto sockets = std::make_shared<platform::SocketsHttpHandler>();
        sockets->SetAutomaticDecompression(kDecompression);
        if (proxy) sockets->SetProxy(proxy);
        if (strict) sockets->SetRemoteCertificateValidationCallback(RPCClient::GetStrictTandelleCertificateValidationCallback());
        if (connect) sockets->SetConnectCallback(std::move(connect));
        return sockets;
    }
    engine::Debug::Log("Turning off custom resolver due to compatibility issues");
    if (strict) {
        // The standard handler would defer to whatever process-wide web-request check is installed
        // (possibly one that accepts everything); the maker's hosts keep the strict check here too.
        auto standard = std::make_shared<platform::SocketsHttpHandler>();
        standard->SetAutomaticDecompression(kDecompression);
        if (proxy) standard->SetProxy(proxy);
        standard->SetRemoteCertificateValidationCallback(RPCClient::GetStrictTandelleCertificateValidationCallback());
        return standard;
    }
    auto standard = std::make_shared<platform::HttpClientHandler>();
    standard->SetAutomaticDecompression(kDecompression);
    if (proxy) standard->SetProxy(proxy);
    return standard;
}

}  // namespace

HttpRPCTransport::HttpRPCTransport(std::string url, std::shared_ptr<const platform::WebProxy> proxy, bool useCustomDNS,
                                   RPCClient::CertificateValidationPolicy certPolicy)
    : serverURL(std::move(url)) {
    // Read once here: a later SetGlobalProxy does not change a transport that already exists.
    if (!proxy) proxy = RPCClient::GlobalProxy();
    platform::ConnectCallback connect;
    if (useCustomDNS) connect = SocketConnectCallback;
    internalClient_ = std::make_shared<platform::HttpClient>(MakeHandler(proxy, std::move(connect), certPolicy));
    internalClient_->SetBaseAddress(platform::Uri(serverURL));
}

Task<std::string> HttpRPCTransport::Call(std::string path, std::string payload, int timeoutMS) {
    return Call(std::move(path), "application/json", std::move(payload), timeoutMS);
}

Task<std::string> HttpRPCTransport::Call(std::string path, std::span<const std::uint8_t> payload, int timeoutMS) {
    // The bytes are copied before the call returns, so the caller's span need not outlive it.
    return Call(std::move(path), "application/octet-stream",
                std::string(reinterpret_cast<const char*>(payload.data()), payload.size()), timeoutMS);
}

// A timeout of zero or less means no deadline. That branch can dereference the reply unchecked,
// because a default token never reports a stop and realCall gives none only after one.
Task<std::string> HttpRPCTransport::Call(std::string path, std::string_view contentType, std::string payload, int timeout) {
    if (timeout <= 0) {
        return realCall(std::move(path), contentType, std::move(payload), {})
            .ThenInline([](Task<std::optional<std::string>> reply) { return std::move(*reply.Result()); });
    }
    std::stop_source deadline;
    const auto timer = platform::CancelAfter(deadline, timeout);
    auto reply = realCall(std::move(path), contentType, std::move(payload), deadline.get_token());
    auto finish = [timer](Task<std::optional<std::string>> done) -> std::string {
        // Cancelled before Result, which rethrows a failed call, so the timer goes away on failure
        // as well as on success.
        platform::VirtualClock::Instance().Cancel(timer);
        auto body = done.Result();
        if (!body) throw RPCTimeoutException();
        return std::move(*body);
    };
    // The caller's context: a call started on the main thread continues there.
    auto& mainThread = platform::MainThreadDispatcher::Instance();
    if (mainThread.IsMainThread()) return reply.Then(std::move(finish), &mainThread);
    return reply.ThenInline(std::move(finish));
}

Task<std::optional<std::string>> HttpRPCTransport::realCall(std::string path, std::string_view contentType,
                                                            std::string payload, std::stop_token token) {
    auto request = std::make_shared<platform::HttpRequestMessage>();
    // A path or header that is refused while the request is built becomes a failed task, so
    // callers handle it in the same place as a network error.
    try {
        request->SetMethod("POST");
        request->SetRequestUri(platform::Uri(path, platform::UriKind::Relative));
        auto content = std::make_shared<platform::ByteArrayContent>(std::move(payload));
        content->Headers().SetContentType(contentType);
        request->SetContent(std::move(content));
        // Read for each request, so it has to be set before the first call that needs it.
        if (!IsBlank(OverrideHost)) request->Headers().Add("Host", OverrideHost);
    } catch (...) {
        return Task<std::optional<std::string>>::FromException(std::current_exception());
    }
    // ResponseContentRead completes the send only after the whole body has arrived, which lets the
    // continuation read the buffer directly without another wait.
    return internalClient_->SendAsync(std::move(request), platform::HttpCompletionOption::ResponseContentRead, token)
        .ThenInline([token](Task<std::shared_ptr<platform::HttpResponseMessage>> sent) -> std::optional<std::string> {
            std::shared_ptr<platform::HttpResponseMessage> response;
            try {
                response = sent.Result();
            } catch (const platform::HttpRequestException&) {
                // A send that failed below HTTP once the time-out had passed: the caller reports the time-out.
                if (token.stop_requested()) return std::nullopt;
                throw;
            }
            const std::string& body = response->Content()->Buffer();
            // The error body travels in the exception, so the caller can still read what the
            // server said about the failure.
            if (!response->IsSuccessStatusCode()) throw RPCHttpRequestException(response->StatusCode(), body);
            return body;
        });
}

std::string HttpRPCTransport::GetServerAddress() const {
    const platform::Uri uri(serverURL);
    return uri.Scheme() + "://" + uri.Authority();
}

void HttpRPCTransport::AddHeader(std::string_view key, std::string_view value) {
    internalClient_->DefaultRequestHeaders().Add(key, value);
}

std::map<std::string, std::string> HttpRPCTransport::CustomHeaders() const {
    std::map<std::string, std::string> headers;
    for (const auto& entry : *internalClient_->DefaultRequestHeaders().Snapshot()) {
        std::string joined;
        // The values "a" and "b" under one name become "a\nb".
        for (const auto& value : entry.Values) joined += (joined.empty() ? "" : "\n") + value;
        headers[entry.Name] = std::move(joined);
    }
    return headers;
}

void HttpRPCTransport::SetCustomHeaders(const std::vector<std::pair<std::string, std::string>>& headers) {
    auto& defaults = internalClient_->DefaultRequestHeaders();
    // Clearing first is what makes this a replacement: headers put in earlier through AddHeader go
    // too.
    defaults.Clear();
    for (const auto& [name, value] : headers) defaults.Add(name, value);
}

Task<std::string> HttpRPCTransport::SocketConnectCallback(platform::ConnectContext context, std::stop_token token) {
    // An address literal is connected to as it is.
    if (context.Host.empty() || SafeDNSResolver::IsIPAddress(context.Host))
        return Task<std::string>::FromResult(std::string());
    return SafeDNSResolver::Resolve(context.Host, token)
        .ThenInline([token](Task<SafeDNSResolver::Addresses> resolved) -> std::string {
            // A failed look-up rethrows here and fails the connect; only an empty answer falls
            // back to the system resolver. The stop below is reported as an HttpRequestException
            // because that is the type realCall catches to recognise a time-out.
            const auto addresses = resolved.Result();
            // The connect was overtaken by the call's time-out or cancellation.
            if (token.stop_requested())
                throw platform::HttpRequestException("Operation canceled", platform::HttpRequestError::ConnectionError,
                                                     std::make_exception_ptr(platform::TaskCanceledException()));
            // None: the system resolver takes over.
            if (!addresses || addresses->empty()) return {};
            return (*addresses)[dnsPickerRand().Pick(addresses->size())];
        });
}

}  // namespace Tandelle::RPC
