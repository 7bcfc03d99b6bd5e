#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "task/Executor.h"

namespace platform {

// Work queued from any thread, run by the main thread once per frame. This is the context that
// "continue on the caller's context" means for the main thread.
class MainThreadDispatcher final : public Executor {
public:
    static MainThreadDispatcher& Instance();

    void Post(std::function<void()> action) override;

    // Runs what was queued before the call; actions queued meanwhile wait for the next drain.
    // An action that throws is reported to the exception handler and the others still run (also
    // when the handler itself throws).
    std::size_t Drain();
    std::size_t Pending() const;

    // The thread that runs the frame loop. Until set, the first thread to drain is taken.
    void SetMainThread(std::thread::id id = std::this_thread::get_id());
    bool IsMainThread() const;
    // A main thread is set and the caller is another thread (main-thread-only state checks this).
    bool IsOffMainThread() const;

    // Default: prints to stderr. The engine routes it to its log.
    void SetExceptionHandler(std::function<void(std::exception_ptr)> handler);

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> queue_;
    std::thread::id mainThread_;
    std::function<void(std::exception_ptr)> onException_;
};

// `co_await OnMainThread()`: continues at once on the main thread, else at its next drain.
struct MainThreadAwaiter {
    bool await_ready() const { return MainThreadDispatcher::Instance().IsMainThread(); }
    void await_suspend(std::coroutine_handle<> h) const {
        MainThreadDispatcher::Instance().Post([h] { h.resume(); });
    }
    void await_resume() const {}
};
inline MainThreadAwaiter OnMainThread() { return {}; }

// `co_await OnThreadPool()`: continues on a worker of the shared pool.
struct ThreadPoolAwaiter {
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> h) const;
    void await_resume() const {}
};
inline ThreadPoolAwaiter OnThreadPool() { return {}; }

}  // namespace platform
