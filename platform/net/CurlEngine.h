#pragma once

#include <curl/curl.h>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "task/Task.h"

namespace platform::detail {

class CurlTransfer;

// The process's one HTTP engine: one curl multi handle driven by one I/O thread. Transfers are
// prepared on the caller's thread and handed over here; everything touching the multi handle runs
// on the I/O thread. Finished transfers are completed on the pool, so neither callers' continuations
// nor the library's own run on the I/O thread. Never destroyed; stopped at exit before the TLS
// library is torn down.
class CurlEngine {
public:
    static CurlEngine& Instance();

    // Adds a prepared transfer to the multi handle.
    void Start(std::shared_ptr<CurlTransfer> transfer);
    // Ends a transfer that is not yet past its response headers (stop token or time-out).
    void Cancel(std::shared_ptr<CurlTransfer> transfer);
    // Ends a transfer that never reached the multi handle.
    void Fail(std::shared_ptr<CurlTransfer> transfer, std::exception_ptr error);
    // Runs `work` on the I/O thread (inline once the engine has stopped).
    void Run(std::function<void()> work);

    bool OnIoThread() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    CurlEngine();
    void Stop();
    void Loop();

    struct Command {
        enum class Kind { Start, Cancel, Fail, Run } kind;
        std::shared_ptr<CurlTransfer> transfer;
        std::exception_ptr error;
        std::function<void()> work;
    };
    void Post(Command command);
    void Execute(Command& command);
    void Collect();
    void Retire(std::shared_ptr<CurlTransfer> transfer) { finished_.push_back(std::move(transfer)); }
    void Flush(ContinuationDeferral& deferral);

    CURLM* multi_ = nullptr;
    std::mutex mutex_;
    std::vector<Command> commands_;
    bool stopping_ = false;
    // Set while the loop waits (or is about to) in curl_multi_poll; read under mutex_ by Post.
    std::atomic<bool> polling_{false};
    bool stopped_ = false;
    std::unordered_map<CURL*, std::shared_ptr<CurlTransfer>> running_;
    std::vector<std::shared_ptr<CurlTransfer>> finished_;  // completed after each pass
    std::thread thread_;
};

}  // namespace platform::detail
