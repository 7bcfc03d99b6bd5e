#include "task/ThreadPool.h"

#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "task/Unhandled.h"

namespace platform {

namespace {
thread_local const ThreadPool* currentPool = nullptr;
}

unsigned ThreadPool::DefaultSize() { return std::max(2u, std::thread::hardware_concurrency()); }

ThreadPool::ThreadPool(unsigned threads) : ring_(256) {
    workers_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { WorkerLoop(); });
}

ThreadPool::~ThreadPool() {
    if (IsWorkerThread()) {
        // The worker would go on running inside freed memory.
        std::fprintf(stderr, "ThreadPool: destroyed from one of its own workers\n");
        std::abort();
    }
    Shutdown();
}

void ThreadPool::Post(std::function<void()> work) {
    bool wake;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) throw std::runtime_error("The thread pool is shut down and takes no more work.");
        if (count_ == ring_.size()) {
            std::vector<std::function<void()>> grown(ring_.size() * 2);
            for (size_t i = 0; i < count_; ++i) grown[i] = std::move(ring_[(head_ + i) % ring_.size()]);
            ring_.swap(grown);
            head_ = 0;
        }
        ring_[(head_ + count_) % ring_.size()] = std::move(work);
        ++count_;
        queued_.store(count_, std::memory_order_relaxed);
        // A worker that is looking takes it without a wake-up; one that stops looking checks the queue
        // under the lock before it sleeps.
        wake = sleeping_ > 0 && count_ > static_cast<size_t>(looking_.load(std::memory_order_relaxed));
    }
    if (wake) wake_.notify_one();
}

void ThreadPool::Shutdown() {
    if (IsWorkerThread()) throw std::logic_error("A thread pool cannot be shut down from one of its own workers.");
    {
        std::lock_guard lock(mutex_);
        if (stopping_ && workers_.empty()) return;
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& w : workers_)
        if (w.joinable()) w.join();
    workers_.clear();
}

bool ThreadPool::IsWorkerThread() const { return currentPool == this; }

void ThreadPool::WorkerLoop() {
    currentPool = this;
    pthread_setname_np(pthread_self(), "pool");  // for profilers and the idle count
    for (bool ran = false;; ran = true) {
        // Work comes in runs (a reply, then its continuation): after a job a worker looks for the next
        // one for a moment before it sleeps, so a run costs no wake-up per job.
        if (ran) {
            looking_.fetch_add(1, std::memory_order_relaxed);
            const auto until = std::chrono::steady_clock::now() + kLookAfterWork;
            while (queued_.load(std::memory_order_relaxed) == 0 && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            looking_.fetch_sub(1, std::memory_order_relaxed);
        }
        std::function<void()> work;
        {
            std::unique_lock lock(mutex_);
            ++sleeping_;
            wake_.wait(lock, [this] { return stopping_ || count_ > 0; });
            --sleeping_;
            if (count_ == 0) return;
            work = std::move(ring_[head_]);
            ring_[head_] = nullptr;
            head_ = (head_ + 1) % ring_.size();
            --count_;
            queued_.store(count_, std::memory_order_relaxed);
        }
        try {
            work();
        } catch (...) {
            ReportUnhandled("ThreadPool: unhandled exception", std::current_exception());
        }
    }
}

ThreadPool& ThreadPool::Shared() {
    // Never destroyed: work may still be finishing while static destructors run.
    static ThreadPool* pool = new ThreadPool();
    return *pool;
}

}  // namespace platform
