/*
 * Builds derived streams: each operator captures its source and its function in a new Observable,
 * whose lambda makes a fresh sink for the downstream observer it is given. Source events enter the
 * sink's OnNext, OnError or OnCompleted, which run the caller's function and pass the outcome on.
 * An exception from that function becomes an error event, except in Finally, whose action runs
 * once the outcome is already decided. Most sinks are joined to one source by Attach; SelectMany
 * tracks several live streams in a group, and Catch swaps one subscription for another.
 */
#pragma once

// Select, Where, Do, Finally, Take, SelectMany, Catch.

#include <atomic>
#include <mutex>
#include <optional>

#include "rx/Observable.h"

namespace rx {
namespace detail {

template <class T, class F, class R>
class SelectSink final : public Sink<T, R> {
public:
    SelectSink(Observer<R> down, const F& fn) : Sink<T, R>(std::move(down)), fn_(fn) {}
    void OnNext(const T& value) override {
        if (this->Stopped()) return;
        // An optional lets R be a type without a default constructor, and lets the result outlive
        // the try block.
        std::optional<R> result;
        try {
            result.emplace(fn_(value));
        } catch (...) {
            this->Error(std::current_exception());
            return;
        }
        // Outside the try on purpose: an exception thrown downstream must not be reported as a
        // failure of fn_.
        this->Next(*result);
    }

private:
    F fn_;
};

template <class T, class F>
class WhereSink final : public Sink<T> {
public:
    WhereSink(Observer<T> down, const F& predicate) : Sink<T>(std::move(down)), predicate_(predicate) {}
    void OnNext(const T& value) override {
        if (this->Stopped()) return;
        bool pass;
        try {
            // The cast also accepts results that convert to bool only explicitly. A predicate that
            // throws ends the stream with its error; it does not count as a rejected value.
            pass = static_cast<bool>(predicate_(value));
        } catch (...) {
            this->Error(std::current_exception());
            return;
        }
        if (pass) this->Next(value);
    }

private:
    F predicate_;
};

// Each action runs before its event is forwarded, so downstream sees an event only after the
// action succeeded. Missing callbacks are skipped.
template <class T>
class DoSink final : public Sink<T> {
public:
    DoSink(Observer<T> down, const Callbacks<T>& callbacks) : Sink<T>(std::move(down)), callbacks_(callbacks) {}
    void OnNext(const T& value) override {
        if (this->Stopped()) return;
        if (callbacks_.next && !Run([&] { callbacks_.next(value); })) return;
        this->Next(value);
    }
    void OnError(std::exception_ptr error) override {
        if (this->Stopped()) return;
        // The action gets a copy of the pointer because the original error is still forwarded
        // below. If the action throws, its exception replaces the original error. In OnCompleted a
        // throw likewise turns completion into an error.
        if (callbacks_.error && !Run([&] { callbacks_.error(error); })) return;
        this->Error(std::move(error));
    }
    void OnCompleted() override {
        if (this->Stopped()) return;
        if (callbacks_.completed && !Run([&] { callbacks_.completed(); })) return;
        this->Completed();
    }

private:
    // False when the action threw; the stream has then ended with that error.
    template <class A>
    bool Run(A&& action) {
        try {
            action();
            return true;
        } catch (...) {
            this->Error(std::current_exception());
            return false;
        }
    }
    Callbacks<T> callbacks_;
};

// The action runs after the terminal event has gone downstream, or after disposal, whichever comes
// first.
template <class T, class F>
class FinallySink final : public Sink<T> {
public:
    FinallySink(Observer<T> down, const F& action) : Sink<T>(std::move(down)), action_(action) {}
    void OnNext(const T& value) override { this->Next(value); }
    void OnError(std::exception_ptr error) override {
        this->Error(std::move(error));
        RunOnce();
    }
    void OnCompleted() override {
        this->Completed();
        RunOnce();
    }
    void Dispose() override {
        Sink<T>::Dispose();
        RunOnce();
    }

private:
    void RunOnce() {
        // Completion, error and Dispose can all reach this point, possibly on different threads or
        // one inside another. The exchange lets just the first caller run the action.
        if (ran_.exchange(true, std::memory_order_acq_rel)) return;
        try {
            action_();
        } catch (...) {
            // The terminal event was already sent or the subscription disposed, so the exception
            // cannot travel downstream as an error.
            ReportUnhandledError(std::current_exception());
        }
    }
    F action_;
    std::atomic<bool> ran_{false};
};

template <class T>
class TakeSink final : public Sink<T> {
public:
    TakeSink(Observer<T> down, std::size_t count) : Sink<T>(std::move(down)), left_(count) {}
    void OnNext(const T& value) override {
        if (this->Stopped() || left_ == 0) return;
        // Counted down before forwarding, so a source that emits again from inside Next finds the
        // slot already used. With a count of 2, the first value leaves 1, the second leaves 0 and
        // completes at once, without waiting for a third.
        --left_;
        this->Next(value);
        if (left_ == 0) this->Completed();
    }

private:
    std::size_t left_;  // the source calls one OnNext at a time
};

// Merges the inner streams as they arrive, with no ordering between them. The result completes
// when the source and the inner streams have all completed, while one failure anywhere fails the
// whole.
template <class T, class F, class R>
class SelectManySink final : public GroupSink<R>,
                             public IObserver<T>,
                             public std::enable_shared_from_this<SelectManySink<T, F, R>> {
public:
    SelectManySink(Observer<R> down, const F& fn) : GroupSink<R>(std::move(down)), fn_(fn) {}

    // Separate from the constructor because shared_from_this works only once a shared_ptr owns the
    // sink.
    void Start(const Observable<T>& source) {
        const auto key = this->group_.Reserve();
        this->group_.Set(key, Access::Raw(source, Observer<T>(this->shared_from_this())));
    }

    void OnNext(const T& value) override {
        if (this->Stopped()) return;
        std::optional<Observable<R>> inner;
        try {
            inner.emplace(fn_(value));
        } catch (...) {
            this->Fail(std::current_exception());
            return;
        }
        {
            // Counted before subscribing, since an inner stream may complete during the subscribe
            // call. Example: two values raise active_ from 1 to 3; the source's completion leaves
            // 2, and the two inner completions bring it to 0, which completes the result. Counting
            // later could reach 0 too early.
            std::lock_guard lock(this->gate_);
            ++active_;
        }
        // The key is reserved first because Inner needs it at construction: its OnCompleted may
        // call Remove before Set is reached.
        const auto key = this->group_.Reserve();
        try {
            this->group_.Set(key, Access::Raw(*inner, Observer<R>(std::make_shared<Inner>(this->shared_from_this(), key))));
        } catch (...) {
            this->Fail(std::current_exception());
        }
    }
    void OnError(std::exception_ptr error) override { this->Fail(std::move(error)); }
    void OnCompleted() override { Finished(); }

private:
    class Inner final : public IObserver<R> {
    public:
        Inner(std::shared_ptr<SelectManySink> parent, CompositeSubscription::Key key)
            : parent_(std::move(parent)), key_(key) {}
        void OnNext(const R& value) override {
            // Inner streams may emit on different threads; holding the gate sends their values
            // downstream one at a time.
            std::lock_guard lock(parent_->gate_);
            parent_->Emit(value);
        }
        void OnError(std::exception_ptr error) override { parent_->Fail(std::move(error)); }
        void OnCompleted() override {
            parent_->group_.Remove(key_);
            parent_->Finished();
        }

    private:
        // Keeps the parent alive for as long as the inner observer exists, even when the source
        // has finished.
        std::shared_ptr<SelectManySink> parent_;
        CompositeSubscription::Key key_;
    };

    // The source or one inner stream completed.
    void Finished() {
        {
            std::lock_guard lock(this->gate_);
            if (--active_ > 0) return;
        }
        // Called after the gate is released; only the caller that brought the count to 0 gets
        // here.
        this->Complete();
    }

    F fn_;
    std::size_t active_ = 1;  // the source and every running inner stream; guarded by gate_
};

// Forwards the source until it fails, then lets the handler choose a stream to continue with. With
// E void every error is handled; otherwise only exceptions matching E are.
template <class T, class E, class F>
class CatchSink final : public IObserver<T>, public IDisposable {
public:
    CatchSink(Observer<T> down, const F& handler) : down_(std::move(down)), handler_(handler) {}

    void SetUpstream(Subscription upstream) { current_.Set(std::move(upstream)); }

    void OnNext(const T& value) override {
        if (!stopped_.load(std::memory_order_acquire)) down_.OnNext(value);
    }
    void OnCompleted() override {
        if (!stopped_.exchange(true, std::memory_order_acq_rel)) down_.OnCompleted();
    }
    void OnError(std::exception_ptr error) override {
        // Closes the source's side before the handler runs, so later source events are dropped.
        // The fallback is given down_ directly and bypasses this flag, so an error from it is not
        // caught again here.
        if (stopped_.exchange(true, std::memory_order_acq_rel)) return;
        std::optional<Observable<T>> next;
        try {
            if constexpr (std::is_void_v<E>) {
                next.emplace(handler_(error));
            } else {
                try {
                    // Rethrowing is how the stored exception is matched against E. A mismatch is
                    // swallowed by the inner catch-all and leaves next empty, so the original
                    // error goes downstream. An exception from the handler itself skips that
                    // sibling clause and reaches the outer catch, where it replaces the error.
                    std::rethrow_exception(error);
                } catch (const E& e) {
                    next.emplace(handler_(e));
                } catch (...) {
                }
            }
        } catch (...) {
            error = std::current_exception();
        }
        if (!next) {
            down_.OnError(std::move(error));
            return;
        }
        try {
            // The fallback's events go straight downstream.
            current_.Set(Access::Raw(*next, down_));
        } catch (...) {
            down_.OnError(std::current_exception());
        }
    }
    void Dispose() override {
        stopped_.store(true, std::memory_order_release);
        // The flag does not gate the fallback's events, so disposing the current subscription is
        // what ends a fallback.
        current_.Dispose();
    }

private:
    Observer<T> down_;
    F handler_;
    std::atomic<bool> stopped_{false};
    SerialSubscription current_;
};

// Decay strips references and const: a function returning const std::string& gives a stream of
// std::string. The function must be callable as const, so a mutable lambda does not compile.
template <class F, class T>
using SelectResult = std::decay_t<std::invoke_result_t<const F&, const T&>>;

}  // namespace detail

template <class T>
template <class F>
auto Observable<T>::Select(F fn) const {
    using R = detail::SelectResult<F, T>;
    static_assert(!std::is_void_v<R>, "Select's function returns a value (rx::Unit for none)");
    // Each run of this lambda copies fn into a new sink, so state held by value inside the
    // function is not shared between subscribers.
    return Observable<R>([source = *this, fn = std::move(fn)](Observer<R> down) {
        return detail::Attach(source, std::make_shared<detail::SelectSink<T, F, R>>(std::move(down), fn));
    });
}

template <class T>
template <class F>
auto Observable<T>::SelectMany(F fn) const {
    using Inner = detail::SelectResult<F, T>;
    static_assert(detail::IsObservable<Inner>::value, "SelectMany's function returns an Observable");
    using R = typename detail::IsObservable<Inner>::Value;
    return Observable<R>([source = *this, fn = std::move(fn)](Observer<R> down) {
        auto sink = std::make_shared<detail::SelectManySink<T, F, R>>(std::move(down), fn);
        // Does not use Attach: the sink keeps the source's subscription in the same group as the
        // inner ones. A synchronous source may already have emitted when Start returns.
        sink->Start(source);
        return Subscription(sink);
    });
}

template <class T>
template <class F>
Observable<T> Observable<T>::Where(F predicate) const {
    return Observable([source = *this, predicate = std::move(predicate)](Observer<T> down) {
        return detail::Attach(source, std::make_shared<detail::WhereSink<T, F>>(std::move(down), predicate));
    });
}

template <class T>
template <class N, class... Rest>
Observable<T> Observable<T>::Do(N onNext, Rest... rest) const {
    auto callbacks = detail::MakeCallbacks<T>(std::move(onNext), std::move(rest)...);
    return Observable([source = *this, callbacks = std::move(callbacks)](Observer<T> down) {
        return detail::Attach(source, std::make_shared<detail::DoSink<T>>(std::move(down), callbacks));
    });
}

template <class T>
template <class F>
Observable<T> Observable<T>::Finally(F action) const {
    // The action belongs to a subscription, not to the stream: two subscribers mean two runs.
    return Observable([source = *this, action = std::move(action)](Observer<T> down) {
        return detail::Attach(source, std::make_shared<detail::FinallySink<T, F>>(std::move(down), action));
    });
}

template <class T>
Observable<T> Observable<T>::Take(std::size_t count) const {
    // Never subscribes to the source. A sink starting at 0 would drop every value and complete
    // only when the source did.
    if (count == 0) return Empty();
    return Observable([source = *this, count](Observer<T> down) {
        return detail::Attach(source, std::make_shared<detail::TakeSink<T>>(std::move(down), count));
    });
}

template <class T>
template <class E, class F>
Observable<T> Observable<T>::Catch(F handler) const {
    return Observable([source = *this, handler = std::move(handler)](Observer<T> down) {
        return detail::Attach(source, std::make_shared<detail::CatchSink<T, E, F>>(std::move(down), handler));
    });
}

}  // namespace rx
