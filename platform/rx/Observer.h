#pragma once

// The receiving side of a stream: OnNext* then at most one of OnError / OnCompleted.
// A source calls one observer from one thread at a time.

#include <concepts>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace rx {

template <class T>
class IObserver {
public:
    virtual ~IObserver() = default;
    virtual void OnNext(const T& value) = 0;
    virtual void OnError(std::exception_ptr error) = 0;
    virtual void OnCompleted() = 0;
};

// Where errors go that reach a subscriber without an error handler, and exceptions thrown by a
// subscriber's own handlers. Default: stderr. Never thrown back into the emitting thread.
void SetUnhandledErrorHandler(std::function<void(std::exception_ptr)> handler);
void ReportUnhandledError(std::exception_ptr error);

template <class T>
class Observer;

namespace detail {

template <class T>
struct Callbacks {
    std::function<void(const T&)> next;
    std::function<void(std::exception_ptr)> error;
    std::function<void()> completed;
};

// Builds callbacks from (onNext), (onNext, onError), (onNext, onCompleted) or
// (onNext, onError, onCompleted); nullptr leaves a slot empty.
template <class T, class N>
Callbacks<T> MakeCallbacks(N onNext) {
    return {std::move(onNext), nullptr, nullptr};
}
template <class T, class N, class X>
Callbacks<T> MakeCallbacks(N onNext, X second) {
    if constexpr (std::is_null_pointer_v<X> || std::is_invocable_v<X&, std::exception_ptr>) {
        return {std::move(onNext), std::move(second), nullptr};
    } else {
        static_assert(std::is_invocable_v<X&>, "the second handler takes std::exception_ptr or nothing");
        return {std::move(onNext), nullptr, std::move(second)};
    }
}
template <class T, class N, class E, class C>
Callbacks<T> MakeCallbacks(N onNext, E onError, C onCompleted) {
    return {std::move(onNext), std::move(onError), std::move(onCompleted)};
}

template <class T>
class AnonymousObserver final : public IObserver<T> {
public:
    explicit AnonymousObserver(Callbacks<T> callbacks) : callbacks_(std::move(callbacks)) {}
    void OnNext(const T& value) override {
        if (callbacks_.next) callbacks_.next(value);
    }
    void OnError(std::exception_ptr error) override {
        if (callbacks_.error) callbacks_.error(std::move(error));
        else ReportUnhandledError(std::move(error));
    }
    void OnCompleted() override {
        if (callbacks_.completed) callbacks_.completed();
    }

private:
    Callbacks<T> callbacks_;
};

}  // namespace detail

// A shared handle to an IObserver.
template <class T>
class Observer {
public:
    Observer() = default;
    template <class S>
        requires std::derived_from<S, IObserver<T>>
    Observer(std::shared_ptr<S> impl) : impl_(std::move(impl)) {}

    // An observer made of handlers: (onNext), (onNext, onError), (onNext, onCompleted) or all three.
    template <class N, class... Rest>
        requires std::is_invocable_v<N&, const T&>
    static Observer Create(N onNext, Rest... rest) {
        return Observer(std::make_shared<detail::AnonymousObserver<T>>(
            detail::MakeCallbacks<T>(std::move(onNext), std::move(rest)...)));
    }

    void OnNext(const T& value) const { impl_->OnNext(value); }
    void OnError(std::exception_ptr error) const { impl_->OnError(std::move(error)); }
    void OnCompleted() const { impl_->OnCompleted(); }

    explicit operator bool() const { return impl_ != nullptr; }

private:
    std::shared_ptr<IObserver<T>> impl_;
};

}  // namespace rx
