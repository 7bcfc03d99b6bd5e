#include "task/ThreadPool.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace platform {

namespace {
thread_local const ThreadPool* currentPool = nullptr;
}

unsigned ThreadPool::DefaultSize() { return std::max(2u, std::thread::hardware_concurrency()); }

ThreadPool::ThreadPool(unsigned threads) {
    workers_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { WorkerLoop(); });
}

ThreadPool::~ThreadPool() { Shutdown(); }

void ThreadPool::Post(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        queue_.push_back(std::move(work));
    }
    wake_.notify_one();
}

void ThreadPool::Shutdown() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ && workers_.empty()) return;
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& w : workers_) {
        if (w.get_id() == std::this_thread::get_id()) w.detach();
        else if (w.joinable()) w.join();
    }
    workers_.clear();
}

bool ThreadPool::IsWorkerThread() const { return currentPool == this; }

void ThreadPool::WorkerLoop() {
    currentPool = this;
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        try {
            work();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "ThreadPool: unhandled exception: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "ThreadPool: unhandled exception\n");
        }
    }
}

ThreadPool& ThreadPool::Shared() {
    // Never destroyed: work may still be finishing while static destructors run.
    static ThreadPool* pool = new ThreadPool();
    return *pool;
}

}  // namespace platform
