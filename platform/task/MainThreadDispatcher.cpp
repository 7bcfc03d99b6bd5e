/*
 * Queues actions from any thread under one mutex and runs them in batches on the thread that calls
 * Drain. The same mutex guards the main thread's id and the exception handler, and it is never
 * held while an action runs.
 */
#include "task/MainThreadDispatcher.h"

#include "task/ThreadPool.h"
#include "task/Unhandled.h"

namespace platform {

MainThreadDispatcher& MainThreadDispatcher::Instance() {
    // Never deleted, so code running during static destruction can still post.
    static MainThreadDispatcher* dispatcher = new MainThreadDispatcher();
    return *dispatcher;
}

void MainThreadDispatcher::Post(std::function<void()> action) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(action));
}

std::size_t MainThreadDispatcher::Drain() {
    std::vector<std::function<void()>> batch;
    std::function<void(std::exception_ptr)> onException;
    {
        std::lock_guard lock(mutex_);
        if (mainThread_ == std::thread::id()) mainThread_ = std::this_thread::get_id();
        // Taking the whole queue lets actions call Post or IsMainThread without deadlocking on the
        // non-recursive mutex.
        batch.swap(queue_);
        onException = onException_;
    }
    for (auto& action : batch) {
        try {
            action();
        } catch (...) {
            ReportUnhandled("MainThreadDispatcher: action threw", std::current_exception(), onException);
        }
    }
    const std::size_t ran = batch.size();
    // Destroys the actions before locking, because destructors of their captures may call back
    // into the dispatcher.
    batch.clear();
    std::lock_guard lock(mutex_);
    if (queue_.empty()) queue_.swap(batch);  // keep the buffer: a steady frame allocates nothing
    return ran;
}

std::size_t MainThreadDispatcher::Pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void MainThreadDispatcher::SetMainThread(std::thread::id id) {
    std::lock_guard lock(mutex_);
    mainThread_ = id;
}

bool MainThreadDispatcher::IsMainThread() const {
    std::lock_guard lock(mutex_);
    return mainThread_ != std::thread::id() && mainThread_ == std::this_thread::get_id();
}

// Not the negation of IsMainThread: both are false until a main thread is known.
bool MainThreadDispatcher::IsOffMainThread() const {
    std::lock_guard lock(mutex_);
    return mainThread_ != std::thread::id() && mainThread_ != std::this_thread::get_id();
}

void MainThreadDispatcher::SetExceptionHandler(std::function<void(std::exception_ptr)> handler) {
    std::lock_guard lock(mutex_);
    onException_ = std::move(handler);
}

void ThreadPoolAwaiter::await_suspend(std::coroutine_handle<> h) const {
    // The coroutine may resume on a worker before Post returns, so nothing here touches the
    // awaiter afterwards.
    ThreadPool::Shared().Post([h] { h.resume(); });
}

}  // namespace platform
