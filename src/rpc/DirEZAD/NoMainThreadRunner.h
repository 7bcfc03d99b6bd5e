#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

#include "task/Task.h"

// One background worker that runs queued work in order, keeping blocking Java calls off the
// caller's thread. Each queued item completes a task with its outcome.
class NoMainThreadRunner {
public:
    // The runner of the process, made on first use; it lives until the process ends.
    static NoMainThreadRunner& Instance();

    NoMainThreadRunner();
    // Stops and joins the worker: a joinable thread must not outlive its owner.
    ~NoMainThreadRunner();
    NoMainThreadRunner(const NoMainThreadRunner&) = delete;
    NoMainThreadRunner& operator=(const NoMainThreadRunner&) = delete;

    // Starts the worker once; does nothing after Stop.
    void Init();

    // Queues fn; the task completes with its result (or void) or fails with its exception. Work
    // that can no longer run (queued after Stop, or still queued when Stop ends the worker) is
    // canceled rather than left pending forever.
    template <class F>
    auto RunAsync(F fn) -> platform::Task<std::invoke_result_t<F&>> {
        using T = std::invoke_result_t<F&>;
        platform::TaskCompletionSource<T> done;
        auto body = std::make_shared<F>(std::move(fn));
        Enqueue(WorkItem{[done, body] {
                             try {
                                 if constexpr (std::is_void_v<T>) {
                                     (*body)();
                                     done.TrySetResult();
                                 } else {
                                     done.TrySetResult((*body)());
                                 }
                             } catch (...) {
                                 done.TrySetException(std::current_exception());
                             }
                         },
                         [done] { done.TrySetCanceled(); }});
        return done.GetTask();
    }

    // Ends the worker after the item in hand; queued items do not run. Final.
    void Stop();
    void Dispose();

    bool IsInit() const { return isInit_.load(); }

private:
    struct WorkItem {
        std::function<void()> run;
        std::function<void()> abandon;
    };

    // Signalled by each enqueue; a wait consumes the signal, several signals collapse into one.
    class AutoResetEvent {
    public:
        void Set();
        void Wait();

    private:
        std::mutex mutex_;
        std::condition_variable changed_;
        bool signalled_ = false;
    };

    void Enqueue(WorkItem item);
    bool TryDequeue(WorkItem& item);
    void WorkerLoop();
    void Dispose(bool disposing);

    std::thread workerThread_;
    AutoResetEvent taskAvailable_;
    std::mutex queueMutex_;
    std::deque<WorkItem> taskQueue_;
    std::atomic<bool> isRunning_{true};
    bool stopped_ = false;  // guarded by queueMutex_: no more work is accepted
    std::atomic<bool> disposed_{false};
    std::atomic<bool> isInit_{false};
    std::mutex syncRoot_;
};
