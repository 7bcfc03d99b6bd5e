#include "net/CurlEngine.h"

#include <pthread.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "net/CurlHandler.h"
#include "task/ThreadPool.h"
#include "task/VirtualClock.h"

namespace platform::detail {

CurlEngine& CurlEngine::Instance() {
    static CurlEngine* engine = [] {
        // Both outlive the engine: completions go to the pool, time-outs to the clock.
        ThreadPool::Shared();
        VirtualClock::Instance();
        auto* e = new CurlEngine();
        // Registered after the TLS library's own exit handler, so it runs first.
        std::atexit([] { Instance().Stop(); });
        return e;
    }();
    return *engine;
}

CurlEngine::CurlEngine() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
    // Idle connections kept across bursts; the default scales with the transfers in flight.
    curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, 256L);
    thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "net-io");  // for profilers and debuggers
        Loop();
    });
}

void CurlEngine::Stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
        wake_.notify_one();
        // Under the lock: the I/O thread cleans the multi handle up under it once it has stopped.
        if (!stopped_) curl_multi_wakeup(multi_);
    }
    if (thread_.joinable()) thread_.join();
}

void CurlEngine::Post(Command command) {
    {
        std::lock_guard lock(mutex_);
        if (!stopped_) {
            const bool lazy = command.waiter && timedIdle_;
            commands_.push_back(std::move(command));
            // One wakeup per batch, and none while the driver is busy: it takes every queued command at
            // once before it waits again. Under the lock, so it cannot race with the multi handle's cleanup.
            if (commands_.size() == 1 && polling_.load(std::memory_order_relaxed)) curl_multi_wakeup(multi_);
            if (lazy) return;
            const bool woken = eager_;
            eager_ = true;
            if (idle_ && !callerDriving_ && !woken) wake_.notify_one();
            return;
        }
    }
    if (command.kind == Command::Kind::Run) command.work();
    else if (command.transfer) command.transfer->Abandon();
}

namespace {

// Sends from a thread that waits for them are driven by that thread: they need not wake the I/O
// thread, which looks for them itself every kLazyStart while callers drive (kWaiterWindow after the
// last). A thread whose send it had to start that way is no longer taken for a waiter.
constexpr auto kLazyStart = std::chrono::milliseconds(1);
constexpr auto kWaiterWindow = std::chrono::milliseconds(100);

const std::shared_ptr<std::atomic<bool>>& ThreadWaits() {
    static thread_local const auto waits = std::make_shared<std::atomic<bool>>(false);
    return waits;
}

std::int64_t Now() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

}  // namespace

void CurlEngine::Start(std::shared_ptr<CurlTransfer> transfer) {
    Command command{Command::Kind::Start, std::move(transfer), nullptr, {}, nullptr};
    if (ThreadWaits()->load(std::memory_order_relaxed)) command.waiter = ThreadWaits();
    Post(std::move(command));
}
void CurlEngine::Cancel(std::shared_ptr<CurlTransfer> transfer) { Post({Command::Kind::Cancel, std::move(transfer), nullptr, {}, nullptr}); }
void CurlEngine::Fail(std::shared_ptr<CurlTransfer> transfer, std::exception_ptr error) {
    Post({Command::Kind::Fail, std::move(transfer), std::move(error), {}, nullptr});
}
void CurlEngine::Run(std::function<void()> work) { Post({Command::Kind::Run, nullptr, nullptr, std::move(work), nullptr}); }

void CurlEngine::Execute(Command& command) {
    auto& t = command.transfer;
    switch (command.kind) {
        case Command::Kind::Run:
            command.work();
            return;
        case Command::Kind::Start:
            if (t->CurrentPhase() != CurlTransfer::Phase::Waiting) return;
            if (t->CancelRequested()) {
                t->FinishStopped();
                return Retire(std::move(t));
            }
            if (curl_multi_add_handle(multi_, t->Easy()) != CURLM_OK) {
                t->FinishFailed(std::make_exception_ptr(std::runtime_error("The request could not be started.")));
                return Retire(std::move(t));
            }
            t->SetPhase(CurlTransfer::Phase::Running);
            // Its thread did not come to drive it.
            if (command.waiter && std::this_thread::get_id() == thread_.get_id()) command.waiter->store(false);
            running_.emplace(t->Easy(), t);
            return;
        case Command::Kind::Cancel:
            if (t->CurrentPhase() == CurlTransfer::Phase::Running && !t->HeadersDelivered()) {
                t->FinishStopped();
                curl_multi_remove_handle(multi_, t->Easy());
                running_.erase(t->Easy());
                Retire(std::move(t));
            }
            // A waiting transfer is ended by its own Start or Fail, which see the request.
            return;
        case Command::Kind::Fail:
            if (t->CurrentPhase() == CurlTransfer::Phase::Waiting) {
                t->FinishFailed(command.error);
                Retire(std::move(t));
            }
            return;
    }
}

void CurlEngine::Collect() {
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        CURL* easy = msg->easy_handle;
        const CURLcode result = msg->data.result;
        auto it = running_.find(easy);
        if (it == running_.end()) {
            curl_multi_remove_handle(multi_, easy);
            continue;
        }
        auto transfer = std::move(it->second);
        running_.erase(it);
        // Before the handle leaves: the outcome reads what became of its connection.
        transfer->Finish(result);
        curl_multi_remove_handle(multi_, easy);
        Retire(std::move(transfer));
    }
}

// A caller waiting for its transfer's completion.
struct Catcher {
    std::mutex mutex;
    std::condition_variable ready;
    std::function<void()> job;
};

Catcher* CurlEngine::Decided() {
    static Catcher* const mark = new Catcher();  // only its address is used
    return mark;
}

void CurlEngine::Deliver(Delivery& d) {
    if (d.headers) d.transfer->PublishHeaders(std::move(d.headers));
    else d.transfer->Complete();
}

bool CurlEngine::HandOver(Delivery& d) {
    // Decided from here on: later deliveries (the body after the headers) go to the pool.
    auto* catcher = d.transfer->handoff_.exchange(Decided());
    if (!catcher || catcher == Decided()) return false;
    std::lock_guard lock(catcher->mutex);
    catcher->job = [d = std::move(d)]() mutable { Deliver(d); };
    catcher->ready.notify_one();
    return true;
}

namespace {

// A few per pool job: what runs there may take its time.
template <class T, class F>
void PostInChunks(std::vector<T> items, F run) {
    constexpr size_t kPerJob = 8;
    if (items.size() <= kPerJob)
        return ThreadPool::Shared().Post([job = std::move(items), run]() mutable {
            for (auto& item : job) run(item);
        });
    for (size_t at = 0; at < items.size(); at += kPerJob) {
        const auto end = std::min(items.size(), at + kPerJob);
        std::vector<T> job(std::make_move_iterator(items.begin() + static_cast<long>(at)),
                           std::make_move_iterator(items.begin() + static_cast<long>(end)));
        ThreadPool::Shared().Post([job = std::move(job), run]() mutable {
            for (auto& item : job) run(item);
        });
    }
}

}  // namespace

void CurlEngine::Flush(ContinuationDeferral& deferral) {
    // Completions (response building, the library's plumbing, JSON reading behind it, waking waiters)
    // run on the pool, in parallel: the driver only moves bytes. A driving caller's own transfer is
    // completed here, on its own thread; its callers' continuations still go to the pool.
    std::shared_ptr<CurlTransfer> own;
    if (driven_) {
        const auto it = std::find_if(finished_.begin(), finished_.end(), [&](const auto& t) { return t.get() == driven_; });
        if (it != finished_.end()) {
            own = std::move(*it);
            finished_.erase(it);
        }
    }
    std::vector<Delivery> toPool;
    // Headers of replies whose bodies are still coming; the others go out with their bodies.
    for (auto& t : headersHeld_) {
        if (t->CurrentPhase() == CurlTransfer::Phase::Done || !t->headersPending_) continue;
        t->headersPending_ = false;
        // The response is taken here: the completion, on another thread, may release it any time.
        Delivery d{t, t->response_};
        if (!HandOver(d)) toPool.push_back(std::move(d));
    }
    headersHeld_.clear();
    for (auto& t : finished_) {
        Delivery d{std::move(t), nullptr};
        if (!HandOver(d)) toPool.push_back(std::move(d));
    }
    finished_.clear();
    if (!toPool.empty()) PostInChunks(std::move(toPool), Deliver);
    if (own) own->Complete();
    else if (driven_ && driven_->headersPending_) driven_->DeliverHeaders();
    if (!deferral.Empty()) PostInChunks(deferral.Take(), [](std::function<void()>& fn) { fn(); });
}

bool CurlEngine::Pass(ContinuationDeferral& deferral, bool pollWhenIdle) {
    std::vector<Command> batch;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
        batch.swap(commands_);
        eager_ = false;
    }
    for (auto& command : batch) Execute(command);
    batch.clear();
    int running = 0;
    curl_multi_perform(multi_, &running);
    Collect();
    Flush(deferral);
    // A driving caller's transfer may be settled now: it goes back to its caller at once.
    if (driven_ && driven_->SettledForWaiter()) return true;
    if (running_.empty() && !pollWhenIdle) return true;
    // Posts from here on wake the poll; those made while this pass ran are found now.
    polling_.store(true, std::memory_order_relaxed);
    bool pending;
    {
        std::lock_guard lock(mutex_);
        pending = !commands_.empty() || stopping_;
    }
    if (!pending) curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    polling_.store(false, std::memory_order_relaxed);
    return true;
}


std::unique_ptr<Inflater> CurlEngine::TakeDecoder(Inflater::Format format) {
    const auto it = std::find_if(spareDecoders_.begin(), spareDecoders_.end(), [&](const auto& d) { return d->Kind() == format; });
    if (it == spareDecoders_.end()) return std::make_unique<Inflater>(format);
    auto decoder = std::move(*it);
    spareDecoders_.erase(it);
    return decoder;
}

void CurlEngine::KeepDecoders(std::vector<std::unique_ptr<Inflater>>& decoders) {
    // Enough for the compressed replies that end in one pass of a burst; each holds zlib's state and
    // window (about 40 KiB).
    constexpr size_t kSpare = 8;
    for (auto& decoder : decoders) {
        if (spareDecoders_.size() == kSpare) break;
        try {
            decoder->Reset();
            spareDecoders_.push_back(std::move(decoder));
        } catch (const GzipError&) {
        }
    }
    // Freed here, where they were made.
    decoders.clear();
}

bool CurlEngine::Catch(CurlTransfer& transfer) {
    Catcher catcher;
    Catcher* open = nullptr;
    if (!transfer.handoff_.compare_exchange_strong(open, &catcher)) return false;
    std::function<void()> job;
    {
        std::unique_lock lock(catcher.mutex);
        catcher.ready.wait(lock, [&] { return catcher.job != nullptr; });
        job = std::move(catcher.job);
    }
    // Callers' continuations still go to the pool; the library's plumbing, and this waiter, run here.
    ContinuationDeferral deferral;
    job();
    if (!deferral.Empty()) PostInChunks(deferral.Take(), [](std::function<void()>& fn) { fn(); });
    return true;
}

bool CurlEngine::Drive(const std::shared_ptr<CurlTransfer>& transfer, bool inlineChain) {
    if (driving_ || !transfer) return false;
    ThreadWaits()->store(true, std::memory_order_relaxed);
    lastDrive_.store(Now(), std::memory_order_relaxed);
    std::unique_lock role(role_, std::try_to_lock);
    if (!role) return inlineChain && Catch(*transfer);
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
        callerDriving_ = true;
    }
    driving_ = true;
    // Already finished (its completion is on its way), past its headers or caught by another waiter:
    // nothing to drive.
    Catcher* open = nullptr;
    const bool ran = transfer->CurrentPhase() != CurlTransfer::Phase::Done && !transfer->HeadersDelivered() &&
                     transfer->handoff_.compare_exchange_strong(open, Decided());
    if (ran) {
        ContinuationDeferral deferral;
        driven_ = transfer.get();
        while (!transfer->SettledForWaiter())
            if (!Pass(deferral, true)) break;
        driven_ = nullptr;
    }
    const bool left = !running_.empty();
    driving_ = false;
    role.unlock();
    std::lock_guard lock(mutex_);
    callerDriving_ = false;
    if (left || !commands_.empty() || stopping_) {
        handBack_ = true;
        wake_.notify_one();
    }
    return ran;
}

void CurlEngine::Loop() {
    // Callers' continuations never run on this thread.
    ContinuationDeferral deferral;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            idle_ = true;
            auto woken = [&] { return stopping_ || handBack_ || (eager_ && !callerDriving_); };
            timedIdle_ = std::chrono::steady_clock::duration(Now() - lastDrive_.load(std::memory_order_relaxed)) < kWaiterWindow;
            if (timedIdle_) wake_.wait_for(lock, kLazyStart, woken);
            else wake_.wait(lock, woken);
            timedIdle_ = false;
            idle_ = false;
            if (stopping_) break;
            const bool work = handBack_ || (!commands_.empty() && !callerDriving_);
            handBack_ = false;
            if (!work) continue;
        }
        // A waiting caller took the role first: it hands back whatever it leaves.
        std::unique_lock role(role_, std::try_to_lock);
        if (!role) continue;
        driving_ = true;
        bool go;
        do go = Pass(deferral, false);
        while (go && !running_.empty());
        driving_ = false;
        if (!go) break;
    }
    // Exit: nothing completes any more; the handles go back to their handlers.
    std::lock_guard role(role_);
    driving_ = true;
    for (auto& [easy, transfer] : running_) {
        curl_multi_remove_handle(multi_, easy);
        transfer->Abandon();
    }
    running_.clear();
    for (auto& t : finished_) t->Abandon();
    finished_.clear();
    headersHeld_.clear();
    std::vector<Command> rest;
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        rest.swap(commands_);
        curl_multi_cleanup(multi_);
        multi_ = nullptr;
    }
    for (auto& command : rest) {
        if (command.kind == Command::Kind::Run) command.work();
        else if (command.transfer) command.transfer->Abandon();
    }
    driving_ = false;
}

}  // namespace platform::detail
