#include "net/CurlEngine.h"

#include <pthread.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "net/CurlHandler.h"
#include "task/ThreadPool.h"
#include "task/Unhandled.h"
#include "task/VirtualClock.h"

namespace platform::detail {

namespace {

// Buffers and delivery batches kept for reuse; a buffer grown past kKeptBufferSize is freed instead.
constexpr size_t kKeptBuffers = 512;
constexpr size_t kKeptBufferSize = 64 * 1024;
constexpr size_t kKeptBatches = 64;
// A few deliveries per pool job: what runs there may take its time.
constexpr size_t kPerJob = 8;

}  // namespace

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
    for (auto* list : {&spareBuffers_, &returnedBuffers_}) list->reserve(kKeptBuffers);
    for (auto* list : {&spareBatches_, &returnedBatches_}) list->reserve(kKeptBatches);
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
// last, so that an idle process soon stops waking it). A thread whose send it had to start that way is
// no longer taken for a waiter.
constexpr auto kLazyStart = std::chrono::milliseconds(1);
constexpr auto kWaiterWindow = std::chrono::milliseconds(5);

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
    bool handed = false;
    bool headers = false;
    std::shared_ptr<CurlTransfer> transfer;
};

Catcher* CurlEngine::Decided() {
    static Catcher* const mark = new Catcher();  // only its address is used
    return mark;
}

void CurlEngine::Deliver(Delivery& d) {
    if (d.headers) d.transfer->PublishHeaders();
    else d.transfer->Complete();
}

bool CurlEngine::HandOver(Delivery& d) {
    // Decided from here on: later deliveries (the body after the headers) go to the pool.
    auto* catcher = d.transfer->handoff_.exchange(Decided());
    if (!catcher || catcher == Decided()) return false;
    std::lock_guard lock(catcher->mutex);
    catcher->transfer = std::move(d.transfer);
    catcher->headers = d.headers;
    catcher->handed = true;
    catcher->ready.notify_one();
    return true;
}

namespace {

template <class T, class F>
void PostInChunks(std::vector<T> items, F run) {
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

void CurlEngine::PostDeliveries() {
    for (size_t at = 0; at < toPool_.size(); at += kPerJob) {
        if (spareBatches_.empty()) {
            std::lock_guard lock(returnedMutex_);
            spareBatches_.swap(returnedBatches_);
        }
        Batch* batch = nullptr;
        if (spareBatches_.empty()) {
            batch = new Batch();
            batch->items.reserve(kPerJob);
        } else {
            batch = spareBatches_.back();
            spareBatches_.pop_back();
        }
        const auto end = std::min(toPool_.size(), at + kPerJob);
        for (size_t i = at; i < end; ++i) batch->items.push_back(std::move(toPool_[i]));
        // A job that only holds the batch is stored inside the std::function: nothing is allocated.
        ThreadPool::Shared().Post([batch] {
            for (auto& d : batch->items) Deliver(d);
            batch->items.clear();
            GiveBack(batch);
        });
    }
    toPool_.clear();
}

void CurlEngine::GiveBack(Batch* batch) {
    auto& engine = Instance();
    {
        std::lock_guard lock(engine.returnedMutex_);
        if (engine.returnedBatches_.size() < engine.returnedBatches_.capacity()) return engine.returnedBatches_.push_back(batch);
    }
    delete batch;  // more than were ever in flight at once: rare
}

std::string CurlEngine::TakeBuffer() {
    if (spareBuffers_.empty()) {
        std::lock_guard lock(returnedMutex_);
        spareBuffers_.swap(returnedBuffers_);
    }
    if (spareBuffers_.empty()) return {};
    std::string buffer = std::move(spareBuffers_.back());
    spareBuffers_.pop_back();
    buffer.clear();
    return buffer;
}

void CurlEngine::GiveBack(std::string&& buffer) {
    if (buffer.capacity() <= std::string().capacity()) return;  // held nothing on the heap
    // A large body is not kept waiting for the next reply: freed here, which is rare enough not to
    // matter to the driving thread's allocator.
    if (buffer.capacity() > kKeptBufferSize) return;
    auto& engine = Instance();
    std::lock_guard lock(engine.returnedMutex_);
    if (engine.returnedBuffers_.size() < engine.returnedBuffers_.capacity()) engine.returnedBuffers_.push_back(std::move(buffer));
}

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
    // Headers of replies whose bodies are still coming; the others go out with their bodies.
    for (auto& t : headersHeld_) {
        if (t->CurrentPhase() == CurlTransfer::Phase::Done || !t->headersPending_) continue;
        t->headersPending_ = false;
        Delivery d{t, true};
        if (!HandOver(d)) toPool_.push_back(std::move(d));
    }
    headersHeld_.clear();
    for (auto& t : finished_) {
        Delivery d{std::move(t), false};
        if (!HandOver(d)) toPool_.push_back(std::move(d));
    }
    finished_.clear();
    if (!toPool_.empty()) PostDeliveries();
    if (own) own->Complete();
    else if (driven_ && driven_->headersPending_) driven_->DeliverHeaders();
    // A driving caller's are its own operation's: it runs them once it has let go of the engine.
    if (!driven_ && !deferral.Empty()) PostInChunks(deferral.Take(), [](std::function<void()>& fn) { fn(); });
}

bool CurlEngine::Pass(ContinuationDeferral& deferral, bool pollWhenIdle) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
        // Both keep their room: posting a command allocates nothing once they have grown.
        batch_.swap(commands_);
        eager_ = false;
    }
    for (auto& command : batch_) Execute(command);
    batch_.clear();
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

namespace {

// A waiter's own continuations, run on its thread as the pool would run them.
void RunHere(std::vector<std::function<void()>>& continuations) {
    for (auto& fn : continuations) {
        try {
            fn();
        } catch (...) {
            ReportUnhandled("HTTP engine: a continuation threw", std::current_exception());
        }
    }
    continuations.clear();
}

}  // namespace

bool CurlEngine::Catch(CurlTransfer& transfer) {
    Catcher catcher;
    Catcher* open = nullptr;
    if (!transfer.handoff_.compare_exchange_strong(open, &catcher)) return false;
    Delivery d;
    {
        std::unique_lock lock(catcher.mutex);
        catcher.ready.wait(lock, [&] { return catcher.handed; });
        d = {std::move(catcher.transfer), catcher.headers};
    }
    // The delivery, and then the operation's continuations: this caller waits for them, so it is the
    // thread that completed its wait. No other caller's continuation comes here.
    std::vector<std::function<void()>> own;
    {
        ContinuationDeferral deferral;
        Deliver(d);
        own = deferral.Take();
    }
    RunHere(own);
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
    // Already finished (its completion is on its way) or caught by another waiter: nothing to drive. Past
    // its headers, a waiter for the body drives it to its end.
    const bool toEnd = transfer->HeadersDelivered();
    Catcher* open = nullptr;
    const bool ran = transfer->CurrentPhase() != CurlTransfer::Phase::Done &&
                     (toEnd ? !transfer->completed_ : transfer->handoff_.compare_exchange_strong(open, Decided()));
    // What completing its own transfer set going: its operation's continuations, run here once the
    // engine is let go (they may send and wait themselves).
    std::vector<std::function<void()>> own;
    if (ran) {
        ContinuationDeferral deferral;
        driven_ = transfer.get();
        transfer->drivenToEnd_ = toEnd;
        while (!transfer->SettledForWaiter())
            if (!Pass(deferral, true)) break;
        transfer->drivenToEnd_ = false;
        driven_ = nullptr;
        own = deferral.Take();
    }
    const bool left = !running_.empty();
    driving_ = false;
    role.unlock();
    {
        std::lock_guard lock(mutex_);
        callerDriving_ = false;
        if (left || !commands_.empty() || stopping_) {
            handBack_ = true;
            wake_.notify_one();
        }
    }
    RunHere(own);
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
