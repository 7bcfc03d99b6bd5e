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
    }
    curl_multi_wakeup(multi_);
    if (thread_.joinable()) thread_.join();
}

void CurlEngine::Post(Command command) {
    {
        std::lock_guard lock(mutex_);
        if (!stopped_) {
            commands_.push_back(std::move(command));
            // One wakeup per batch, and none while the loop is busy: it takes every queued command at
            // once before it waits again. Under the lock, so it cannot race with the multi handle's cleanup.
            if (commands_.size() == 1 && polling_.load(std::memory_order_relaxed)) curl_multi_wakeup(multi_);
            return;
        }
    }
    if (command.kind == Command::Kind::Run) command.work();
    else if (command.transfer) command.transfer->Abandon();
}

void CurlEngine::Start(std::shared_ptr<CurlTransfer> transfer) { Post({Command::Kind::Start, std::move(transfer), nullptr, {}}); }
void CurlEngine::Cancel(std::shared_ptr<CurlTransfer> transfer) { Post({Command::Kind::Cancel, std::move(transfer), nullptr, {}}); }
void CurlEngine::Fail(std::shared_ptr<CurlTransfer> transfer, std::exception_ptr error) {
    Post({Command::Kind::Fail, std::move(transfer), std::move(error), {}});
}
void CurlEngine::Run(std::function<void()> work) { Post({Command::Kind::Run, nullptr, nullptr, std::move(work)}); }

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

namespace {

// A few per pool job: what runs there may take its time.
template <class T, class F>
void PostInChunks(std::vector<T> items, F run) {
    constexpr size_t kPerJob = 8;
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
    // run on the pool, in parallel: this thread only moves bytes.
    PostInChunks(std::move(finished_), [](std::shared_ptr<CurlTransfer>& t) { t->Complete(); });
    finished_.clear();
    if (!deferral.Empty()) PostInChunks(deferral.Take(), [](std::function<void()>& fn) { fn(); });
}

void CurlEngine::Loop() {
    // Callers' continuations never run on this thread.
    ContinuationDeferral deferral;
    std::vector<Command> batch;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            batch.swap(commands_);
            if (stopping_) break;
        }
        for (auto& command : batch) Execute(command);
        batch.clear();
        int running = 0;
        curl_multi_perform(multi_, &running);
        Collect();
        Flush(deferral);
        // Posts from here on wake the poll; those made while this pass ran are found now.
        polling_.store(true, std::memory_order_relaxed);
        bool pending;
        {
            std::lock_guard lock(mutex_);
            pending = !commands_.empty() || stopping_;
        }
        if (!pending) curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        polling_.store(false, std::memory_order_relaxed);
    }
    // Exit: nothing completes any more; the handles go back to their handlers.
    for (auto& [easy, transfer] : running_) {
        curl_multi_remove_handle(multi_, easy);
        transfer->Abandon();
    }
    running_.clear();
    for (auto& t : finished_) t->Abandon();
    finished_.clear();
    std::vector<Command> rest;
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        rest.swap(commands_);
        curl_multi_cleanup(multi_);
        multi_ = nullptr;
    }
    batch.insert(batch.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
    for (auto& command : batch) {
        if (command.kind == Command::Kind::Run) command.work();
        else if (command.transfer) command.transfer->Abandon();
    }
}

}  // namespace platform::detail
