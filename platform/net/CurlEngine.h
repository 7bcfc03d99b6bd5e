#pragma once

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "crypto/Gzip.h"
#include "task/Task.h"

namespace platform {
class HttpResponseMessage;
}

namespace platform::detail {

class CurlTransfer;
struct Catcher;

// The process's one HTTP engine: one curl multi handle and one connection pool. Transfers are
// prepared on the caller's thread and handed over here. The multi handle is driven by whoever holds
// the driver's role: the I/O thread while it has work, or a caller waiting for a transfer while the
// I/O thread is idle (a lone send then costs no thread hop). Finished transfers are completed on the
// pool, so neither callers' continuations nor the library's own run on the I/O thread; a waiting
// driver completes its own transfer itself, and a caller waiting for a transfer that another thread
// drives is handed its completion directly (one hop, not two by way of the pool). Either way callers'
// continuations that are not marked inline still go to the pool.
// Never destroyed; stopped at exit before the TLS library is torn down.
class CurlEngine {
public:
    static CurlEngine& Instance();

    // Adds a prepared transfer to the multi handle.
    void Start(std::shared_ptr<CurlTransfer> transfer);
    // Ends a transfer that is not yet past its response headers (stop token or time-out).
    void Cancel(std::shared_ptr<CurlTransfer> transfer);
    // Ends a transfer that never reached the multi handle.
    void Fail(std::shared_ptr<CurlTransfer> transfer, std::exception_ptr error);
    // Runs `work` on the driving thread (inline once the engine has stopped).
    void Run(std::function<void()> work);
    // Drives the engine on this thread until `transfer` has completed (or delivered its headers), when
    // no other thread drives it. Otherwise, with `inlineChain`, waits for the driver to hand over the
    // transfer's completion and runs it here: one hop, not two by way of the pool. False when it did
    // neither.
    bool Drive(const std::shared_ptr<CurlTransfer>& transfer, bool inlineChain);

    // True on the thread that drives the engine now.
    bool OnIoThread() const { return driving_; }

    // Decoders for replies, kept from finished ones: a reply then costs no decoder set-up. The
    // driving thread's only.
    std::unique_ptr<Inflater> TakeDecoder(Inflater::Format format);
    void KeepDecoders(std::vector<std::unique_ptr<Inflater>>& decoders);

    // Buffers the driving thread fills (a reply's header block, its body), taken empty. Whoever is done
    // with one gives it back rather than freeing it, so it is freed (or used again) where it was made
    // and no other thread ever takes the driving thread's allocator lock.
    std::string TakeBuffer();
    static void GiveBack(std::string&& buffer);

private:
    CurlEngine();
    void Stop();
    void Loop();
    // One round: commands, transfers, completions; then a wait in poll while transfers run and
    // `mayPoll`. False once the engine stops.
    bool Pass(ContinuationDeferral& deferral, bool mayPoll);
    bool Catch(CurlTransfer& transfer);
    // A finished transfer's completion, or (with `headers`) the delivery of one past its headers.
    struct Delivery {
        std::shared_ptr<CurlTransfer> transfer;
        bool headers = false;
    };
    static void Deliver(Delivery& d);
    // Gives `d` to the caller waiting for its transfer, if one is (taking it); false otherwise.
    static bool HandOver(Delivery& d);
    static Catcher* Decided();
    // Deliveries for one pool job. Made and refilled by the driving thread, given back by the pool.
    struct Batch {
        std::vector<Delivery> items;
    };
    void PostDeliveries();
    static void GiveBack(Batch* batch);

    struct Command {
        enum class Kind { Start, Cancel, Fail, Run } kind;
        std::shared_ptr<CurlTransfer> transfer;
        std::exception_ptr error;
        std::function<void()> work;
        // A send from a thread that waits for its replies: it will most likely drive it itself.
        std::shared_ptr<std::atomic<bool>> waiter;
    };
    void Post(Command command);
    void Execute(Command& command);
    std::vector<Command> batch_;  // the commands of the pass under way; swapped with commands_
    void Collect();
    void Retire(std::shared_ptr<CurlTransfer> transfer) { finished_.push_back(std::move(transfer)); }
    void HoldHeaders(std::shared_ptr<CurlTransfer> transfer) { headersHeld_.push_back(std::move(transfer)); }
    void Flush(ContinuationDeferral& deferral);

    CURLM* multi_ = nullptr;
    // Held by the thread that drives the multi handle; everything below mutex_'s fields is its own.
    std::mutex role_;
    static inline thread_local bool driving_ = false;

    std::mutex mutex_;
    std::condition_variable wake_;  // the idle I/O thread
    std::vector<Command> commands_;
    bool stopping_ = false;
    bool idle_ = false;           // the I/O thread waits on wake_ without the role
    bool timedIdle_ = false;      // ... and comes back on its own soon: waiters' sends need not wake it
    bool eager_ = false;          // commands wait that want it (all but waiters' sends)
    bool callerDriving_ = false;  // a waiting caller holds the role
    bool handBack_ = false;       // that caller left work behind
    // Set while the driver waits (or is about to) in curl_multi_poll; read under mutex_ by Post.
    std::atomic<bool> polling_{false};
    bool stopped_ = false;

    // When a caller last came to drive; the I/O thread keeps an eye on waiters' sends for a while after.
    std::atomic<std::int64_t> lastDrive_{0};
    CurlTransfer* driven_ = nullptr;  // the driving caller's own transfer, completed on its thread

    friend class CurlTransfer;
    bool IsDriven(const CurlTransfer* transfer) const { return driven_ == transfer; }
    std::unordered_map<CURL*, std::shared_ptr<CurlTransfer>> running_;
    std::vector<std::shared_ptr<CurlTransfer>> finished_;     // completed after each pass
    std::vector<std::shared_ptr<CurlTransfer>> headersHeld_;  // past their headers in this pass
    std::vector<std::unique_ptr<Inflater>> spareDecoders_;
    std::vector<Delivery> toPool_;
    // The driving thread's spares, refilled from what other threads gave back.
    std::vector<std::string> spareBuffers_;
    std::vector<Batch*> spareBatches_;
    std::mutex returnedMutex_;
    std::vector<std::string> returnedBuffers_;  // room kept, so giving back allocates nothing
    std::vector<Batch*> returnedBatches_;
    std::thread thread_;
};

}  // namespace platform::detail
