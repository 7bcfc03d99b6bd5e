#pragma once

// The base of the operators' per-subscription state: forwards to the downstream observer until a
// terminal event or Dispose, then drops its upstream subscription.

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

#include "rx/Observer.h"
#include "rx/Subscription.h"

namespace rx::detail {

template <class T, class R = T>
class Sink : public IObserver<T>, public IDisposable, public std::enable_shared_from_this<Sink<T, R>> {
public:
    explicit Sink(Observer<R> down) : down_(std::move(down)) {}

    void SetUpstream(Subscription upstream) { upstream_.Set(std::move(upstream)); }

    void Dispose() override {
        stopped_.store(true, std::memory_order_release);
        upstream_.Dispose();
    }
    void OnError(std::exception_ptr error) override { Error(std::move(error)); }
    void OnCompleted() override { Completed(); }

protected:
    bool Stopped() const { return stopped_.load(std::memory_order_acquire); }

    void Next(const R& value) {
        if (!Stopped()) down_.OnNext(value);
    }
    void Error(std::exception_ptr error) {
        if (!stopped_.exchange(true, std::memory_order_acq_rel)) down_.OnError(std::move(error));
        upstream_.Dispose();
    }
    void Completed() {
        if (!stopped_.exchange(true, std::memory_order_acq_rel)) down_.OnCompleted();
        upstream_.Dispose();
    }

    template <class D>
    std::shared_ptr<D> Self() {
        return std::static_pointer_cast<D>(this->shared_from_this());
    }

private:
    Observer<R> down_;
    std::atomic<bool> stopped_{false};
    SerialSubscription upstream_;
};

// The base of operators with several upstream subscriptions (SelectMany, Zip, WhenAll): their
// output is serialised under `gate_`, which is re-entered when the output feeds back into them.
template <class R>
class GroupSink : public IDisposable {
public:
    explicit GroupSink(Observer<R> down) : down_(std::move(down)) {}
    void Dispose() override {
        stopped_.store(true, std::memory_order_release);
        group_.Dispose();
    }

protected:
    bool Stopped() const { return stopped_.load(std::memory_order_acquire); }
    // Call with gate_ held.
    void Emit(const R& value) {
        if (!Stopped()) down_.OnNext(value);
    }
    void Complete() {
        {
            std::lock_guard lock(gate_);
            if (stopped_.exchange(true, std::memory_order_acq_rel)) return;
            down_.OnCompleted();
        }
        group_.Dispose();
    }
    void Fail(std::exception_ptr error) {
        {
            std::lock_guard lock(gate_);
            if (stopped_.exchange(true, std::memory_order_acq_rel)) return;
            down_.OnError(std::move(error));
        }
        group_.Dispose();
    }

    std::recursive_mutex gate_;
    CompositeSubscription group_;

private:
    Observer<R> down_;
    std::atomic<bool> stopped_{false};
};

// The sink in front of a subscriber: what the subscriber's handlers throw is reported, not thrown
// into the emitting thread, and ends the subscription.
template <class T>
class SafeSink final : public Sink<T> {
public:
    using Sink<T>::Sink;

    void OnNext(const T& value) override {
        try {
            this->Next(value);
        } catch (...) {
            Fail();
        }
    }
    void OnError(std::exception_ptr error) override {
        try {
            this->Error(std::move(error));
        } catch (...) {
            Fail();
        }
    }
    void OnCompleted() override {
        try {
            this->Completed();
        } catch (...) {
            Fail();
        }
    }

private:
    void Fail() {
        auto error = std::current_exception();
        this->Dispose();
        ReportUnhandledError(error);
    }
};

}  // namespace rx::detail
