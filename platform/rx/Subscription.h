#pragma once

// Subscription: the handle that ends a subscription. Dispose() is thread-safe and idempotent:
// whatever it stops is stopped once, however many threads call it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

namespace rx {

class IDisposable {
public:
    virtual ~IDisposable() = default;
    // Implementations must be thread-safe and idempotent.
    virtual void Dispose() = 0;
};

class Subscription {
public:
    // The empty subscription: disposing it does nothing.
    Subscription() = default;
    explicit Subscription(std::shared_ptr<IDisposable> disposable) : disposable_(std::move(disposable)) {}

    // Runs `action` on the first Dispose().
    template <class F>
    static Subscription Create(F action);

    void Dispose() const {
        if (disposable_) disposable_->Dispose();
    }
    bool IsEmpty() const { return disposable_ == nullptr; }

private:
    std::shared_ptr<IDisposable> disposable_;
};

namespace detail {

template <class F>
class ActionDisposable final : public IDisposable {
public:
    explicit ActionDisposable(F action) : action_(std::move(action)) {}
    void Dispose() override {
        if (done_.exchange(true, std::memory_order_acq_rel)) return;
        (*action_)();
        action_.reset();  // drop what the action captured
    }

private:
    std::atomic<bool> done_{false};
    std::optional<F> action_;
};

// Holds the latest of a series of subscriptions: setting a new one disposes the one before, and
// one set after Dispose is disposed at once.
class SerialSubscription {
public:
    void Set(Subscription subscription);
    void Dispose();

private:
    std::mutex mutex_;
    Subscription current_;
    bool disposed_ = false;
};

// A keyed group of subscriptions. A key is reserved before subscribing, so a subscription that
// ends while it is being made (its key already removed) is disposed as soon as it is set.
class CompositeSubscription {
public:
    using Key = std::uint64_t;
    Key Reserve();
    void Set(Key key, Subscription subscription);
    void Remove(Key key);
    void Dispose();

private:
    std::mutex mutex_;
    std::unordered_map<Key, Subscription> items_;
    Key next_ = 0;
    bool disposed_ = false;
};

}  // namespace detail

template <class F>
Subscription Subscription::Create(F action) {
    return Subscription(std::make_shared<detail::ActionDisposable<F>>(std::move(action)));
}

}  // namespace rx
