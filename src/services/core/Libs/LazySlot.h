#pragma once

// A value made on first use, once, even when several threads ask at the same time. A maker that
// throws leaves the slot empty, and the next use tries again.

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

namespace Tandelle::Services::Core::Libs {

template <class T>
class LazySlot {
public:
    // The value, made by `make()` (returning std::shared_ptr<T>) when there is none yet.
    template <class Make>
    std::shared_ptr<T> GetOrMake(Make&& make) {
        if (auto made = value_.load()) return made;
        std::lock_guard lock(mutex_);
        if (auto made = value_.load()) return made;
        std::shared_ptr<T> made = std::forward<Make>(make)();
        value_.store(made);
        return made;
    }
    // The value, or null while none was made.
    std::shared_ptr<T> Peek() const { return value_.load(); }

private:
    std::mutex mutex_;
    std::atomic<std::shared_ptr<T>> value_;
};

}  // namespace Tandelle::Services::Core::Libs
