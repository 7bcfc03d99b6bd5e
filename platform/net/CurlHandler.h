#pragma once

#include <curl/curl.h>

#include <array>
#include <cstdint>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "crypto/Gzip.h"
#include "net/HttpMessageHandler.h"
#include "net/ServerCertificateValidation.h"
#include "net/SocketsHttpHandler.h"
#include "task/Task.h"
#include "task/VirtualClock.h"

namespace platform::detail {

struct HandlerSettings {
    DecompressionMethods decompression = DecompressionMethods::None;
    bool useProxy = true;
    std::shared_ptr<const WebProxy> proxy;
    bool allowAutoRedirect = true;
    int maxRedirections = 50;
    ConnectCallback connect;
    std::shared_ptr<const RemoteCertificateValidationCallback> certificateCheck;
    bool webRequestChecks = false;  // the process-wide web-request check decides, read at each handshake
    std::string caFile;
};

// A curl share handle (connections, DNS, TLS sessions) and the idle easy handles bound to it; one per
// handler, so handlers with different checks or connect steps never reuse each other's connections.
struct CurlPool {
    CURLSH* share = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
    std::mutex idleMutex;
    std::vector<CURL*> idle;
};

class CurlTransfer;

// What SocketsHttpHandler and HttpClientHandler share: settings, the pool, request preparation.
class CurlHandler : public std::enable_shared_from_this<CurlHandler> {
public:
    explicit CurlHandler(bool webRequestChecks);
    ~CurlHandler();

    // Throws std::logic_error once the handler has sent a request.
    template <class F>
    void Change(F&& change) {
        std::lock_guard lock(mutex_);
        if (frozen_) throw std::logic_error(
            "This instance has already started one or more requests. Properties can only be modified before sending the first request.");
        change(settings_);
    }
    HandlerSettings Snapshot() const {
        std::lock_guard lock(mutex_);
        return settings_;
    }

    Task<std::shared_ptr<HttpResponseMessage>> Send(std::shared_ptr<HttpRequestMessage> request,
                                                    const HttpSendOptions& options, std::stop_token stop);

    // Read only after the first send.
    const HandlerSettings& Settings() const { return settings_; }
    const std::string& AcceptEncoding() const { return acceptEncoding_; }

    CURL* AcquireEasy();
    void ReleaseEasy(CURL* easy);

    // The connect step's choices, per "host:port": an address whose connection was left idle in the
    // pool is taken again without asking the step; a connect that failed forgets its address.
    std::optional<std::string> LeaseAddress(const std::string& key);
    void ReturnAddress(const std::string& key, const std::string& address);
    void ForgetAddress(const std::string& key, const std::string& address);

private:
    void Freeze();

    struct KnownAddress {
        std::string address;
        int idle = 0;  // connections to it left in the pool
    };
    std::mutex addressesMutex_;
    std::map<std::string, std::vector<KnownAddress>> addresses_;

    mutable std::mutex mutex_;
    std::atomic<bool> frozen_{false};
    HandlerSettings settings_;
    std::string acceptEncoding_;
    std::unique_ptr<CurlPool> pool_;
};

// One hop of a send (the request, or one redirect of it) on its way through the engine. Fields without
// a note belong to the thread that holds the transfer: the preparing thread until it is started, the
// I/O thread afterwards.
class CurlEngine;
struct Catcher;

class CurlTransfer : public std::enable_shared_from_this<CurlTransfer> {
public:
    enum class Phase { Waiting, Running, Done };
    using Response = std::shared_ptr<HttpResponseMessage>;

    struct Hop {
        HttpCompletionOption completion = HttpCompletionOption::ResponseContentRead;
        std::size_t maxBody = kDefaultMaxDecodedSize;
        bool mayRedirect = false;    // a redirect reply is followed rather than delivered
        bool crossedHost = false;    // an earlier redirect left the request's own host
    };

    CurlTransfer(std::shared_ptr<CurlHandler> handler, std::shared_ptr<HttpRequestMessage> request, Hop hop);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // Preparing thread.
    void Setup(const Uri& uri, const HttpRequestHeaders* defaults);
    // `memoKey`: the connect step chose (or a lease gave) the address, to be returned or forgotten.
    void Pin(const std::string& connectAddress, std::string memoKey = {});
    void Arm(std::stop_token stop);
    Task<Response> GetTask() const { return tcs_.GetTask(); }
    ConnectContext Connect() const;
    std::stop_token ConnectToken() const { return connectStop_.get_token(); }

    // Any thread.
    void RequestCancel();
    bool CancelRequested() const { return cancelRequested_.load(); }

    // I/O thread.
    CURL* Easy() const { return easy_; }
    Phase CurrentPhase() const { return phase_; }
    void SetPhase(Phase phase) { phase_ = phase; }
    bool HeadersDelivered() const { return headersDelivered_; }
    // The outcome, kept for Complete.
    void Finish(CURLcode result);
    // Stopped by the caller or the time-out.
    void FinishStopped();
    void FinishFailed(std::exception_ptr error);
    // Engine stopped: release everything, complete nothing.
    void Abandon();

    // After Finish*, on the pool: builds the response, releases the handle, completes the task.
    void Complete();
    // A driving caller's own transfer: its headers, held back from inside curl's callback.
    void DeliverHeaders();
    // Builds the response past its headers and hands it to the caller (whose reading of the body waits
    // for it). Off the I/O thread: what it allocates is freed by the caller's side.
    void PublishHeaders();
    // Completed, or its headers delivered: a caller waiting for it waits no more on the engine.
    // One driven to its end (its waiter reads the body) only once completed.
    bool SettledForWaiter() const { return completed_ || (!drivenToEnd_ && headersDelivered_ && !headersPending_); }

    // Once the task has completed: where the delivered redirect reply points, to be followed.
    const std::optional<Uri>& RedirectTarget() const { return redirectTarget_; }

private:
    friend class CurlEngine;
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    static CURLcode OnSslContext(CURL* easy, void* sslContext, void* self);
    static int OnConnected(void* self, char*, char*, int, int);

    void EndHeaders();
    void StartDecoding();
    void Receive(const char* data, size_t length);
    void Store(ByteSpan bytes);
    void BuildResponse();
    // Past its headers: the body, or its failure, into the published content.
    void EndBody();
    void Release();
    void SettleAddress(bool connectFailed);
    std::exception_ptr MapError(CURLcode result) const;

    std::shared_ptr<CurlHandler> handler_;
    std::shared_ptr<HttpRequestMessage> request_;
    std::shared_ptr<HttpContent> requestBody_;
    Hop hop_;
    TaskCompletionSource<Response> tcs_;

    CURL* easy_ = nullptr;
    curl_slist* headers_ = nullptr;
    curl_slist* connectTo_ = nullptr;
    char error_[CURL_ERROR_SIZE] = {};
    Uri uri_;
    std::string urlHost_;
    std::string host_;
    int port_ = 0;
    bool head_ = false;
    std::string memoKey_;
    std::string pinned_;

    std::stop_source connectStop_{std::nostopstate};
    struct CancelFn {
        std::weak_ptr<CurlTransfer> transfer;
        void operator()() const {
            if (auto t = transfer.lock()) t->RequestCancel();
        }
    };
    std::optional<std::stop_callback<CancelFn>> stopCallback_;
    std::atomic<bool> cancelRequested_{false};

    // Filled on the I/O thread: the reply's header block as received and its body. The response
    // objects are built from them on the pool.
    Phase phase_ = Phase::Waiting;
    std::string rawHeaders_;
    std::string bodyBytes_;
    HttpRequestMessage::BodySink sink_;  // a success body goes there instead, bytes counted in sunk_
    std::size_t sunk_ = 0;
    int status_ = 0;
    bool inBlock_ = false;
    std::string location_;
    bool headersComplete_ = false;
    bool headersDelivered_ = false;
    bool connected_ = false;
    bool headersPending_ = false;  // reached, to be delivered by the driving caller
    bool completed_ = false;
    bool drivenToEnd_ = false;  // the driving thread's
    // Who runs the completion: open (null), the caller waiting for it, or decided (driven by its
    // waiter, or the pool): CurlEngine's Decided().
    std::atomic<Catcher*> handoff_{nullptr};
    // Content codings undone here, in the order they are undone; `decoded_`: the reply's encoding
    // headers describe bytes nobody will see.
    std::vector<std::unique_ptr<Inflater>> decoders_;
    bool decoded_ = false;
    std::exception_ptr bodyError_;
    std::optional<Uri> redirectTarget_;
    enum class Outcome { None, Finished, Canceled, Failed } outcome_ = Outcome::None;
    CURLcode result_ = CURLE_OK;
    std::exception_ptr failure_;
    std::exception_ptr endError_;           // the body's failure, past the headers
    std::atomic<std::uint8_t> split_{0};    // who of publishing and the body's end came first

    Response response_;
    std::shared_ptr<HttpContent> content_;
    std::shared_ptr<TaskCompletionSource<void>> contentLoaded_;  // ResponseHeadersRead only
};

}  // namespace platform::detail
