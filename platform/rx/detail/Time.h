/*
 * Moves events in time or to the main thread, or subscribes again after an error. A sink per
 * subscription receives the source's events and turns them into timers or posted functions, which
 * hold the sink and later call back into it. Such a callback can race with the source or with
 * Dispose, so the stopped flag is tested again before delivery, and the sinks with timers keep the
 * ids in order to cancel them.
 */
#pragma once

// Timer, Delay, Timeout, Retry, RetryWithDelay, ObserveOnMainThread.

#include <deque>
#include <mutex>
#include <vector>

#include "rx/Observable.h"
#include "task/MainThreadDispatcher.h"
#include "task/VirtualClock.h"

namespace rx {
namespace detail {

inline platform::VirtualClock& Clock() { return platform::VirtualClock::Instance(); }

// Sets one timer per value and one for completion, which therefore keeps its place behind the
// values; an error skips the delay and drops what is pending. With a delay of 100 ms, values at 0
// and 40 arrive at 100 and 140.
template <class T>
class DelaySink final : public Sink<T> {
public:
    DelaySink(Observer<T> down, Duration delay) : Sink<T>(std::move(down)), delay_(delay) {}

    void OnNext(const T& value) override {
        Schedule([self = this->template Self<DelaySink>(), value] { self->Fire([&] { self->Next(value); }); });
    }
    void OnCompleted() override {
        Schedule([self = this->template Self<DelaySink>()] { self->Fire([&] { self->Completed(); }); });
    }
    void OnError(std::exception_ptr error) override {
        CancelAll();
        std::lock_guard lock(gate_);
        this->Error(std::move(error));
    }
    void Dispose() override {
        Sink<T>::Dispose();
        CancelAll();
    }

private:
    template <class F>
    void Schedule(F fire) {
        std::lock_guard lock(mutex_);
        // Dispose sets the flag before CancelAll takes mutex_. So either this test sees the flag,
        // or the new id is in pending_ before CancelAll empties it.
        if (this->Stopped()) return;
        pending_.push_back(Clock().Schedule(delay_, std::move(fire)));
    }
    // Timers of one delay fire in the order they were set, so the one firing is the oldest.
    template <class F>
    void Fire(F&& deliver) {
        {
            std::lock_guard lock(mutex_);
            // The list is empty when CancelAll took it while this timer was already firing.
            if (!pending_.empty()) pending_.pop_front();
        }
        std::lock_guard lock(gate_);
        deliver();
    }
    void CancelAll() {
        std::deque<platform::VirtualClock::TimerId> pending;
        {
            std::lock_guard lock(mutex_);
            pending.swap(pending_);
        }
        for (auto id : pending) Clock().Cancel(id);
    }

    Duration delay_;
    std::mutex mutex_;  // guards pending_
    std::deque<platform::VirtualClock::TimerId> pending_;
    std::recursive_mutex gate_;  // serialises timer deliveries with an error from the source
};

// Restarts one timer at each value. With a due time of 100 ms, the first timer is due at 100; a
// value at 60 cancels it and the next is due at 160, if the observer takes no clock time. Time
// spent in the observer is not counted, as Arm follows Next.
template <class T>
class TimeoutSink final : public Sink<T> {
public:
    TimeoutSink(Observer<T> down, Duration dueTime) : Sink<T>(std::move(down)), dueTime_(dueTime) {}

    // The timer is set before subscribing, so a source that stays silent times out too.
    void Start(const Observable<T>& source) {
        {
            std::lock_guard lock(gate_);
            Arm();
        }
        try {
            this->SetUpstream(Access::Raw(source, Observer<T>(this->shared_from_this())));
        } catch (...) {
            // Otherwise the timer would later send a timeout to an observer whose subscription had
            // already failed by exception.
            Dispose();
            throw;
        }
    }

    void OnNext(const T& value) override {
        std::lock_guard lock(gate_);
        if (this->Stopped()) return;
        Clock().Cancel(timer_);
        this->Next(value);
        // The observer may have disposed the subscription inside Next; arming then would leave a
        // timer behind.
        if (!this->Stopped()) Arm();
    }
    void OnError(std::exception_ptr error) override {
        std::lock_guard lock(gate_);
        Clock().Cancel(timer_);
        this->Error(std::move(error));
    }
    void OnCompleted() override {
        std::lock_guard lock(gate_);
        Clock().Cancel(timer_);
        this->Completed();
    }
    void Dispose() override {
        // The flag goes up before waiting for gate_, so an OnNext in progress either skips Arm or
        // arms before the cancel below.
        Sink<T>::Dispose();
        std::lock_guard lock(gate_);
        Clock().Cancel(timer_);
    }

private:
    void Arm() {
        const auto generation = ++generation_;
        timer_ = Clock().Schedule(dueTime_, [self = this->template Self<TimeoutSink>(), generation] {
            self->Fire(generation);
        });
    }
    void Fire(std::uint64_t generation) {
        std::lock_guard lock(gate_);
        // Cancel may come too late for a timer already waiting for gate_. It carries the old
        // number, say 1 against the current 2, and gives up.
        if (this->Stopped() || generation != generation_) return;
        this->Error(std::make_exception_ptr(TimeoutException()));
    }

    Duration dueTime_;
    std::recursive_mutex gate_;
    std::uint64_t generation_ = 0;  // the timer that may still fire
    platform::VirtualClock::TimerId timer_ = 0;
};

// Decides whether an error is retried.
using RetryFilter = std::function<bool(std::exception_ptr)>;
// Told of each error the filter took, once the next attempt is set up (a watcher who then moves the
// clock finds the retry's timer there); may throw, and that error then ends the stream.
using RetryReport = std::function<void(std::exception_ptr)>;

// Counts attempts in made_, the first included. With attempts_ at 3, errors the filter takes are
// retried when made_ is 1 or 2, and the one at 3 goes downstream.
template <class T>
class RetrySink final : public IObserver<T>, public IDisposable, public std::enable_shared_from_this<RetrySink<T>> {
public:
    // Zero or negative attempts are raised to one, which means a single try without retries.
    RetrySink(Observable<T> source, Observer<T> down, int attempts, Duration delay, RetryFilter filter, RetryReport report)
        : source_(std::move(source)),
          down_(std::move(down)),
          attempts_(attempts < 1 ? 1 : attempts),
          delay_(delay),
          filter_(std::move(filter)),
          report_(std::move(report)) {}

    // Starts the next attempt. A source that fails while being subscribed asks for the next one
    // from inside; that request is run by this loop rather than by recursion.
    void Resubscribe() {
        {
            std::lock_guard lock(mutex_);
            if (looping_) {
                again_ = true;
                return;
            }
            looping_ = true;
        }
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (stopped_.load(std::memory_order_acquire)) {
                    looping_ = false;
                    return;
                }
                ++made_;
            }
            try {
                current_.Set(Access::Raw(source_, Observer<T>(this->shared_from_this())));
            } catch (...) {
                OnError(std::current_exception());
            }
            std::lock_guard lock(mutex_);
            // Testing again_ and clearing looping_ under one lock means that a request made
            // meanwhile is either seen here or starts its own loop.
            if (!again_) {
                looping_ = false;
                return;
            }
            again_ = false;
        }
    }

    void OnNext(const T& value) override {
        if (!stopped_.load(std::memory_order_acquire)) down_.OnNext(value);
    }
    void OnCompleted() override {
        if (!stopped_.exchange(true, std::memory_order_acq_rel)) down_.OnCompleted();
        current_.Dispose();
    }
    void OnError(std::exception_ptr error) override {
        if (stopped_.load(std::memory_order_acquire)) return;
        // Runs without mutex_ because the filter is outside code. It may take time or dispose the
        // stream, hence the second test of stopped_ under the lock.
        const bool taken = !filter_ || filter_(error);
        bool retry = false;
        platform::VirtualClock::TimerId timer = 0;
        {
            std::lock_guard lock(mutex_);
            if (stopped_.load(std::memory_order_acquire)) return;
            retry = taken && made_ < attempts_;
            // Scheduling under mutex_ pairs with Dispose, which sets stopped_ and then reads
            // timer_: a timer is either not set or found there.
            if (retry && delay_ > Duration::zero())
                timer = timer_ = Clock().Schedule(delay_, [self = this->shared_from_this()] { self->Resubscribe(); });
        }
        // The last failure is reported as well: three failing attempts give three reports but two
        // retries.
        if (taken && report_) {
            try {
                report_(error);
            } catch (...) {
                error = std::current_exception();
                if (timer) Clock().Cancel(timer);
                retry = false;
            }
        }
        if (retry) {
            // Without a timer the next attempt starts now, or is left to the loop when that is
            // still running.
            if (!timer) Resubscribe();
            return;
        }
        if (!stopped_.exchange(true, std::memory_order_acq_rel)) down_.OnError(std::move(error));
        current_.Dispose();
    }
    void Dispose() override {
        stopped_.store(true, std::memory_order_release);
        current_.Dispose();
        platform::VirtualClock::TimerId timer;
        {
            std::lock_guard lock(mutex_);
            timer = timer_;
        }
        if (timer) Clock().Cancel(timer);
    }

private:
    Observable<T> source_;
    Observer<T> down_;
    const int attempts_;
    const Duration delay_;
    RetryFilter filter_;
    RetryReport report_;
    std::atomic<bool> stopped_{false};
    SerialSubscription current_;
    std::mutex mutex_;  // guards the fields below
    int made_ = 0;      // attempts started
    bool looping_ = false;
    bool again_ = false;
    platform::VirtualClock::TimerId timer_ = 0;
};

template <class T>
Observable<T> MakeRetry(Observable<T> source, int attempts, Duration delay, RetryFilter filter, RetryReport report = nullptr) {
    // Each run builds its own sink, so every subscription has its own attempt count.
    return Observable<T>([source = std::move(source), attempts, delay, filter = std::move(filter), report = std::move(report)](Observer<T> down) {
        auto sink = std::make_shared<RetrySink<T>>(source, std::move(down), attempts, delay, filter, report);
        sink->Resubscribe();
        return Subscription(sink);
    });
}

template <class T>
class ObserveOnMainSink final : public Sink<T> {
public:
    using Sink<T>::Sink;
    void OnNext(const T& value) override {
        if (this->Stopped()) return;
        Post([self = this->template Self<ObserveOnMainSink>(), value] { self->Next(value); });
    }
    void OnError(std::exception_ptr error) override {
        Post([self = this->template Self<ObserveOnMainSink>(), error] { self->Error(error); });
    }
    // Posted like the values, so it stays behind them as long as the dispatcher keeps its order.
    void OnCompleted() override {
        Post([self = this->template Self<ObserveOnMainSink>()] { self->Completed(); });
    }

private:
    template <class F>
    static void Post(F fn) {
        platform::MainThreadDispatcher::Instance().Post(std::move(fn));
    }
};

}  // namespace detail

inline Observable<Unit> Timer(Duration dueTime) {
    return Observable<Unit>([dueTime](Observer<Unit> observer) {
        const auto id = detail::Clock().Schedule(dueTime, [observer] {
            observer.OnNext(Unit{});
            observer.OnCompleted();
        });
        return Subscription::Create([id] { detail::Clock().Cancel(id); });
    });
}

template <class T>
Observable<T> Observable<T>::Delay(Duration delay) const {
    return Observable([source = *this, delay](Observer<T> down) {
        return detail::Attach(source, std::make_shared<detail::DelaySink<T>>(std::move(down), delay));
    });
}

template <class T>
Observable<T> Observable<T>::Timeout(Duration dueTime) const {
    return Observable([source = *this, dueTime](Observer<T> down) {
        auto sink = std::make_shared<detail::TimeoutSink<T>>(std::move(down), dueTime);
        sink->Start(source);
        return Subscription(sink);
    });
}

template <class T>
Observable<T> Observable<T>::Retry(int attempts) const {
    return detail::MakeRetry(*this, attempts, Duration::zero(), nullptr);
}

template <class T>
template <class E, class F>
Observable<T> Observable<T>::RetryWithDelay(int attempts, Duration delay, F onError) const {
    detail::RetryFilter filter;
    // With void as E no filter is set, and RetrySink then takes every error. Otherwise rethrowing
    // is the way to test the type held by an exception_ptr.
    if constexpr (!std::is_void_v<E>) {
        filter = [](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const E&) {
                return true;
            } catch (...) {
                return false;
            }
        };
    }
    detail::RetryReport report;
    if constexpr (!std::is_null_pointer_v<F>) {
        report = [onError = std::move(onError)](std::exception_ptr error) {
            if constexpr (std::is_void_v<E>) {
                onError(error);
            } else {
                try {
                    std::rethrow_exception(error);
                } catch (const E& e) {
                    // The filter has already matched E, so this handler is the one taken. What
                    // onError throws leaves from here and ends the stream in RetrySink::OnError.
                    onError(e);
                }
            }
        };
    }
    return detail::MakeRetry(*this, attempts, delay, std::move(filter), std::move(report));
}

template <class T>
Observable<T> Observable<T>::ObserveOnMainThread() const {
    return Observable([source = *this](Observer<T> down) {
        return detail::Attach(source, std::make_shared<detail::ObserveOnMainSink<T>>(std::move(down)));
    });
}

}  // namespace rx
