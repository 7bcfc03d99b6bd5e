#pragma once

// Task<T>: an eager, thread-safe handle to the outcome of asynchronous work, awaitable with co_await.
//
// - A coroutine returning Task<T> starts at once and completes when it returns or throws.
// - Continuations (Then, co_await) run inline on the thread that completes the task, unless an
//   Executor is given. Hop to the main thread explicitly with `co_await OnMainThread()`.
//   Exception: a thread that must not run callers' code (the HTTP engine's I/O thread) completes
//   tasks inside a ContinuationDeferral; their callers' continuations are handed to that thread's
//   owner, which runs them on the pool. Only ThenInline continuations (library plumbing) and
//   waiters in Get()/Wait() are served on the completing thread itself. A waiter that drives its own
//   send completes its wait itself: that operation's continuations then run on the waiter's thread,
//   after it has let go of the engine (never another caller's).
// - Get()/Wait() block. Never call them on the main thread for a task that continues there.
//   A waiter may first run, on its own thread, the work its task is waiting for (see WaitHelper):
//   a lone HTTP send is driven by the thread that waits for it instead of costing two thread hops.
// - A canceled task throws TaskCanceledException from Get() and co_await.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "task/Executor.h"
#include "task/ThreadPool.h"

namespace platform {

class TaskCanceledException : public std::runtime_error {
public:
    TaskCanceledException() : std::runtime_error("A task was canceled.") {}
};

enum class TaskStatus { Created, Running, RanToCompletion, Faulted, Canceled };

template <class T = void>
class Task;
template <class T = void>
class TaskCompletionSource;

namespace detail {

// While one is alive on a thread, tasks completed on that thread do not run continuations that
// may be callers' code: those are collected here, and the owner of the thread runs them elsewhere.
// Inline-safe continuations (ThenInline, executor hand-offs, task forwarding) still run at once.
class ContinuationDeferral {
public:
    ContinuationDeferral() : previous_(current_) { current_ = this; }
    ~ContinuationDeferral() { current_ = previous_; }
    ContinuationDeferral(const ContinuationDeferral&) = delete;
    ContinuationDeferral& operator=(const ContinuationDeferral&) = delete;

    static ContinuationDeferral* Current() { return current_; }
    void Add(std::function<void()> fn) { deferred_.push_back(std::move(fn)); }
    bool Empty() const { return deferred_.empty(); }
    std::vector<std::function<void()>> Take() { return std::exchange(deferred_, {}); }

private:
    static inline thread_local ContinuationDeferral* current_ = nullptr;
    ContinuationDeferral* previous_;
    std::vector<std::function<void()>> deferred_;
};

// Work that a blocked waiter may run itself instead of waiting for another thread to run it. Found
// through the chain of tasks a task follows (Then, ThenInline, a returned task, co_await).
class WaitHelper {
public:
    virtual ~WaitHelper() = default;
    // Runs part of the awaited work on the calling thread when it can be run there, keeping callers'
    // continuations off it (they go to the pool); true when it ran something. `inlineChain`: nothing
    // but inline-safe links lie between that work and the waited task, so finishing the work here
    // finishes the task here too.
    virtual bool Help(bool inlineChain) = 0;
};

class TaskStateBase {
public:
    TaskStatus Status() const {
        std::lock_guard lock(mutex_);
        return status_;
    }
    bool IsDone() const {
        auto s = Status();
        return s == TaskStatus::RanToCompletion || s == TaskStatus::Faulted || s == TaskStatus::Canceled;
    }
    std::exception_ptr Error() const {
        std::lock_guard lock(mutex_);
        return error_;
    }

    void Wait() const {
        // Having run the work itself, the rest (a hop to the pool and back) is a matter of microseconds:
        // a short yielding wait catches it without parking the thread. Long enough for a pool thread to
        // wake from sleep and run a reply's parsing (about 100 us on a loaded machine).
        if (Assist()) YieldUntilDone(kYieldAfterAssist);
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return DoneLocked(); });
    }
    bool WaitFor(std::chrono::milliseconds timeout) const {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, timeout, [this] { return DoneLocked(); });
    }

    // What this task waits for: its helper, or the helper of the task it follows.
    void SetHelper(std::shared_ptr<WaitHelper> helper) {
        std::lock_guard lock(mutex_);
        helper_ = std::move(helper);
    }
    // `inlineLink`: this task completes inline, on the thread that completes `upstream`.
    void Follow(const std::shared_ptr<TaskStateBase>& upstream, bool inlineLink) {
        std::lock_guard lock(mutex_);
        upstream_ = upstream;
        upstreamInline_ = inlineLink;
    }
    // Runs what the task waits for on this thread while a helper can; true when it ran something.
    bool Assist() const {
        bool helped = false;
        for (int round = 0; round < kMaxAssists; ++round) {
            bool inlineChain = true;
            auto helper = FindHelper(inlineChain);
            if (!helper || !helper->Help(inlineChain)) break;
            helped = true;
        }
        return helped;
    }

    // Queues `fn` to run once the task is done; false (and `fn` not kept) when it already is.
    // `inlineSafe`: fn is short, never blocks and runs no caller's code, so it may run on any
    // completing thread (see ContinuationDeferral).
    bool AddContinuation(std::function<void()> fn, bool inlineSafe = false) {
        std::lock_guard lock(mutex_);
        if (DoneLocked()) return false;
        continuations_.push_back({std::move(fn), inlineSafe});
        return true;
    }
    // Runs `fn` once the task is done: now when it already is.
    void OnDone(std::function<void()> fn, bool inlineSafe = false) {
        if (!AddContinuation(fn, inlineSafe)) fn();
    }

    // A TaskCanceledException becomes the canceled state, anything else a fault.
    bool TryFault(std::exception_ptr e) {
        if (!e) e = std::make_exception_ptr(std::invalid_argument("A task was faulted with a null exception."));
        try {
            std::rethrow_exception(e);
        } catch (const TaskCanceledException&) {
            return TryCancel();
        } catch (...) {
        }
        return Complete(TaskStatus::Faulted, [&] { error_ = std::move(e); });
    }
    bool TryCancel() { return Complete(TaskStatus::Canceled, [] {}); }

    // Unstarted tasks keep their body here until Start().
    void SetStarter(std::function<void()> starter) {
        std::lock_guard lock(mutex_);
        status_ = TaskStatus::Created;
        starter_ = std::move(starter);
    }
    std::function<void()> TakeStarter() {
        std::lock_guard lock(mutex_);
        if (status_ != TaskStatus::Created || !starter_)
            throw std::logic_error("Start may not be called on a task that was already started or is not unstarted.");
        status_ = TaskStatus::Running;
        return std::exchange(starter_, nullptr);
    }

protected:
    bool DoneLocked() const {
        return status_ == TaskStatus::RanToCompletion || status_ == TaskStatus::Faulted ||
               status_ == TaskStatus::Canceled;
    }
    struct Continuation {
        std::function<void()> fn;
        bool inlineSafe;
    };

    template <class Set>
    bool Complete(TaskStatus status, Set&& set) {
        std::vector<Continuation> continuations;
        {
            std::lock_guard lock(mutex_);
            if (DoneLocked()) return false;
            set();
            status_ = status;
            done_.store(true, std::memory_order_release);
            continuations.swap(continuations_);
            helper_.reset();
            upstream_.reset();
            // Under the lock: a woken waiter may drop the last reference to this state at once.
            cv_.notify_all();
        }
        RunContinuations(continuations);
        return true;
    }

    // Continuations run inline, but a chain of tasks each completing the next (long Then chains,
    // deep co_await nesting) must not grow the stack without bound: past a depth the rest is
    // queued and run by the outermost completion on this thread, one after another.
    static constexpr int kMaxInlineDepth = 64;
    static void RunContinuations(std::vector<Continuation>& continuations) {
        auto* deferral = ContinuationDeferral::Current();
        auto& overflow = Overflow();
        if (inlineDepth_ >= kMaxInlineDepth) {
            for (auto& c : continuations) {
                if (deferral && !c.inlineSafe) deferral->Add(std::move(c.fn));
                else overflow.push_back(std::move(c.fn));
            }
            return;
        }
        struct Depth {
            Depth() { ++inlineDepth_; }
            ~Depth() { --inlineDepth_; }
        } depth;
        for (auto& c : continuations) {
            if (deferral && !c.inlineSafe) deferral->Add(std::move(c.fn));
            else c.fn();
        }
        if (inlineDepth_ > 1) return;
        while (!overflow.empty()) {
            auto fn = std::move(overflow.front());
            overflow.pop_front();
            fn();
        }
    }
    static std::deque<std::function<void()>>& Overflow() {
        static thread_local std::deque<std::function<void()>> overflow;
        return overflow;
    }
    static inline thread_local int inlineDepth_ = 0;

    std::shared_ptr<WaitHelper> FindHelper(bool& inlineChain) const {
        std::shared_ptr<const TaskStateBase> keep;  // the state looked at, when it is not this one
        const TaskStateBase* at = this;
        for (int depth = 0; at && depth < kMaxFollowDepth; ++depth) {
            std::shared_ptr<const TaskStateBase> next;
            {
                std::lock_guard lock(at->mutex_);
                if (at->DoneLocked()) return nullptr;
                if (at->helper_) return at->helper_;
                inlineChain = inlineChain && at->upstreamInline_;
                next = at->upstream_.lock();
            }
            keep = std::move(next);
            at = keep.get();
        }
        return nullptr;
    }
    void YieldUntilDone(std::chrono::microseconds limit) const {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!done_.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    }

    static constexpr int kMaxAssists = 16;
    static constexpr std::chrono::microseconds kYieldAfterAssist{250};
    static constexpr int kMaxFollowDepth = 64;

    mutable std::mutex mutex_;
    mutable std::condition_variable cv_;
    std::shared_ptr<WaitHelper> helper_;
    std::weak_ptr<const TaskStateBase> upstream_;
    bool upstreamInline_ = false;
    TaskStatus status_ = TaskStatus::Running;
    std::atomic<bool> done_{false};
    std::exception_ptr error_;
    std::vector<Continuation> continuations_;
    std::function<void()> starter_;
};

template <class T>
class TaskState : public TaskStateBase {
public:
    bool TrySetResult(T value) {
        return Complete(TaskStatus::RanToCompletion, [&] { value_.emplace(std::move(value)); });
    }
    const T& Value() const { return *value_; }

private:
    std::optional<T> value_;
};

template <>
class TaskState<void> : public TaskStateBase {
public:
    bool TrySetResult() {
        return Complete(TaskStatus::RanToCompletion, [] {});
    }
};

template <class T>
struct IsTask : std::false_type {};
template <class T>
struct IsTask<Task<T>> : std::true_type {};

// The value type a continuation's return value settles to: Task<U> is followed, so U.
template <class R>
struct Unwrapped {
    using type = R;
};
template <class U>
struct Unwrapped<Task<U>> {
    using type = U;
};

// Runs `fn(args...)` and settles `state` with its outcome; a returned Task is followed.
template <class R, class F, class... Args>
void SettleWith(const std::shared_ptr<TaskState<R>>& state, F& fn, Args&&... args);

template <class T>
void FollowTask(const std::shared_ptr<TaskState<T>>& state, const Task<T>& inner);

// Hands `work` to `executor`; when it takes no more work, `state` faults with the reason instead
// of waiting for ever.
template <class S, class W>
void PostOrFault(Executor& executor, const std::shared_ptr<S>& state, W&& work) {
    try {
        executor.Post(std::forward<W>(work));
    } catch (...) {
        state->TryFault(std::current_exception());
    }
}

template <class T>
struct PromiseStorage {
    std::optional<T> value;
    void return_value(T v) { value.emplace(std::move(v)); }
    void Publish(TaskState<T>& state) { state.TrySetResult(std::move(*value)); }
};
template <>
struct PromiseStorage<void> {
    void return_void() {}
    void Publish(TaskState<void>& state) { state.TrySetResult(); }
};

template <class T>
struct TaskPromise : PromiseStorage<T> {
    std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();
    std::exception_ptr error;

    Task<T> get_return_object();
    std::suspend_never initial_suspend() noexcept { return {}; }
    // The coroutine now waits for `awaited`: so does a waiter of its task.
    void Awaiting(const std::shared_ptr<TaskStateBase>& awaited) { state->Follow(awaited, false); }
    void unhandled_exception() noexcept { error = std::current_exception(); }

    // The frame is destroyed before the outcome is published, so continuations never run
    // inside a frame that is still unwinding.
    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<TaskPromise> h) noexcept {
            auto& promise = h.promise();
            auto state = std::move(promise.state);
            auto error = promise.error;
            std::optional<PromiseStorage<T>> storage;
            if (!error) storage.emplace(std::move(static_cast<PromiseStorage<T>&>(promise)));
            h.destroy();
            if (error) state->TryFault(error);
            else storage->Publish(*state);
        }
        void await_resume() const noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
};

}  // namespace detail

template <class T>
class Task {
public:
    using promise_type = detail::TaskPromise<T>;
    using ValueType = T;

    Task() = default;
    explicit Task(std::shared_ptr<detail::TaskState<T>> state) : state_(std::move(state)) {}

    bool Valid() const { return state_ != nullptr; }
    TaskStatus Status() const { return state_->Status(); }
    bool IsCompleted() const { return state_->IsDone(); }
    bool IsCompletedSuccessfully() const { return Status() == TaskStatus::RanToCompletion; }
    bool IsFaulted() const { return Status() == TaskStatus::Faulted; }
    bool IsCanceled() const { return Status() == TaskStatus::Canceled; }
    std::exception_ptr Exception() const { return state_->Error(); }

    void Wait() const { state_->Wait(); }
    bool Wait(std::chrono::milliseconds timeout) const { return state_->WaitFor(timeout); }

    // Blocks until done; the value, or the failure rethrown.
    T Get() const {
        state_->Wait();
        return Result();
    }

    // The outcome of a task that is done (value, rethrown failure or TaskCanceledException).
    T Result() const {
        switch (state_->Status()) {
            case TaskStatus::Faulted: std::rethrow_exception(state_->Error());
            case TaskStatus::Canceled: throw TaskCanceledException();
            case TaskStatus::RanToCompletion:
                if constexpr (std::is_void_v<T>) return;
                else return state_->Value();
            default: throw std::logic_error("The task has not completed.");
        }
    }

    // fn(Task<T>) runs once this task is done, inline on the completing thread or on `executor`.
    // Its value (or the outcome of the Task it returns) becomes the returned task's outcome.
    template <class F>
    auto Then(F fn, Executor* executor = nullptr) const {
        using R = std::invoke_result_t<F&, Task<T>>;
        using U = typename detail::Unwrapped<R>::type;
        auto next = std::make_shared<detail::TaskState<U>>();
        next->Follow(state_, false);
        auto self = *this;
        auto run = [next, self, fn = std::move(fn)]() mutable { detail::SettleWith<U>(next, fn, self); };
        if (executor)
            state_->OnDone([executor, next, run = std::move(run)]() mutable { detail::PostOrFault(*executor, next, std::move(run)); },
                           true);
        else state_->OnDone(std::move(run));
        return Task<U>(next);
    }

    // Then for the library's own plumbing: fn must be short, never block and run no caller's code,
    // because it may run on a thread that serves many requests (see ContinuationDeferral). The
    // continuations callers attach to the returned task are still kept off such a thread.
    template <class F>
    auto ThenInline(F fn) const {
        using R = std::invoke_result_t<F&, Task<T>>;
        using U = typename detail::Unwrapped<R>::type;
        auto next = std::make_shared<detail::TaskState<U>>();
        next->Follow(state_, true);
        auto self = *this;
        state_->OnDone([next, self, fn = std::move(fn)]() mutable { detail::SettleWith<U>(next, fn, self); }, true);
        return Task<U>(next);
    }

    // Starts a task made by Create. Throws std::logic_error when started before or not unstarted.
    // An executor that takes no more work faults the task.
    void Start(Executor& executor = ThreadPool::Shared()) const {
        detail::PostOrFault(executor, state_, [state = state_, body = state_->TakeStarter()] { body(); });
    }

    // A task whose body runs only after Start().
    template <class F>
    static Task Create(F fn) {
        auto state = std::make_shared<detail::TaskState<T>>();
        std::weak_ptr<detail::TaskState<T>> weak = state;
        state->SetStarter([weak, fn = std::move(fn)]() mutable {
            if (auto s = weak.lock()) detail::SettleWith<T>(s, fn);
        });
        return Task(state);
    }

    template <class V = T>
        requires(!std::is_void_v<T>)
    static Task FromResult(V&& value) {
        auto state = std::make_shared<detail::TaskState<T>>();
        state->TrySetResult(T(std::forward<V>(value)));
        return Task(state);
    }
    static Task CompletedTask()
        requires std::is_void_v<T>
    {
        auto state = std::make_shared<detail::TaskState<T>>();
        state->TrySetResult();
        return Task(state);
    }
    static Task FromException(std::exception_ptr e) {
        auto state = std::make_shared<detail::TaskState<T>>();
        state->TryFault(std::move(e));
        return Task(state);
    }
    static Task Canceled() {
        auto state = std::make_shared<detail::TaskState<T>>();
        state->TryCancel();
        return Task(state);
    }

    struct Awaiter {
        std::shared_ptr<detail::TaskState<T>> state;
        bool await_ready() const { return state->IsDone(); }
        template <class P>
        bool await_suspend(std::coroutine_handle<P> h) const {
            // Before the continuation is queued: once it is, the awaiting frame may be gone.
            if constexpr (requires { h.promise().Awaiting(state); }) h.promise().Awaiting(state);
            return state->AddContinuation([h] { h.resume(); });
        }
        T await_resume() const { return Task(state).Result(); }
    };
    Awaiter operator co_await() const { return Awaiter{state_}; }

    const std::shared_ptr<detail::TaskState<T>>& State() const { return state_; }

private:
    std::shared_ptr<detail::TaskState<T>> state_;
};

// Runs fn() on `executor` (the shared pool by default). A returned Task is followed. An executor
// that takes no more work faults the task.
template <class F>
auto Run(F fn, Executor& executor = ThreadPool::Shared()) {
    using R = std::invoke_result_t<F&>;
    using U = typename detail::Unwrapped<R>::type;
    auto state = std::make_shared<detail::TaskState<U>>();
    detail::PostOrFault(executor, state, [state, fn = std::move(fn)]() mutable { detail::SettleWith<U>(state, fn); });
    return Task<U>(state);
}

template <class T>
class TaskCompletionSource {
public:
    TaskCompletionSource() : state_(std::make_shared<detail::TaskState<T>>()) {}

    Task<T> GetTask() const { return Task<T>(state_); }

    template <class... V>
    bool TrySetResult(V&&... value) const { return state_->TrySetResult(std::forward<V>(value)...); }
    bool TrySetException(std::exception_ptr e) const { return state_->TryFault(std::move(e)); }
    bool TrySetCanceled() const { return state_->TryCancel(); }

    template <class... V>
    void SetResult(V&&... value) const { Check(TrySetResult(std::forward<V>(value)...)); }
    void SetException(std::exception_ptr e) const { Check(TrySetException(std::move(e))); }
    void SetCanceled() const { Check(TrySetCanceled()); }

private:
    static void Check(bool ok) {
        if (!ok)
            throw std::logic_error(
                "An attempt was made to transition a task to a final state when it had already completed.");
    }
    std::shared_ptr<detail::TaskState<T>> state_;
};

// Completes when every task has: faulted with the first fault in list order, else canceled when
// any was, else with every value in list order.
template <class T>
auto WhenAll(std::vector<Task<T>> tasks) {
    using R = std::conditional_t<std::is_void_v<T>, void, std::vector<T>>;
    auto state = std::make_shared<detail::TaskState<R>>();
    struct Join {
        std::vector<Task<T>> tasks;
        std::mutex mutex;
        size_t left;
    };
    auto join = std::make_shared<Join>();
    join->left = tasks.size();
    join->tasks = std::move(tasks);
    auto finish = [state, join] {
        for (auto& t : join->tasks)
            if (t.IsFaulted()) return void(state->TryFault(t.Exception()));
        for (auto& t : join->tasks)
            if (t.IsCanceled()) return void(state->TryCancel());
        if constexpr (std::is_void_v<T>) {
            state->TrySetResult();
        } else {
            std::vector<T> values;
            values.reserve(join->tasks.size());
            for (auto& t : join->tasks) values.push_back(t.Result());
            state->TrySetResult(std::move(values));
        }
    };
    if (join->tasks.empty()) finish();
    for (auto& t : join->tasks) {
        t.State()->OnDone(
            [join, finish] {
                bool last;
                {
                    std::lock_guard lock(join->mutex);
                    last = --join->left == 0;
                }
                if (last) finish();
            },
            true);
    }
    return Task<R>(state);
}

namespace detail {

template <class T>
Task<T> TaskPromise<T>::get_return_object() {
    return Task<T>(state);
}

template <class T>
void FollowTask(const std::shared_ptr<TaskState<T>>& state, const Task<T>& inner) {
    state->Follow(inner.State(), true);
    inner.State()->OnDone(
        [state, inner] {
            try {
                if constexpr (std::is_void_v<T>) {
                    inner.Result();
                    state->TrySetResult();
                } else {
                    state->TrySetResult(inner.Result());
                }
            } catch (...) {
                state->TryFault(std::current_exception());
            }
        },
        true);
}

template <class R, class F, class... Args>
void SettleWith(const std::shared_ptr<TaskState<R>>& state, F& fn, Args&&... args) {
    using Ret = std::invoke_result_t<F&, Args...>;
    try {
        if constexpr (IsTask<Ret>::value) {
            FollowTask<R>(state, fn(std::forward<Args>(args)...));
        } else if constexpr (std::is_void_v<Ret>) {
            fn(std::forward<Args>(args)...);
            state->TrySetResult();
        } else {
            state->TrySetResult(fn(std::forward<Args>(args)...));
        }
    } catch (...) {
        state->TryFault(std::current_exception());
    }
}

}  // namespace detail
}  // namespace platform
