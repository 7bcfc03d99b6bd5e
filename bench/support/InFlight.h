#pragma once

// Keeps a number of asynchronous calls running, as a bare curl multi loop does: a call that ends
// starts the next one on the thread its continuation runs on.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace benchsupport {

// `start()` begins one call and returns its task.
template <class Start>
class InFlight {
public:
    InFlight(Start start, int calls) : start_(std::move(start)), calls_(calls) {}

    // Runs all the calls, `window` at a time; throws when any failed.
    void Run(int window) {
        for (int i = 0; i < window; ++i) StartNext();
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return done_ == calls_; });
        if (failed_) throw std::runtime_error("calls failed");
    }

private:
    void StartNext() {
        if (started_.fetch_add(1) >= calls_) return;
        start_().Then([this](const auto& t) {
            const bool faulted = t.IsFaulted();
            StartNext();
            std::lock_guard lock(mutex_);
            if (faulted) ++failed_;
            if (++done_ == calls_) changed_.notify_all();
        });
    }

    Start start_;
    const int calls_;
    std::atomic<int> started_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
    int done_ = 0, failed_ = 0;
};

}  // namespace benchsupport
