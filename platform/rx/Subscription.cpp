/*
 * Implements two holders of subscriptions, one for the latest of a series and one for a keyed
 * group. Both change their state under the mutex but dispose subscriptions after releasing it, so
 * a disposal that calls back into the holder does not deadlock.
 */
#include "rx/Subscription.h"

#include <vector>

namespace rx::detail {

void SerialSubscription::Set(Subscription subscription) {
    Subscription previous;
    {
        std::lock_guard lock(mutex_);
        // Dispose came first, so the newcomer itself is what gets disposed below.
        if (disposed_) {
            previous = std::move(subscription);
        } else {
            previous = std::move(current_);
            current_ = std::move(subscription);
        }
    }
    previous.Dispose();
}

void SerialSubscription::Dispose() {
    Subscription current;
    {
        std::lock_guard lock(mutex_);
        if (disposed_) return;
        disposed_ = true;
        current = std::move(current_);
    }
    current.Dispose();
}

CompositeSubscription::Key CompositeSubscription::Reserve() {
    std::lock_guard lock(mutex_);
    const Key key = next_++;
    // After Dispose the key gets no slot, which makes the later Set dispose its subscription.
    if (!disposed_) items_.emplace(key, Subscription());
    return key;
}

void CompositeSubscription::Set(Key key, Subscription subscription) {
    {
        std::lock_guard lock(mutex_);
        auto it = items_.find(key);
        if (it != items_.end()) {
            it->second = std::move(subscription);
            return;
        }
    }
    // No slot means Remove or Dispose ran before this call, so nothing else would end the
    // subscription.
    subscription.Dispose();
}

void CompositeSubscription::Remove(Key key) {
    Subscription removed;
    {
        std::lock_guard lock(mutex_);
        auto it = items_.find(key);
        if (it == items_.end()) return;
        removed = std::move(it->second);
        items_.erase(it);
    }
    removed.Dispose();
}

void CompositeSubscription::Dispose() {
    std::unordered_map<Key, Subscription> items;
    {
        std::lock_guard lock(mutex_);
        if (disposed_) return;
        disposed_ = true;
        items.swap(items_);
    }
    for (auto& [key, subscription] : items) subscription.Dispose();
}

}  // namespace rx::detail
