#include "net/CurlHandler.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "net/AsciiText.h"
#include "net/CurlEngine.h"
#include "net/HostRouting.h"
#include "net/HttpRequestException.h"
#include "net/TlsVerifier.h"

namespace platform {

// Fills what the wire delivered, bypassing the checks meant for callers.
class HttpHeadersAccess {
public:
    static std::string& Add(HttpHeaders& headers, std::string_view name, std::string_view value) {
        auto& values = headers.Slot(name).Values;
        values.emplace_back(value);
        return values.back();
    }
};

class HttpContentAccess {
public:
    static std::string& Bytes(HttpContent& content) { return content.bytes_; }
    static void SetLoading(HttpContent& content, Task<void> loaded) { content.loaded_ = std::move(loaded); }
};

namespace detail {

namespace {

class ReceivedContent : public HttpContent {};

constexpr size_t kIdleHandles = 64;
constexpr size_t kMaxReserve = 16 * 1024 * 1024;  // a hint, not a limit
constexpr size_t kExpectThreshold = 1024 * 1024;

std::string_view Trim(std::string_view s) { return TrimWhitespace(s); }

std::string StripBrackets(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    return std::string(host);
}

void AppendHeader(curl_slist*& list, const HttpHeaders::Entry& entry) {
    std::string line = entry.Name;
    const char* separator = EqualsIgnoreCase(entry.Name, "User-Agent") ? " " : ", ";
    std::string joined;
    for (const auto& v : entry.Values) {
        if (!joined.empty()) joined += separator;
        joined += v;
    }
    // curl's form of a header with an empty value
    if (joined.empty()) line += ";";
    else line += ": " + joined;
    list = curl_slist_append(list, line.c_str());
}

bool Has(const HttpHeaders& a, const HttpHeaders* b, std::string_view name) {
    return a.Contains(name) || (b && b->Contains(name));
}

// The codings curl decodes once Accept-Encoding decoding is on.
bool CurlDecodes(std::string_view coding) {
    static const auto* info = curl_version_info(CURLVERSION_NOW);
    if (EqualsIgnoreCase(coding, "gzip") || EqualsIgnoreCase(coding, "x-gzip") || EqualsIgnoreCase(coding, "deflate") ||
        EqualsIgnoreCase(coding, "identity"))
        return true;
    if (EqualsIgnoreCase(coding, "br")) return (info->features & CURL_VERSION_BROTLI) != 0;
    if (EqualsIgnoreCase(coding, "zstd")) return (info->features & CURL_VERSION_ZSTD) != 0;
    return false;
}

void LockShare(CURL*, curl_lock_data data, curl_lock_access, void* pool) {
    static_cast<CurlPool*>(pool)->locks[static_cast<size_t>(data)].lock();
}
void UnlockShare(CURL*, curl_lock_data data, void* pool) {
    static_cast<CurlPool*>(pool)->locks[static_cast<size_t>(data)].unlock();
}

// A failed connect step: request failures and cancellations stand, anything else becomes a request failure.
std::exception_ptr ConnectFailure(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const HttpRequestException&) {
        return error;
    } catch (const TaskCanceledException&) {
        return error;
    } catch (const std::exception& e) {
        return std::make_exception_ptr(HttpRequestException(e.what(), HttpRequestError::ConnectionError, error));
    } catch (...) {
        return std::make_exception_ptr(HttpRequestException("The connect step failed.", HttpRequestError::ConnectionError, error));
    }
}

}  // namespace

// ---- CurlHandler ----

CurlHandler::CurlHandler(bool webRequestChecks) : pool_(std::make_unique<CurlPool>()) {
    CurlEngine::Instance();  // global curl set-up
    settings_.webRequestChecks = webRequestChecks;
    pool_->share = curl_share_init();
    curl_share_setopt(pool_->share, CURLSHOPT_LOCKFUNC, LockShare);
    curl_share_setopt(pool_->share, CURLSHOPT_UNLOCKFUNC, UnlockShare);
    curl_share_setopt(pool_->share, CURLSHOPT_USERDATA, pool_.get());
    curl_share_setopt(pool_->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(pool_->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(pool_->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

CurlHandler::~CurlHandler() {
    // No transfer of this handler is left (each holds the handler); the share's connections are closed
    // on the I/O thread, where every use of them happened.
    auto cleanup = [pool = pool_.release()] {
        for (CURL* easy : pool->idle) curl_easy_cleanup(easy);
        curl_share_cleanup(pool->share);
        delete pool;
    };
    auto& engine = CurlEngine::Instance();
    if (engine.OnIoThread()) cleanup();
    else engine.Run(cleanup);
}

void CurlHandler::Freeze() {
    if (frozen_.load(std::memory_order_acquire)) return;
    std::lock_guard lock(mutex_);
    if (frozen_) return;
    const auto methods = static_cast<unsigned>(settings_.decompression);
    if (methods & static_cast<unsigned>(DecompressionMethods::GZip)) acceptEncoding_ = "gzip";
    if (methods & static_cast<unsigned>(DecompressionMethods::Deflate))
        acceptEncoding_ += acceptEncoding_.empty() ? "deflate" : ", deflate";
    frozen_.store(true, std::memory_order_release);
}

CURL* CurlHandler::AcquireEasy() {
    {
        std::lock_guard lock(pool_->idleMutex);
        if (!pool_->idle.empty()) {
            CURL* easy = pool_->idle.back();
            pool_->idle.pop_back();
            curl_easy_reset(easy);  // keeps the share
            return easy;
        }
    }
    CURL* easy = curl_easy_init();
    if (!easy) throw std::bad_alloc();
    curl_easy_setopt(easy, CURLOPT_SHARE, pool_->share);
    return easy;
}

void CurlHandler::ReleaseEasy(CURL* easy) {
    {
        std::lock_guard lock(pool_->idleMutex);
        if (pool_->idle.size() < kIdleHandles) {
            pool_->idle.push_back(easy);
            return;
        }
    }
    curl_easy_cleanup(easy);
}

Task<std::shared_ptr<HttpResponseMessage>> CurlHandler::Send(std::shared_ptr<HttpRequestMessage> request,
                                                             const HttpSendOptions& options, std::stop_token stop) {
    using ResultTask = Task<std::shared_ptr<HttpResponseMessage>>;
    Freeze();
    if (stop.stop_requested()) return ResultTask::Canceled();
    std::shared_ptr<CurlTransfer> transfer;
    try {
        if (!request) throw std::invalid_argument("request");
        const Uri* uri = &request->RequestUri();
        Uri resolved;
        if (!uri->IsAbsoluteUri()) {
            if (!options.BaseAddress)
                throw std::logic_error(
                    "An invalid request URI was provided. Either the request URI must be an absolute URI or BaseAddress must be set.");
            resolved = Uri(*options.BaseAddress, *uri);
            uri = &resolved;
        }
        if (uri->Scheme() != "http" && uri->Scheme() != "https")
            throw std::invalid_argument("The '" + uri->Scheme() + "' scheme is not supported.");
        transfer = std::make_shared<CurlTransfer>(shared_from_this(), std::move(request), options.Completion);
        transfer->Setup(*uri, options.DefaultHeaders);
    } catch (...) {
        return ResultTask::FromException(std::current_exception());
    }

    auto task = transfer->GetTask();
    auto& engine = CurlEngine::Instance();
    if (!settings_.connect) {
        transfer->Pin({});
        transfer->Arm(std::move(stop), options.Timeout);
        engine.Start(std::move(transfer));
        return task;
    }

    transfer->Arm(std::move(stop), options.Timeout);
    Task<std::string> step;
    try {
        step = settings_.connect(transfer->Connect(), transfer->ConnectToken());
        if (!step.Valid()) step = Task<std::string>::FromResult(std::string());
    } catch (...) {
        step = Task<std::string>::FromException(std::current_exception());
    }
    step.ThenInline([transfer](Task<std::string> done) {
        try {
            transfer->Pin(done.Result());
        } catch (...) {
            return CurlEngine::Instance().Fail(transfer, ConnectFailure(std::current_exception()));
        }
        CurlEngine::Instance().Start(transfer);
    });
    return task;
}

// ---- CurlTransfer ----

CurlTransfer::CurlTransfer(std::shared_ptr<CurlHandler> handler, std::shared_ptr<HttpRequestMessage> request,
                           HttpCompletionOption completion)
    : handler_(std::move(handler)), request_(std::move(request)), completion_(completion) {}

CurlTransfer::~CurlTransfer() { Release(); }

void CurlTransfer::Setup(const Uri& uri, const HttpRequestHeaders* defaults) {
    const auto& settings = handler_->Settings();
    const auto& headers = request_->Headers();
    host_ = uri.Host();
    port_ = uri.Port();
    urlHost_ = host_;

    // An explicit Host header also names the TLS server: the URL carries it, the connection stays pinned to
    // the request's own host.
    if (uri.Scheme() == "https") {
        const auto* hostHeader = headers.Find("Host");
        if (!hostHeader && defaults) hostHeader = defaults->Find("Host");
        if (hostHeader && !hostHeader->Values.empty() && !hostHeader->Values.front().empty()) {
            std::string_view value = hostHeader->Values.front();
            if (value.front() == '[') value = value.substr(0, value.find(']') + 1);
            else value = value.substr(0, value.find(':'));
            std::string name(value);
            for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            urlHost_ = std::move(name);
        }
    }

    std::string url = uri.Scheme() + "://";
    if (!uri.UserInfo().empty()) url += uri.UserInfo() + "@";
    url += urlHost_;
    if (!uri.IsDefaultPort()) url += ":" + std::to_string(port_);
    url += uri.AbsolutePath();
    url += uri.Query();

    easy_ = handler_->AcquireEasy();
    CURL* e = easy_;
    curl_easy_setopt(e, CURLOPT_PRIVATE, this);
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_);
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);

    // Request headers first, then the defaults the request does not override, then the content's.
    for (const auto& entry : headers) AppendHeader(headers_, entry);
    if (defaults)
        for (const auto& entry : *defaults)
            if (!headers.Contains(entry.Name)) AppendHeader(headers_, entry);
    requestBody_ = request_->Content();
    const std::string* body = requestBody_ ? &requestBody_->Buffer() : nullptr;
    if (requestBody_)
        for (const auto& entry : requestBody_->Headers())
            if (!EqualsIgnoreCase(entry.Name, "Content-Length")) AppendHeader(headers_, entry);
    // curl adds these on its own; the platform sends them only when asked to.
    if (!Has(headers, defaults, "Accept")) headers_ = curl_slist_append(headers_, "Accept:");
    if (body && !requestBody_->Headers().Contains("Content-Type")) headers_ = curl_slist_append(headers_, "Content-Type:");
    if (body && body->size() >= kExpectThreshold) headers_ = curl_slist_append(headers_, "Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers_);

    const auto& method = request_->Method();
    static const std::string kEmpty;
    if (method == "HEAD") {
        head_ = true;
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (method == "GET" && !body) {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else {
        if (body || method == "POST" || method == "PUT" || method == "PATCH") {
            if (!body) body = &kEmpty;
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, body->data());
        }
        if (method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    if (!handler_->AcceptEncoding().empty()) curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, handler_->AcceptEncoding().c_str());
    if (settings.allowAutoRedirect) {
        followRedirects_ = true;
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(settings.maxRedirections));
        // Never from https down to http.
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, uri.Scheme() == "https" ? "https" : "http,https");
    }
    if (settings.proxy) curl_easy_setopt(e, CURLOPT_PROXY, settings.proxy->Address().c_str());
    else if (!settings.useProxy) curl_easy_setopt(e, CURLOPT_PROXY, "");

    const std::string caFile = settings.caFile.empty() ? ServerCertificateValidation::DefaultCaFile() : settings.caFile;
    if (!caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, caFile.c_str());
    if (settings.certificateCheck || settings.webRequestChecks) {
        // The check decides about the name too, and sees every connection: a resumed session would skip it.
        curl_easy_setopt(e, CURLOPT_SSL_SESSIONID_CACHE, 0L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 0L);
        curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, OnSslContext);
        curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, this);
    }
    if (settings.connect) connectStop_ = std::stop_source();
}

void CurlTransfer::Pin(const std::string& connectAddress) {
    const auto route = HostRouting::Lookup(host_, port_);
    std::string target = !connectAddress.empty() ? connectAddress
                         : route                 ? route->Address
                         : urlHost_ != host_     ? host_
                                                 : std::string();
    const int targetPort = route ? route->Port : port_;
    if (target.empty() && targetPort == port_) return;
    if (target.find(':') != std::string::npos && target.front() != '[') target = "[" + target + "]";
    const std::string entry = urlHost_ + ":" + std::to_string(port_) + ":" + target + ":" + std::to_string(targetPort);
    connectTo_ = curl_slist_append(nullptr, entry.c_str());
    curl_easy_setopt(easy_, CURLOPT_CONNECT_TO, connectTo_);
}

void CurlTransfer::Arm(std::stop_token stop, std::chrono::milliseconds timeout) {
    if (stop.stop_possible()) stopCallback_.emplace(std::move(stop), CancelFn{weak_from_this()});
    // Anything beyond a year counts as no time-out (and keeps the clock's arithmetic in range).
    if (timeout < std::chrono::hours(24 * 366)) timer_ = VirtualClock::Instance().Schedule(timeout, CancelFn{weak_from_this()});
}

void CurlTransfer::RequestCancel() {
    if (cancelRequested_.exchange(true)) return;
    if (connectStop_.stop_possible()) connectStop_.request_stop();
    CurlEngine::Instance().Cancel(shared_from_this());
}

ConnectContext CurlTransfer::Connect() const { return {StripBrackets(host_), port_}; }

// ---- I/O thread ----

size_t CurlTransfer::OnHeader(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<CurlTransfer*>(self);
    const size_t length = size * count;
    std::string_view line(data, length);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {  // a new reply: interim ones and followed redirects are dropped
        t->rawHeaders_.assign(line);
        t->rawHeaders_ += '\n';
        const auto space = line.find(' ');
        t->status_ = 0;
        if (space != std::string_view::npos)
            std::from_chars(line.data() + space + 1, line.data() + std::min(line.size(), space + 4), t->status_);
        t->inBlock_ = true;
        t->hasLocation_ = false;
        t->headersComplete_ = false;
        return length;
    }
    if (!t->inBlock_ || t->headersComplete_) return length;  // trailers
    if (line.empty()) {
        t->EndHeaders();
        return length;
    }
    if (line.size() > 9 && EqualsIgnoreCase(line.substr(0, 9), "location:")) t->hasLocation_ = true;
    t->rawHeaders_.append(line);
    t->rawHeaders_ += '\n';
    return length;
}

size_t CurlTransfer::OnBody(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<CurlTransfer*>(self);
    const size_t length = size * count;
    if (t->headersComplete_) t->bodyBytes_.append(data, length);
    return length;
}

CURLcode CurlTransfer::OnSslContext(CURL* easy, void* sslContext, void* self) {
    auto* t = static_cast<CurlTransfer*>(self);
    const auto& settings = t->handler_->Settings();
    RemoteCertificateContext context;
    // The connection's own URL: after a redirect it names the new host.
    char* url = nullptr;
    Uri current;
    if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url &&
        Uri::TryCreate(url, UriKind::Absolute, current)) {
        context.Host = StripBrackets(current.Host());
        context.Port = current.Port();
    } else {
        context.Host = StripBrackets(t->urlHost_);
        context.Port = t->port_;
    }
    context.IsWebRequest = settings.webRequestChecks;
    InstallCertificateCheck(sslContext, settings.certificateCheck, settings.webRequestChecks, std::move(context));
    return CURLE_OK;
}

void CurlTransfer::EndHeaders() {
    if (status_ >= 100 && status_ < 200 && status_ != 101) {  // interim: the real reply follows
        inBlock_ = false;
        return;
    }
    const bool redirect = status_ == 301 || status_ == 302 || status_ == 303 || status_ == 307 || status_ == 308;
    if (followRedirects_ && redirect && hasLocation_) {  // curl follows it
        inBlock_ = false;
        return;
    }
    headersComplete_ = true;
    curl_off_t length = -1;
    if (!head_ && curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0)
        bodyBytes_.reserve(std::min(static_cast<size_t>(length), kMaxReserve));
    if (completion_ != HttpCompletionOption::ResponseHeadersRead) return;
    BuildResponse();
    headersDelivered_ = true;
    contentLoaded_ = std::make_shared<TaskCompletionSource<void>>();
    HttpContentAccess::SetLoading(*content_, contentLoaded_->GetTask());
    // From here on the body is read to its end: stop and time-out concern the send only.
    stopCallback_.reset();
    if (timer_) VirtualClock::Instance().Cancel(std::exchange(timer_, 0));
    tcs_.TrySetResult(response_);
}

void CurlTransfer::BuildResponse() {
    std::string_view raw = rawHeaders_;
    auto nextLine = [&raw] {
        const auto end = raw.find('\n');
        const auto line = raw.substr(0, end);
        raw = end == std::string_view::npos ? std::string_view() : raw.substr(end + 1);
        return line;
    };
    // "HTTP/1.1 200 OK", "HTTP/2 204"
    const auto statusLine = nextLine();
    const auto space = statusLine.find(' ');
    response_ = std::make_shared<HttpResponseMessage>();
    response_->SetStatusCode(status_);
    if (statusLine.size() > 5) response_->SetVersion(std::string(statusLine.substr(5, space == std::string_view::npos ? space : space - 5)));
    if (space != std::string_view::npos) {
        const auto reasonAt = statusLine.find(' ', space + 1);
        if (reasonAt != std::string_view::npos) response_->SetReasonPhrase(std::string(Trim(statusLine.substr(reasonAt + 1))));
    }
    response_->SetRequestMessage(request_);
    content_ = std::make_shared<ReceivedContent>();
    response_->SetContent(content_);

    auto& contentHeaders = content_->Headers();
    std::string* last = nullptr;
    while (!raw.empty()) {
        const auto line = nextLine();
        if (line.empty()) continue;
        if (line.front() == ' ' || line.front() == '\t') {  // folded continuation
            if (last) *last += " " + std::string(Trim(line));
            continue;
        }
        const auto colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) continue;
        const auto name = line.substr(0, colon);
        HttpHeaders& target = HttpHeaders::IsContentHeader(name) ? static_cast<HttpHeaders&>(contentHeaders)
                                                                 : static_cast<HttpHeaders&>(response_->Headers());
        last = &HttpHeadersAccess::Add(target, name, Trim(line.substr(colon + 1)));
    }

    if (handler_->AcceptEncoding().empty()) return;
    // curl has decoded the body: these headers describe bytes nobody will see.
    const auto* encoding = contentHeaders.Find("Content-Encoding");
    if (!encoding) return;
    bool decoded = !encoding->Values.empty();
    for (const auto& value : encoding->Values) {
        std::string_view list = value;
        while (!list.empty()) {
            const auto comma = list.find(',');
            const auto coding = Trim(list.substr(0, comma));
            if (!coding.empty() && !CurlDecodes(coding)) decoded = false;
            list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        }
    }
    if (decoded) {
        contentHeaders.Remove("Content-Encoding");
        contentHeaders.Remove("Content-Length");
    }
}

void CurlTransfer::Finish(CURLcode result) {
    phase_ = Phase::Done;
    outcome_ = Outcome::Finished;
    result_ = result;
    if (result == CURLE_OK && !inBlock_ && rawHeaders_.empty()) {
        long status = 0;
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
        status_ = static_cast<int>(status);
        rawHeaders_ = "HTTP/1.1 " + std::to_string(status) + "\n";
    }
}

void CurlTransfer::FinishCanceled() {
    phase_ = Phase::Done;
    outcome_ = Outcome::Canceled;
}

void CurlTransfer::FinishFailed(std::exception_ptr error) {
    phase_ = Phase::Done;
    outcome_ = Outcome::Failed;
    failure_ = std::move(error);
}

void CurlTransfer::Abandon() {
    phase_ = Phase::Done;
    Release();
}

void CurlTransfer::Complete() {
    auto tcs = tcs_;
    auto loaded = std::move(contentLoaded_);
    std::exception_ptr error = failure_;
    Response response;
    bool canceled = outcome_ == Outcome::Canceled;
    if (outcome_ == Outcome::Finished) {
        if (result_ == CURLE_OK) {
            if (!response_) BuildResponse();
            HttpContentAccess::Bytes(*content_) = std::move(bodyBytes_);
            response = response_;
        } else {
            error = MapError(result_);
        }
    }
    const bool delivered = headersDelivered_;
    // The handle goes back to the pool before any continuation runs.
    Release();
    if (delivered) {
        if (!loaded) return;
        if (error) loaded->TrySetException(error);
        else loaded->TrySetResult();
    } else if (canceled) {
        tcs.TrySetCanceled();
    } else if (error) {
        tcs.TrySetException(error);
    } else {
        tcs.TrySetResult(std::move(response));
    }
}

void CurlTransfer::Release() {
    stopCallback_.reset();
    if (timer_) VirtualClock::Instance().Cancel(std::exchange(timer_, 0));
    if (easy_) handler_->ReleaseEasy(std::exchange(easy_, nullptr));
    if (headers_) curl_slist_free_all(std::exchange(headers_, nullptr));
    if (connectTo_) curl_slist_free_all(std::exchange(connectTo_, nullptr));
    requestBody_.reset();
    response_.reset();
    content_.reset();
    std::string().swap(bodyBytes_);
    std::string().swap(rawHeaders_);
}

std::exception_ptr CurlTransfer::MapError(CURLcode result) const {
    const std::string detail = error_[0] ? std::string(error_) : std::string(curl_easy_strerror(result));
    const std::string where = " (" + host_ + ":" + std::to_string(port_) + ")";
    auto fail = [&](HttpRequestError kind, std::string message, std::exception_ptr inner = nullptr) {
        return std::make_exception_ptr(HttpRequestException(message, kind, std::move(inner)));
    };
    switch (result) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return fail(HttpRequestError::NameResolutionError, detail + where);
        case CURLE_COULDNT_CONNECT:
        case CURLE_OPERATION_TIMEDOUT:
            return fail(HttpRequestError::ConnectionError, detail + where);
        case CURLE_PROXY:
            return fail(HttpRequestError::ProxyTunnelError, detail + where);
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_USE_SSL_FAILED: {
            const auto& settings = handler_->Settings();
            const bool refused = result == CURLE_PEER_FAILED_VERIFICATION &&
                                 (settings.certificateCheck || settings.webRequestChecks) &&
                                 detail.find("application verification failure") != std::string::npos;
            const std::string reason =
                refused ? "The remote certificate was rejected by the provided RemoteCertificateValidationCallback."
                        : "The remote certificate or the TLS handshake was refused: " + detail;
            return fail(HttpRequestError::SecureConnectionError,
                        "The SSL connection could not be established, see inner exception." + where,
                        std::make_exception_ptr(AuthenticationException(reason)));
        }
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE:
            return fail(HttpRequestError::ResponseEnded, "An error occurred while sending the request: " + detail + where);
        case CURLE_BAD_CONTENT_ENCODING:
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return fail(HttpRequestError::InvalidResponse, "The server returned an invalid or unrecognized response: " + detail + where);
        default:
            return fail(HttpRequestError::Unknown, "An error occurred while sending the request: " + detail + where);
    }
}

}  // namespace detail
}  // namespace platform
