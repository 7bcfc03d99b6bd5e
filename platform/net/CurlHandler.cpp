#include "net/CurlHandler.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "net/AsciiText.h"
#include "net/CurlEngine.h"
#include "net/HostRouting.h"
#include "net/HttpRequestException.h"
#include "net/TlsVerifier.h"
#include "task/ThreadPool.h"
#include "text/Ascii.h"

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

// Its bytes were filled on the driving thread: they go back there when the content is released.
class ReceivedContent : public HttpContent {
public:
    ~ReceivedContent() override { CurlEngine::GiveBack(std::move(HttpContentAccess::Bytes(*this))); }
};

constexpr size_t kIdleHandles = 64;
constexpr size_t kExpectThreshold = 1024 * 1024;
// A usual reply's header block fits at once, rather than growing line by line.
constexpr size_t kHeadersCapacity = 1000;

// Past its headers, a reply's response is built and published on one thread while its body may end on
// another: whichever of the two comes second hands the body over.
enum : std::uint8_t { kPublished = 1, kBodyEnded = 2 };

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

bool IsRedirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

// Credentials and the Host override belong to the request's own host; a redirect elsewhere drops them.
bool StaysWithTheHost(std::string_view name) {
    return EqualsIgnoreCase(name, "Authorization") || EqualsIgnoreCase(name, "Cookie") || EqualsIgnoreCase(name, "Host");
}

std::exception_ptr InvalidResponse(const std::string& message) {
    return std::make_exception_ptr(HttpRequestException(message, HttpRequestError::InvalidResponse));
}

// What a connect step gives when its token ended it: the send's deadline (or the caller) overtook the connect.
std::exception_ptr ConnectCanceled() {
    return std::make_exception_ptr(HttpRequestException("Operation canceled", HttpRequestError::ConnectionError,
                                                        std::make_exception_ptr(TaskCanceledException())));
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

std::optional<std::string> CurlHandler::LeaseAddress(const std::string& key) {
    std::lock_guard lock(addressesMutex_);
    const auto it = addresses_.find(key);
    if (it == addresses_.end()) return std::nullopt;
    for (auto& known : it->second)
        if (known.idle > 0) {
            --known.idle;
            return known.address;
        }
    return std::nullopt;
}

void CurlHandler::ReturnAddress(const std::string& key, const std::string& address) {
    std::lock_guard lock(addressesMutex_);
    auto& list = addresses_[key];
    for (auto& known : list)
        if (known.address == address) {
            ++known.idle;
            return;
        }
    list.push_back({address, 1});
}

void CurlHandler::ForgetAddress(const std::string& key, const std::string& address) {
    std::lock_guard lock(addressesMutex_);
    const auto it = addresses_.find(key);
    if (it == addresses_.end()) return;
    std::erase_if(it->second, [&](const KnownAddress& known) { return known.address == address; });
    if (it->second.empty()) addresses_.erase(it);
}

// One send through its redirects: one stop (the caller's and the time-out) for every hop; each hop
// runs the connect step for its own host.
class CurlSend : public std::enable_shared_from_this<CurlSend> {
public:
    using Response = std::shared_ptr<HttpResponseMessage>;

    CurlSend(std::shared_ptr<CurlHandler> handler, std::shared_ptr<HttpRequestMessage> request, const HttpSendOptions& options)
        : handler_(std::move(handler)), request_(std::move(request)), defaults_(options.DefaultHeaders),
          completion_(options.Completion), maxBody_(options.MaxResponseContentBufferSize) {}

    ~CurlSend() {
        if (timer_) VirtualClock::Instance().Cancel(timer_);
    }

    Task<Response> Start(const Uri& uri, std::stop_token stop, std::chrono::milliseconds timeout) {
        auto task = tcs_.GetTask();
        // A caller that waits for the reply drives the engine itself while nobody else does.
        task.State()->SetHelper(std::make_shared<Helper>(weak_from_this()));
        if (stop.stop_possible()) callerStop_.emplace(std::move(stop), StopFn{weak_from_this()});
        // Anything beyond a year counts as no time-out (and keeps the clock's arithmetic in range).
        if (timeout < std::chrono::hours(24 * 366)) timer_ = VirtualClock::Instance().Schedule(timeout, StopFn{weak_from_this()});
        Hop(uri);
        return task;
    }

private:
    struct Helper final : WaitHelper {
        explicit Helper(std::weak_ptr<CurlSend> of) : send(std::move(of)) {}
        bool Help(bool inlineChain) override {
            const auto s = send.lock();
            if (!s) return false;
            std::shared_ptr<CurlTransfer> transfer;
            {
                std::lock_guard lock(s->activeMutex_);
                transfer = s->active_.lock();
            }
            return CurlEngine::Instance().Drive(transfer, inlineChain);
        }
        std::weak_ptr<CurlSend> send;
    };

    struct StopFn {
        std::weak_ptr<CurlSend> send;
        void operator()() const {
            if (auto s = send.lock()) s->stop_.request_stop();
        }
    };

    void Hop(const Uri& uri) {
        current_ = uri;
        const auto& settings = handler_->Settings();
        CurlTransfer::Hop hop{completion_, maxBody_, settings.allowAutoRedirect && redirects_ < settings.maxRedirections,
                              crossedHost_};
        std::shared_ptr<CurlTransfer> transfer;
        try {
            transfer = std::make_shared<CurlTransfer>(handler_, request_, hop);
            transfer->Setup(uri, defaults_.get());
        } catch (...) {
            return Settle(Task<Response>::FromException(std::current_exception()), nullptr);
        }
        transfer->GetTask().ThenInline([self = shared_from_this(), transfer](Task<Response> done) { self->Settle(done, transfer); });
        transfer->Arm(stop_.get_token());
        {
            std::lock_guard lock(activeMutex_);
            active_ = transfer;
        }

        auto& engine = CurlEngine::Instance();
        if (!settings.connect) {
            transfer->Pin({});
            return engine.Start(std::move(transfer));
        }
        const auto context = transfer->Connect();
        const std::string key = context.Host + ":" + std::to_string(context.Port);
        if (auto leased = handler_->LeaseAddress(key)) {
            // A connection to this address waits in the pool: no new connection, no new look-up.
            transfer->Pin(*leased, key);
            return engine.Start(std::move(transfer));
        }
        Task<std::string> step;
        try {
            step = settings.connect(context, transfer->ConnectToken());
            if (!step.Valid()) step = Task<std::string>::FromResult(std::string());
        } catch (...) {
            step = Task<std::string>::FromException(std::current_exception());
        }
        step.ThenInline([transfer, key](Task<std::string> done) {
            try {
                transfer->Pin(done.Result(), key);
            } catch (...) {
                return CurlEngine::Instance().Fail(transfer, ConnectFailure(std::current_exception()));
            }
            CurlEngine::Instance().Start(transfer);
        });
    }

    void Settle(const Task<Response>& done, const std::shared_ptr<CurlTransfer>& transfer) {
        if (done.IsCompletedSuccessfully() && transfer && transfer->RedirectTarget()) {
            const Uri target = *transfer->RedirectTarget();
            const auto& response = done.Result();
            const int status = response->StatusCode();
            const auto& method = request_->Method();
            // 303 asks for a GET; 301 and 302 turn a POST into one, as browsers do.
            if ((status == 303 && method != "GET" && method != "HEAD") || ((status == 301 || status == 302) && method == "POST")) {
                request_->SetMethod("GET");
                request_->SetContent(nullptr);
            }
            if (!EqualsIgnoreCase(current_.Host(), target.Host()) || current_.Port() != target.Port()) crossedHost_ = true;
            request_->SetRequestUri(target);
            ++redirects_;
            if (stop_.stop_requested()) return Finish([](auto& tcs) { tcs.TrySetCanceled(); });
            return Hop(target);
        }
        Finish([&](auto& tcs) {
            if (done.IsCanceled()) tcs.TrySetCanceled();
            else if (done.IsFaulted()) tcs.TrySetException(done.Exception());
            else tcs.TrySetResult(done.Result());
        });
    }

    template <class F>
    void Finish(F&& complete) {
        callerStop_.reset();
        if (timer_) VirtualClock::Instance().Cancel(std::exchange(timer_, 0));
        complete(tcs_);
    }

    std::shared_ptr<CurlHandler> handler_;
    std::shared_ptr<HttpRequestMessage> request_;
    std::shared_ptr<const HttpRequestHeaders> defaults_;
    HttpCompletionOption completion_;
    std::size_t maxBody_;
    TaskCompletionSource<Response> tcs_;
    std::stop_source stop_;
    std::optional<std::stop_callback<StopFn>> callerStop_;
    VirtualClock::TimerId timer_ = 0;
    Uri current_;  // the hop under way, absolute
    std::mutex activeMutex_;
    std::weak_ptr<CurlTransfer> active_;  // its transfer, for a waiter that drives it
    int redirects_ = 0;
    bool crossedHost_ = false;
};

Task<std::shared_ptr<HttpResponseMessage>> CurlHandler::Send(std::shared_ptr<HttpRequestMessage> request,
                                                             const HttpSendOptions& options, std::stop_token stop) {
    using ResultTask = Task<std::shared_ptr<HttpResponseMessage>>;
    Freeze();
    if (stop.stop_requested()) return ResultTask::Canceled();
    try {
        if (!request) throw std::invalid_argument("request");
        Uri uri = request->RequestUri();
        if (!uri.IsAbsoluteUri()) {
            if (!options.BaseAddress)
                throw std::logic_error(
                    "An invalid request URI was provided. Either the request URI must be an absolute URI or BaseAddress must be set.");
            uri = Uri(*options.BaseAddress, uri);
        }
        if (uri.Scheme() != "http" && uri.Scheme() != "https")
            throw std::invalid_argument("The '" + uri.Scheme() + "' scheme is not supported.");
        auto send = std::make_shared<CurlSend>(shared_from_this(), std::move(request), options);
        return send->Start(uri, std::move(stop), options.Timeout);
    } catch (...) {
        return ResultTask::FromException(std::current_exception());
    }
}

// ---- CurlTransfer ----

CurlTransfer::CurlTransfer(std::shared_ptr<CurlHandler> handler, std::shared_ptr<HttpRequestMessage> request, Hop hop)
    : handler_(std::move(handler)), request_(std::move(request)), hop_(hop) {}

CurlTransfer::~CurlTransfer() { Release(); }

void CurlTransfer::Setup(const Uri& uri, const HttpRequestHeaders* defaults) {
    const auto& settings = handler_->Settings();
    const auto& headers = request_->Headers();
    uri_ = uri;
    host_ = uri.Host();
    port_ = uri.Port();
    urlHost_ = host_;
    auto sent = [&](std::string_view name) { return !hop_.crossedHost || !StaysWithTheHost(name); };

    // An explicit Host header also names the TLS server: the URL carries it, the connection stays pinned to
    // the request's own host.
    if (uri.Scheme() == "https" && !hop_.crossedHost) {
        const auto* hostHeader = headers.Find("Host");
        if (!hostHeader && defaults) hostHeader = defaults->Find("Host");
        if (hostHeader && !hostHeader->Values.empty() && !hostHeader->Values.front().empty()) {
            std::string_view value = hostHeader->Values.front();
            if (value.front() == '[') value = value.substr(0, value.find(']') + 1);
            else value = value.substr(0, value.find(':'));
            urlHost_ = AsciiToLower(value);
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
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, OnConnected);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, this);

    // Request headers first, then the defaults the request does not override, then the content's.
    for (const auto& entry : headers)
        if (sent(entry.Name)) AppendHeader(headers_, entry);
    if (defaults)
        for (const auto& entry : *defaults)
            if (!headers.Contains(entry.Name) && sent(entry.Name)) AppendHeader(headers_, entry);
    requestBody_ = request_->Content();
    sink_ = request_->ResponseBodySink();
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

    // Asked for by curl, undone here: the decoded size is bounded and a cut stream is caught. The
    // decoders' list is made here, so the I/O thread allocates nothing for it.
    if (!handler_->AcceptEncoding().empty()) {
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, handler_->AcceptEncoding().c_str());
        decoders_.reserve(2);
    }
    curl_easy_setopt(e, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    // Redirects are followed hop by hop (CurlSend), each through the connect step.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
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

void CurlTransfer::Pin(const std::string& connectAddress, std::string memoKey) {
    memoKey_ = std::move(memoKey);
    pinned_ = connectAddress;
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

void CurlTransfer::Arm(std::stop_token stop) {
    if (stop.stop_possible()) stopCallback_.emplace(std::move(stop), CancelFn{weak_from_this()});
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
    // Past the reply's headers only trailers come, and nobody reads them: the block may be in use elsewhere.
    if (t->headersComplete_) return length;
    if (line.starts_with("HTTP/")) {  // a new reply: interim ones and followed redirects are dropped
        if (t->rawHeaders_.capacity() < kHeadersCapacity) t->rawHeaders_ = CurlEngine::Instance().TakeBuffer();
        t->rawHeaders_.reserve(kHeadersCapacity);
        t->rawHeaders_.assign(line);
        t->rawHeaders_ += '\n';
        const auto space = line.find(' ');
        t->status_ = 0;
        if (space != std::string_view::npos)
            std::from_chars(line.data() + space + 1, line.data() + std::min(line.size(), space + 4), t->status_);
        t->inBlock_ = true;
        t->location_.clear();
        t->headersComplete_ = false;
        return length;
    }
    if (!t->inBlock_) return length;
    if (line.empty()) {
        t->EndHeaders();
        return length;
    }
    if (line.size() > 9 && EqualsIgnoreCase(line.substr(0, 9), "location:")) t->location_ = Trim(line.substr(9));
    t->rawHeaders_.append(line);
    t->rawHeaders_ += '\n';
    return length;
}

size_t CurlTransfer::OnBody(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<CurlTransfer*>(self);
    const size_t length = size * count;
    if (!t->headersComplete_ || length == 0) return length;
    try {
        t->Receive(data, length);
    } catch (...) {
        t->bodyError_ = std::current_exception();
        return CURL_WRITEFUNC_ERROR;
    }
    return length;
}

int CurlTransfer::OnConnected(void* self, char*, char*, int, int) {
    static_cast<CurlTransfer*>(self)->connected_ = true;
    return CURL_PREREQFUNC_OK;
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
    headersComplete_ = true;
    if (hop_.mayRedirect && IsRedirect(status_) && !location_.empty()) {
        Uri target;
        // Never from https down to http: that reply is handed back unfollowed, as it came.
        if (Uri::TryCreate(location_, UriKind::RelativeOrAbsolute, target)) {
            try {
                target = Uri(uri_, target);
                if ((target.Scheme() == "https" || (target.Scheme() == "http" && uri_.Scheme() == "http")) && !target.Host().empty())
                    redirectTarget_ = std::move(target);
            } catch (const std::exception&) {
            }
        }
    }
    StartDecoding();
    if (!redirectTarget_ && !head_) bodyBytes_ = CurlEngine::Instance().TakeBuffer();
    if (hop_.completion != HttpCompletionOption::ResponseHeadersRead || redirectTarget_) return;
    headersDelivered_ = true;
    // From here on the body is read to its end: stop and time-out concern the send only.
    stopCallback_.reset();
    // Delivered at the end of the pass, on the pool (or to the caller waiting for it), where the response
    // is built: this thread only moves bytes. A body that came in the same pass goes with them, so the
    // reader finds it loaded. A driving caller delivers its own once out of curl's callback.
    headersPending_ = true;
    auto& engine = CurlEngine::Instance();
    if (!engine.IsDriven(this)) engine.HoldHeaders(shared_from_this());
}

void CurlTransfer::DeliverHeaders() {
    headersPending_ = false;
    PublishHeaders();
}

namespace {

// A caller waiting for a body still coming drives its transfer to the end itself while nobody else
// drives the engine.
struct BodyHelper final : WaitHelper {
    explicit BodyHelper(std::weak_ptr<CurlTransfer> of) : transfer(std::move(of)) {}
    bool Help(bool inlineChain) override { return CurlEngine::Instance().Drive(transfer.lock(), inlineChain); }
    std::weak_ptr<CurlTransfer> transfer;
};

}  // namespace

void CurlTransfer::PublishHeaders() {
    auto tcs = tcs_;
    BuildResponse();
    contentLoaded_ = std::make_shared<TaskCompletionSource<void>>();
    contentLoaded_->GetTask().State()->SetHelper(std::make_shared<BodyHelper>(weak_from_this()));
    HttpContentAccess::SetLoading(*content_, contentLoaded_->GetTask());
    Response response = response_;
    // A body that has ended is in before the caller sees the response; one still coming is handed over by
    // Complete, which may run at once on another thread (and release response_).
    if (split_.fetch_or(kPublished, std::memory_order_acq_rel) & kBodyEnded) EndBody();
    tcs.TrySetResult(std::move(response));
}

void CurlTransfer::EndBody() {
    auto loaded = std::move(contentLoaded_);
    const auto error = std::exchange(endError_, nullptr);
    if (!error) HttpContentAccess::Bytes(*content_) = std::move(bodyBytes_);
    // The handle goes back to the pool before any continuation runs.
    Release();
    if (error) loaded->TrySetException(error);
    else loaded->TrySetResult();
}

// The reply's content codings, undone in reverse order when the handler decodes every one of them;
// otherwise the body stays as it came, with its headers.
void CurlTransfer::StartDecoding() {
    if (head_ || handler_->AcceptEncoding().empty()) return;
    const auto methods = static_cast<unsigned>(handler_->Settings().decompression);
    // Filled in place: its room was made by the preparing thread.
    auto& chain = decoders_;
    bool any = false;
    std::string_view raw = rawHeaders_;
    while (!raw.empty()) {
        const auto end = raw.find('\n');
        const auto line = raw.substr(0, end);
        raw = end == std::string_view::npos ? std::string_view() : raw.substr(end + 1);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos || !EqualsIgnoreCase(Trim(line.substr(0, colon)), "Content-Encoding")) continue;
        any = true;
        std::string_view list = line.substr(colon + 1);
        while (!list.empty()) {
            const auto comma = list.find(',');
            const auto coding = Trim(list.substr(0, comma));
            list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
            if (coding.empty() || EqualsIgnoreCase(coding, "identity")) continue;
            if ((EqualsIgnoreCase(coding, "gzip") || EqualsIgnoreCase(coding, "x-gzip")) &&
                (methods & static_cast<unsigned>(DecompressionMethods::GZip)))
                chain.push_back(CurlEngine::Instance().TakeDecoder(Inflater::Format::Gzip));
            else if (EqualsIgnoreCase(coding, "deflate") && (methods & static_cast<unsigned>(DecompressionMethods::Deflate)))
                chain.push_back(CurlEngine::Instance().TakeDecoder(Inflater::Format::Deflate));
            else
                return CurlEngine::Instance().KeepDecoders(chain);
        }
    }
    if (!any) return;
    decoded_ = true;
    std::reverse(chain.begin(), chain.end());
}

void CurlTransfer::Receive(const char* data, size_t length) {
    const ByteSpan bytes(reinterpret_cast<const std::uint8_t*>(data), length);
    if (decoders_.empty()) return Store(bytes);
    // Each stage hands its output to the next; the last one to the body.
    std::function<void(size_t, ByteSpan)> feed = [&](size_t stage, ByteSpan input) {
        if (stage == decoders_.size()) return Store(input);
        decoders_[stage]->Feed(input, [&](ByteSpan out) { feed(stage + 1, out); });
    };
    try {
        feed(0, bytes);
    } catch (const GzipError&) {
        throw HttpRequestException("The response ended prematurely: its content encoding is damaged.",
                                   HttpRequestError::InvalidResponse);
    }
}

void CurlTransfer::Store(ByteSpan bytes) {
    if (bytes.size() > hop_.maxBody - bodyBytes_.size() - sunk_)
        throw HttpRequestException("Cannot write more bytes to the buffer than the configured maximum buffer size: " +
                                       std::to_string(hop_.maxBody) + ".",
                                   HttpRequestError::InvalidResponse);
    if (redirectTarget_) return;
    const std::string_view chunk(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (sink_ && status_ >= 200 && status_ <= 299) {
        sunk_ += chunk.size();
        return sink_(chunk);
    }
    // Grown as bytes arrive, never sized by what the server announces.
    bodyBytes_.append(chunk);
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

    // Decoded here: these headers describe bytes nobody will see.
    if (decoded_) {
        contentHeaders.Remove("Content-Encoding");
        contentHeaders.Remove("Content-Length");
    }
}

void CurlTransfer::Finish(CURLcode result) {
    phase_ = Phase::Done;
    outcome_ = Outcome::Finished;
    result_ = result;
    if (result == CURLE_WRITE_ERROR && bodyError_) {
        outcome_ = Outcome::Failed;
        failure_ = bodyError_;
    } else if (result == CURLE_OK) {
        for (const auto& decoder : decoders_)
            if (decoder->Started() && !decoder->Finished()) {
                outcome_ = Outcome::Failed;
                failure_ = InvalidResponse("The response ended prematurely: its content encoding did not end.");
                break;
            }
    }
    CurlEngine::Instance().KeepDecoders(decoders_);
    if (result == CURLE_OK && !inBlock_ && rawHeaders_.empty()) {
        long status = 0;
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
        status_ = static_cast<int>(status);
        rawHeaders_ = "HTTP/1.1 " + std::to_string(status) + "\n";
    }
    SettleAddress(result == CURLE_COULDNT_CONNECT || (result == CURLE_OPERATION_TIMEDOUT && !connected_));
}

void CurlTransfer::FinishStopped() {
    phase_ = Phase::Done;
    curl_off_t connectTime = 0;
    const bool connecting =
        !connected_ && !(easy_ && curl_easy_getinfo(easy_, CURLINFO_CONNECT_TIME_T, &connectTime) == CURLE_OK && connectTime > 0);
    if (handler_->Settings().connect && connecting) {
        // Stopped before the connection stood: the connect step's failure, as its own token ends it.
        outcome_ = Outcome::Failed;
        failure_ = ConnectCanceled();
        SettleAddress(true);
    } else {
        outcome_ = Outcome::Canceled;
    }
}

// The connect step's address: back to the memo when its connection stays in the pool, forgotten when
// the connect failed.
void CurlTransfer::SettleAddress(bool connectFailed) {
    if (memoKey_.empty()) return;
    const auto key = std::exchange(memoKey_, std::string());
    if (connectFailed) return handler_->ForgetAddress(key, pinned_);
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(easy_, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK && socket != CURL_SOCKET_BAD)
        handler_->ReturnAddress(key, pinned_);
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
    completed_ = true;
    std::exception_ptr error = failure_;
    if (outcome_ == Outcome::Finished && result_ != CURLE_OK) error = MapError(result_);
    if (headersDelivered_) {
        // Past its headers: the body's end goes to the content, once the response is out. Headers held
        // back (for a driving caller, or in the same pass) go out now, with the body.
        endError_ = std::move(error);
        const bool held = std::exchange(headersPending_, false);
        if (split_.fetch_or(kBodyEnded, std::memory_order_acq_rel) & kPublished) EndBody();
        else if (held) PublishHeaders();
        return;
    }
    auto tcs = tcs_;
    Response response;
    const bool canceled = outcome_ == Outcome::Canceled;
    if (!error && outcome_ == Outcome::Finished) {
        BuildResponse();
        HttpContentAccess::Bytes(*content_) = std::move(bodyBytes_);
        response = response_;
    }
    // The handle goes back to the pool before any continuation runs.
    Release();
    if (canceled) tcs.TrySetCanceled();
    else if (error) tcs.TrySetException(error);
    else tcs.TrySetResult(std::move(response));
}

void CurlTransfer::Release() {
    stopCallback_.reset();
    if (easy_) handler_->ReleaseEasy(std::exchange(easy_, nullptr));
    if (headers_) curl_slist_free_all(std::exchange(headers_, nullptr));
    if (connectTo_) curl_slist_free_all(std::exchange(connectTo_, nullptr));
    requestBody_.reset();
    sink_ = nullptr;
    response_.reset();
    content_.reset();
    CurlEngine::GiveBack(std::move(bodyBytes_));
    CurlEngine::GiveBack(std::move(rawHeaders_));
    bodyBytes_.clear();
    rawHeaders_.clear();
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
        case CURLE_WRITE_ERROR:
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
