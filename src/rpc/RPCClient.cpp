/*
 * Builds RPC clients and forwards their calls to a transport that may still be on its way. Builder
 * collects settings; Build either uses the server override at once or asks the resolve service for
 * an address, then CreateTransport makes the HTTP transport. The client holds only the task of
 * that transport, and its calls and headers are attached to the task as continuations, so they may
 * be issued before the look-up ends. A look-up without a usable address yields a null transport,
 * which CallJson reports as RPCNoTransportException.
 */
#include "rpc/RPCClient.h"

#include <arpa/inet.h>

#include <climits>
#include <mutex>
#include <stdexcept>
#include <typeinfo>

#include "engine/Debug.h"
#include "net/Uri.h"
#include "net/WebRequest.h"
#include "text/Ascii.h"
#include "rpc/HttpRPCTransport.h"
#include "rpc/RPCHttpRequestException.h"
#include "rpc/RPCSettings.h"

namespace Tandelle::RPC {

namespace {

using platform::Task;
using TransportTask = Task<std::shared_ptr<RPCTransport>>;

bool IsBlank(std::string_view text) { return text.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos; }

struct ProxySlot {
    std::mutex mutex;
    std::shared_ptr<const platform::WebProxy> proxy;
};

// Allocated once and never destroyed, so code that runs during process exit can still read the
// proxy.
ProxySlot& GlobalProxySlot() {
    static ProxySlot* slot = new ProxySlot();
    return *slot;
}

// An unsigned 16-bit number as the platform's number parser reads one: white space around it and
// a sign allowed.
std::optional<std::uint16_t> ParsePort(std::string_view text) {
    // Trims both ends before the sign is looked at: " +80 " gives 80, while blank text gives none.
    const auto first = text.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string_view::npos) return std::nullopt;
    text = text.substr(first, text.find_last_not_of(" \t\r\n\v\f") - first + 1);
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    unsigned long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned long>(c - '0');
        // Tested after each digit, so the value never passes 655359 and a long run of digits
        // cannot overflow.
        if (value > 65535) return std::nullopt;
    }
    // "-0" is accepted as 0; "-5" is refused.
    if (negative && value != 0) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// Gives at least one piece, even for empty text, and keeps empty pieces: "a:" gives "a" and "".
// The pieces are views, so the text must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    for (;;) {
        const auto at = text.find(separator);
        pieces.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return pieces;
        text.remove_prefix(at + 1);
    }
}

}  // namespace

// ---- RPCClient ----

RPCClient::RPCClient(TransportTask transport) : transport_(std::move(transport)) {}
RPCClient::RPCClient(std::shared_ptr<RPCTransport> transport) : transport_(TransportTask::FromResult(std::move(transport))) {}

// The completion test comes first because Result is only meaningful, and free of an exception,
// once the task has succeeded.
bool RPCClient::IsReady() const { return transport_.IsCompletedSuccessfully() && transport_.Result() != nullptr; }

// Returning does not prove there is a transport: the task may have completed with null, and
// IsReady then stays false.
void RPCClient::WaitTilReady() const { transport_.Get(); }

Task<std::optional<std::string>> RPCClient::GetServerAddress() const {
    return transport_.ThenInline([](TransportTask done) -> std::optional<std::string> {
        const auto transport = done.Result();
        if (!transport) return std::nullopt;
        return transport->GetServerAddress();
    });
}

// Blocks until the transport task is done, so keep it off threads that must not wait. A transport
// of another kind makes the reference cast throw std::bad_cast.
std::shared_ptr<platform::HttpClient> RPCClient::AsHttpClient() const {
    const auto transport = transport_.Get();
    if (!transport) throw RPCNoTransportException();
    return dynamic_cast<HttpRPCTransport&>(*transport).InternalClient();
}

// Nobody receives the task made here, so every standard exception, including a failed transport,
// is caught and logged as a warning. A null transport takes the same "not supported" path as one
// of another kind.
void RPCClient::Header(std::string name, std::string value) {
    transport_.ThenInline([name = std::move(name), value = std::move(value)](TransportTask done) {
        try {
            auto* http = dynamic_cast<HttpRPCTransport*>(done.Result().get());
            if (!http) {
                engine::Debug::LogWarning("setting header not supported");
                return;
            }
            http->AddHeader(name, value);
        } catch (const std::exception& e) {
            engine::Debug::LogWarning(std::string("setting header not supported: ") + e.what());
        }
    });
}

// The continuation returns a task itself, and the result is that inner call's outcome. Exceptions
// thrown before the call, such as the missing transport, fail the returned task instead of
// reaching the caller directly.
Task<std::string> RPCClient::CallJson(std::string api, std::string text, int timeoutMs) const {
    return transport_.ThenInline(
        [api = std::move(api), text = std::move(text), timeoutMs](TransportTask done) mutable -> Task<std::string> {
            const auto transport = done.Result();
            if (!transport) throw RPCNoTransportException();
            return transport->Call(std::move(api), std::move(text), timeoutMs);
        });
}

// Fractions are cut off: 5 s gives 4999 and 1.9 ms gives 1. Anything under 1 ms, zero and negative
// spans included, gives -1, which HttpRPCTransport takes as no deadline.
int RPCClient::ToTransportTimeoutMs(std::chrono::nanoseconds timeout) {
    const auto whole = std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count();
    if (whole <= 0) return -1;
    // The transport ends a hair before the caller's own deadline; 1 ms stays 1 ms rather than none.
    if (whole >= INT_MAX) return INT_MAX - 1;
    return whole == 1 ? 1 : static_cast<int>(whole - 1);
}

std::shared_ptr<const platform::WebProxy> RPCClient::GlobalProxy() {
    auto& slot = GlobalProxySlot();
    std::lock_guard lock(slot.mutex);
    return slot.proxy;
}

void RPCClient::SetGlobalProxy(std::shared_ptr<const platform::WebProxy> proxy) {
    auto& slot = GlobalProxySlot();
    std::lock_guard lock(slot.mutex);
    slot.proxy = std::move(proxy);
}

// ---- Builder ----

RPCClient::Builder& RPCClient::Builder::WithServerOverride(std::string url) {
    settings_.serverOverride = std::move(url);
    return *this;
}

RPCClient::Builder& RPCClient::Builder::WithCustomResolveURL(std::string resolveURL) {
    // Used twice: "/addr" is appended to it for the look-up, and its host becomes the Host header
    // when the server is reached by an IPv4 address.
    settings_.resolveURL = std::move(resolveURL);
    return *this;
}

RPCClient::Builder& RPCClient::Builder::WithGame(std::string game) {
    settings_.game = std::move(game);
    return *this;
}

RPCClient::Builder& RPCClient::Builder::AddHeader(std::string name, std::string value) {
    // Names are compared exactly, so two spellings that differ only in case both pass.
    for (const auto& header : settings_.customHeaders)
        if (header.first == name) throw std::invalid_argument("An item with the same key has already been added. Key: " + name);
    settings_.customHeaders.emplace_back(std::move(name), std::move(value));
    return *this;
}

RPCClient::Builder& RPCClient::Builder::WithTransport(TransportType type) {
    settings_.transportType = type;
    return *this;
}

RPCClient::Builder& RPCClient::Builder::WithClientCertificates(std::string_view certDataBase64, std::string_view password) {
    // The collection stays null until a certificate is added, and only the Https branch of
    // CreateTransport hands it on.
    if (!settings_.clientCertificates) settings_.clientCertificates = std::make_shared<ClientCertificateCollection>();
    settings_.clientCertificates->push_back(LoadClientCertificate(certDataBase64, password));
    return *this;
}

RPCClient::Builder& RPCClient::Builder::WithCertificateValidationPolicy(CertificateValidationPolicy policy) {
    settings_.certificateValidationPolicy = policy;
    return *this;
}

RPCClient::Builder& RPCClient::Builder::WithSafeDNSResolver(bool safeDns) {
    settings_.useSafeDNS = safeDns;
    return *this;
}

RPCClient::Builder& RPCClient::Builder::WithProxy(std::shared_ptr<const platform::WebProxy> proxy) {
    settings_.proxy = std::move(proxy);
    return *this;
}

std::shared_ptr<RPCClient> RPCClient::Builder::Build() const {
    // The settings are copied, so the look-up and its continuation do not depend on the builder
    // staying alive. Build returns without waiting for the address.
    return std::shared_ptr<RPCClient>(new RPCClient(MakeTransport(std::make_shared<const Settings>(settings_))));
}

std::string RPCClient::Builder::DefaultResolveURL() { return "https://" + RPCSettings::Current().resolveHost + ":17233"; }

TransportTask RPCClient::Builder::MakeTransport(std::shared_ptr<const Settings> settings) {
    if (settings->serverOverride) {
        // Keeps both routes alike for the client: a bad override shows up as a failed task, not as
        // an exception out of Build.
        try {
            return TransportTask::FromResult(CreateTransport(*settings, settings->serverOverride));
        } catch (...) {
            return TransportTask::FromException(std::current_exception());
        }
    }
    // Made on the thread that completes the lookup, never on the caller's.
    return ResolveServerAddress(settings).Then([settings](Task<std::optional<std::string>> address) {
        return CreateTransport(*settings, address.Result());
    });
}

Task<std::optional<std::string>> RPCClient::Builder::ResolveServerAddress(std::shared_ptr<const Settings> settings) {
    const std::string url = settings->resolveURL.value_or(DefaultResolveURL()) + "/addr?game=" + platform::PercentEncode(settings->game);
    std::shared_ptr<platform::WebRequest> request = platform::WebRequest::Get(url);
    request->SetTimeout(RPCSettings::Current().addressLookupTimeoutSeconds);
    const auto type = settings->transportType;
    // The lambda holds the request, which keeps it alive until the reply is read. Any failure from
    // here on becomes none rather than an exception, and so ends as a null transport.
    return request->SendWebRequest().ThenInline([request, type](Task<void> sent) -> std::optional<std::string> {
        try {
            sent.Result();
            const long status = request->ResponseCode();
            if (request->GetResult() != platform::WebRequest::Result::Success || status < 200 || status > 299)
                return std::nullopt;
            return ParseLookupReply(request->Text(), type);
        } catch (...) {
            return std::nullopt;
        }
    });
}

std::optional<std::string> RPCClient::Builder::ParseLookupReply(const std::string& text, TransportType type) {
    // Other types take the reply unchanged; a blank one is caught later in CreateTransport.
    if (type != TransportType::Https) return text;
    if (IsBlank(text) || text.find(':') == std::string::npos) return std::nullopt;
    // The colon test above guarantees a second piece; pieces after it are ignored. "host:7233"
    // becomes "host:17233", and port 60000 wraps to 4464.
    const auto pieces = Split(text, ':');
    const auto port = ParsePort(pieces[1]);
    if (!port) return std::nullopt;
    // The TLS endpoint listens 10000 above the announced port (16 bits, wrapping).
    return std::string(pieces[0]) + ":" + std::to_string(static_cast<std::uint16_t>(*port + 10000));
}

// The port is optional but must parse when a colon is present. Host names and IPv6 text fail, so a
// server given by name keeps its own Host header.
bool RPCClient::Builder::IsValidIPv4Endpoint(std::string_view text) {
    if (IsBlank(text)) return false;
    const auto pieces = Split(text, ':');
    if (pieces.size() > 2) return false;
    if (pieces.size() == 2 && !ParsePort(pieces[1])) return false;
    in_addr address{};
    return inet_pton(AF_INET, std::string(pieces[0]).c_str(), &address) == 1;
}

std::shared_ptr<RPCTransport> RPCClient::Builder::CreateTransport(const Settings& settings,
                                                                   const std::optional<std::string>& address) {
    // No address is not an error here: null tells the client there is no transport.
    if (!address || IsBlank(*address)) return nullptr;
    std::shared_ptr<HttpRPCTransport> transport;
    switch (settings.transportType) {
        case TransportType::Http:
            transport = std::make_shared<HttpRPCTransport>("http://" + *address + "/", settings.proxy, settings.useSafeDNS,
                                                           settings.certificateValidationPolicy);
            break;
        case TransportType::Https: {
            transport = std::make_shared<HttpRPCTransport>("https://" + *address + "/", settings.proxy, settings.useSafeDNS,
                                                           settings.certificateValidationPolicy);
            transport->ClientCertificates = settings.clientCertificates;
            // A server reached by its address gets the service's name as Host (and TLS server name).
            platform::Uri resolve;
            if (IsValidIPv4Endpoint(*address) &&
                platform::Uri::TryCreate(settings.resolveURL.value_or(DefaultResolveURL()), platform::UriKind::Absolute, resolve))
                transport->OverrideHost = resolve.Host();
            break;
        }
        default:
            return nullptr;
    }
    // Done before the transport is handed out, because it replaces all default headers; those
    // added through RPCClient::Header come later and are kept. A refused header throws and so
    // fails the transport task.
    transport->SetCustomHeaders(settings.customHeaders);
    return transport;
}

}  // namespace Tandelle::RPC
