#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "task/Executor.h"

namespace platform {

// Fixed set of worker threads. Work that throws is reported to stderr and does not stop the worker.
class ThreadPool final : public Executor {
public:
    explicit ThreadPool(unsigned threads = DefaultSize());
    ~ThreadPool() override;
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Throws std::runtime_error once the pool is shut down.
    void Post(std::function<void()> work) override;

    // Finishes the queued work, then joins the workers. Later posts throw. Refused (logic_error)
    // on one of the pool's own workers; destroying the pool there aborts.
    void Shutdown();

    unsigned Size() const { return static_cast<unsigned>(workers_.size()); }
    bool IsWorkerThread() const;

    // The process-wide pool that Task::Run and I/O continuations use.
    static ThreadPool& Shared();
    static unsigned DefaultSize();

private:
    void WorkerLoop();

    static constexpr std::chrono::microseconds kLookAfterWork{50};

    std::mutex mutex_;
    std::condition_variable wake_;
    // A ring that only grows: posting allocates nothing once it has, and no node made by the posting
    // thread is freed by a worker.
    std::vector<std::function<void()>> ring_;
    size_t head_ = 0;
    size_t count_ = 0;
    std::vector<std::thread> workers_;
    bool stopping_ = false;
    int sleeping_ = 0;                // workers waiting on wake_
    std::atomic<int> looking_{0};     // workers that just finished a job and look for the next
    std::atomic<size_t> queued_{0};   // count_, readable without the lock
};

}  // namespace platform
