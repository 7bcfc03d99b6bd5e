#pragma once

// Observable<T>: a stream of values that ends with an error or a completion.
//
// - Cold by default: an Observable is a shared subscribe function; every Subscribe runs it anew.
//   Hot sources are the subjects (Subject.h, ReplaySubject.h, AsyncSubject.h) and Share().
// - Operators are member functions and chain with '.'; each returns a new Observable and
//   subscribes nothing by itself.
// - Values are delivered on the thread that produced them unless an operator says otherwise
//   (ObserveOnMainThread; the time operators deliver on the thread that fires the clock's timers).
// - Time operators run on platform::VirtualClock::Instance(), so tests move time with Advance().
// - A subscription lives until its stream ends or it is disposed; a stream that never ends keeps
//   its chain alive until disposed.

#include <coroutine>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "rx/Errors.h"
#include "rx/Observer.h"
#include "rx/Subscription.h"
#include "rx/Unit.h"
#include "rx/detail/Sink.h"
#include "task/Task.h"
#include "task/VirtualClock.h"

namespace rx {

using Duration = platform::VirtualClock::Duration;

template <class T>
class Observable;

namespace detail {
struct Access;
template <class X>
struct IsObservable : std::false_type {};
template <class U>
struct IsObservable<Observable<U>> : std::true_type {
    using Value = U;
};
}  // namespace detail

template <class T>
class Observable {
    static_assert(!std::is_void_v<T>, "streams without values use rx::Unit");
    static_assert(!std::is_reference_v<T>);

public:
    using ValueType = T;
    using SubscribeFn = std::function<Subscription(Observer<T>)>;

    // An invalid handle (Valid() false); subscribing to it throws std::logic_error.
    Observable() = default;
    explicit Observable(SubscribeFn subscribe)
        : subscribe_(std::make_shared<const SubscribeFn>(std::move(subscribe))) {}
    bool Valid() const { return subscribe_ != nullptr; }

    // --- Sources -------------------------------------------------------------------------------

    // fn(Observer<T>) runs at each subscription and returns the Subscription that stops what it
    // started (or nothing). What fn throws is thrown from Subscribe.
    template <class F>
    static Observable Create(F fn);
    static Observable Return(T value);
    static Observable Empty();
    static Observable Throw(std::exception_ptr error);
    template <class E>
        requires std::derived_from<E, std::exception>
    static Observable Throw(E error) {
        return Throw(std::make_exception_ptr(std::move(error)));
    }
    // The task's outcome, to every subscriber: on the completing thread, or at once on the
    // subscriber's thread when the task is already done. A canceled task gives
    // platform::TaskCanceledException. Disposing only silences; the task runs on.
    static Observable FromTask(platform::Task<T> task);
    static Observable FromTask(platform::Task<void> task)
        requires std::is_same_v<T, Unit>;

    // --- Subscribing ---------------------------------------------------------------------------

    Subscription Subscribe(Observer<T> observer) const;
    // Runs the stream and drops its values; an error goes to ReportUnhandledError.
    Subscription Subscribe() const {
        return Subscribe([](const T&) {});
    }
    // (onNext), (onNext, onError), (onNext, onCompleted) or (onNext, onError, onCompleted).
    // Without onError an error goes to ReportUnhandledError.
    template <class N, class... Rest>
        requires std::is_invocable_v<N&, const T&>
    Subscription Subscribe(N onNext, Rest... rest) const {
        return Subscribe(Observer<T>::Create(std::move(onNext), std::move(rest)...));
    }

    // --- Operators -----------------------------------------------------------------------------

    // fn(const T&) -> R; gives Observable<R>. What fn throws ends the stream with that error.
    template <class F>
    auto Select(F fn) const;
    // fn(const T&) -> Observable<R>; gives Observable<R>. The inner streams run side by side and
    // their values are merged in emission order; completes once the source and every inner
    // stream have completed; the first error from any of them ends it.
    template <class F>
    auto SelectMany(F fn) const;
    template <class F>
    Observable Where(F predicate) const;
    // Side effects: (onNext), (onNext, onError), (onNext, onCompleted) or all three.
    template <class N, class... Rest>
    Observable Do(N onNext, Rest... rest) const;
    // action() runs once when the stream ends, by error, completion or Dispose.
    template <class F>
    Observable Finally(F action) const;
    // The first `count` values, then completion (and the source is dropped).
    Observable Take(std::size_t count) const;
    // On error, continues with handler(error) -> Observable<T>. With E given, handler takes
    // const E& and other errors pass through.
    template <class E = void, class F>
    Observable Catch(F handler) const;
    // Delivers every notification through platform::MainThreadDispatcher, in order.
    Observable ObserveOnMainThread() const;
    // Shifts values and the completion by `delay`; an error passes at once.
    Observable Delay(Duration delay) const;
    // Fails with TimeoutException when no value arrives within `dueTime` of the subscription or
    // of the value before.
    Observable Timeout(Duration dueTime) const;
    // Subscribes again after an error, `attempts` subscriptions in all (at least one).
    Observable Retry(int attempts) const;
    // As Retry, with a pause of `delay` before each new attempt. onError(error) (or
    // onError(const E&) when E is given) runs at every failure, the last one included, once the
    // pause before the next attempt has started; with E given, other errors are not retried and
    // pass through.
    template <class E = void, class F = std::nullptr_t>
    Observable RetryWithDelay(int attempts, Duration delay, F onError = nullptr) const;
    // One subscription to this stream shared by all current subscribers. It starts with the first
    // subscriber and is dropped when the last leaves or the stream ends; the next subscriber then
    // starts it again.
    Observable Share() const;

    // --- Bridges to tasks ----------------------------------------------------------------------

    // The last value once the stream completes (NoElementsException when there was none).
    platform::Task<T> ToTask() const;
    // The first value; the subscription is dropped after it.
    platform::Task<T> FirstToTask() const;
    // `co_await observable` gives its last value, as ToTask().
    typename platform::Task<T>::Awaiter operator co_await() const { return ToTask().operator co_await(); }

private:
    friend struct detail::Access;
    std::shared_ptr<const SubscribeFn> subscribe_;
};

// Unit once `dueTime` has passed on the clock, then completion. Disposing cancels the timer.
inline Observable<Unit> Timer(Duration dueTime);

namespace detail {

struct Access {
    template <class T>
    static Subscription Raw(const Observable<T>& source, const Observer<T>& observer) {
        if (!source.subscribe_) throw std::logic_error("rx: subscribe to an invalid Observable");
        return (*source.subscribe_)(observer);
    }
};

// Subscribes `sink` to `source`; the returned subscription disposes the sink.
template <class T, class S>
Subscription Attach(const Observable<T>& source, const std::shared_ptr<S>& sink) {
    sink->SetUpstream(Access::Raw(source, Observer<T>(sink)));
    return Subscription(sink);
}

}  // namespace detail

template <class T>
template <class F>
Observable<T> Observable<T>::Create(F fn) {
    using R = std::invoke_result_t<const F&, Observer<T>>;
    static_assert(std::is_void_v<R> || std::is_convertible_v<R, Subscription>,
                  "Create's function returns a Subscription or nothing");
    return Observable([fn = std::move(fn)](Observer<T> observer) -> Subscription {
        if constexpr (std::is_void_v<R>) {
            fn(std::move(observer));
            return {};
        } else {
            return fn(std::move(observer));
        }
    });
}

template <class T>
Observable<T> Observable<T>::Return(T value) {
    return Observable([value = std::move(value)](Observer<T> observer) {
        observer.OnNext(value);
        observer.OnCompleted();
        return Subscription();
    });
}

template <class T>
Observable<T> Observable<T>::Empty() {
    return Observable([](Observer<T> observer) {
        observer.OnCompleted();
        return Subscription();
    });
}

template <class T>
Observable<T> Observable<T>::Throw(std::exception_ptr error) {
    return Observable([error = std::move(error)](Observer<T> observer) {
        observer.OnError(error);
        return Subscription();
    });
}

template <class T>
Subscription Observable<T>::Subscribe(Observer<T> observer) const {
    return detail::Attach(*this, std::make_shared<detail::SafeSink<T>>(std::move(observer)));
}

}  // namespace rx

#include "rx/detail/Transform.h"
#include "rx/detail/Time.h"
#include "rx/detail/Multicast.h"
#include "rx/detail/Combine.h"
#include "rx/detail/TaskBridge.h"
