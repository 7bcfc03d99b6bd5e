#pragma once

// AsyncSubject<T>: a hot stream with one outcome. It keeps the last value sent; at the end every
// subscriber gets that value (when there was one) and the completion, or the error alone.
// Subscribers that join later get the same outcome at once.

#include <memory>
#include <mutex>
#include <optional>

#include "rx/Observable.h"

namespace rx {
namespace detail {

template <class T>
class AsyncCore final : public SubjectCoreBase<T, std::mutex> {
public:
    Subscription Subscribe(Observer<T> observer) {
        {
            std::lock_guard lock(this->mutex_);
            if (!this->ending_.ended) return this->AddLocked(std::move(observer));
        }
        Deliver(observer);  // value_ and ending_ no longer change
        return {};
    }
    void OnNext(const T& value) override {
        std::lock_guard lock(this->mutex_);
        if (!this->ending_.ended) value_.emplace(value);
    }
    void OnError(std::exception_ptr error) override { Finish(std::move(error)); }
    void OnCompleted() override { Finish(nullptr); }

private:
    void Finish(std::exception_ptr error) {
        auto observers = this->End(std::move(error));
        if (observers && *observers)
            for (const auto& entry : **observers) Deliver(entry.second);
    }
    // An error outcome carries no value.
    void Deliver(const Observer<T>& observer) const {
        if (value_ && !this->ending_.error) observer.OnNext(*value_);
        this->ending_.Deliver(observer);
    }

    std::optional<T> value_;
};

}  // namespace detail

template <class T>
class AsyncSubject : public detail::SubjectHandle<T, detail::AsyncCore<T>> {
public:
    AsyncSubject() : detail::SubjectHandle<T, detail::AsyncCore<T>>(std::make_shared<detail::AsyncCore<T>>()) {}
};

}  // namespace rx
