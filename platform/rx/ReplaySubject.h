#pragma once

// ReplaySubject<T>: a Subject that replays the values it keeps (all, or the last `bufferSize`) and
// its end to every new subscriber before the live values. Deliveries are serialised under its lock.

#include <cstddef>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>

#include "rx/Observable.h"

namespace rx {
namespace detail {

template <class T>
class ReplayCore final : public SubjectCoreBase<T, std::recursive_mutex> {
public:
    explicit ReplayCore(std::size_t bufferSize) : bufferSize_(bufferSize) {}

    Subscription Subscribe(Observer<T> observer) {
        std::lock_guard lock(this->mutex_);
        for (const auto& value : buffer_) observer.OnNext(value);
        if (this->ending_.ended) {
            this->ending_.Deliver(observer);
            return {};
        }
        return this->AddLocked(std::move(observer));
    }
    void OnNext(const T& value) override {
        std::lock_guard lock(this->mutex_);
        if (this->ending_.ended) return;
        if (bufferSize_ > 0) {
            if (buffer_.size() == bufferSize_) buffer_.pop_front();
            buffer_.push_back(value);
        }
        if (auto observers = this->observers_.Get())
            for (const auto& entry : *observers) entry.second.OnNext(value);
    }
    void OnError(std::exception_ptr error) override { Finish(std::move(error)); }
    void OnCompleted() override { Finish(nullptr); }

private:
    // Delivers under the lock (recursive: an observer may send or leave meanwhile), so a new
    // subscriber's replay never interleaves with a live value.
    void Finish(std::exception_ptr error) {
        std::lock_guard lock(this->mutex_);
        if (this->ending_.ended) return;
        this->ending_ = {true, std::move(error)};
        if (auto observers = this->observers_.Take())
            for (const auto& entry : *observers) this->ending_.Deliver(entry.second);
    }

    const std::size_t bufferSize_;
    std::deque<T> buffer_;
};

}  // namespace detail

template <class T>
class ReplaySubject : public detail::SubjectHandle<T, detail::ReplayCore<T>> {
public:
    explicit ReplaySubject(std::size_t bufferSize = std::numeric_limits<std::size_t>::max())
        : detail::SubjectHandle<T, detail::ReplayCore<T>>(std::make_shared<detail::ReplayCore<T>>(bufferSize)) {}
};

}  // namespace rx
