#pragma once

// The two pieces every handler list shares: the identity of a handler built from an object and a
// member function (or from a plain function), and a copy-on-write store of entries with tokens.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace platform::handlers {

using Token = std::uint64_t;

// The object and function pointer a handler was built from (object null for a plain function). Two
// made from the same pair are equal; an empty identity (a lambda's) equals nothing.
struct Identity {
    const void* object = nullptr;
    std::type_index type = std::type_index(typeid(void));
    std::shared_ptr<const void> pointer;
    bool (*same)(const void*, const void*) = nullptr;

    template <class P>
    static Identity Of(const void* object, P pointer) {
        Identity id;
        id.object = object;
        id.type = std::type_index(typeid(P));
        id.pointer = std::make_shared<const P>(pointer);
        id.same = [](const void* a, const void* b) { return *static_cast<const P*>(a) == *static_cast<const P*>(b); };
        return id;
    }
    bool Equals(const Identity& other) const {
        return same && other.same && object == other.object && type == other.type &&
               same(pointer.get(), other.pointer.get());
    }
};

// Entries in the order they were added. Every change publishes a new immutable list under the lock,
// so changes from any thread never lose one another, and a reader's snapshot stays as it was taken.
// Entry has a member `Token token`, set by Publish.
template <class Entry>
class Store {
public:
    using List = std::vector<Entry>;

    Token Publish(Entry entry) {
        std::lock_guard lock(mutex_);
        entry.token = ++next_;
        auto list = list_ ? std::make_shared<List>(*list_) : std::make_shared<List>();
        list->push_back(std::move(entry));
        list_ = std::move(list);
        return next_;
    }

    // Removes the most recent entry that matches; false when none does.
    template <class Match>
    bool RemoveLast(Match match) {
        std::lock_guard lock(mutex_);
        if (!list_) return false;
        for (std::size_t i = list_->size(); i-- > 0;) {
            if (!match((*list_)[i])) continue;
            auto list = std::make_shared<List>(*list_);
            list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
            list_ = list->empty() ? nullptr : std::move(list);
            return true;
        }
        return false;
    }

    template <class Match>
    void RemoveIf(Match match) {
        std::lock_guard lock(mutex_);
        if (!list_) return;
        auto list = std::make_shared<List>(*list_);
        std::erase_if(*list, match);
        list_ = list->empty() ? nullptr : std::move(list);
    }

    // Null while there is no entry.
    std::shared_ptr<const List> Snapshot() const {
        std::lock_guard lock(mutex_);
        return list_;
    }

    void Clear() {
        std::lock_guard lock(mutex_);
        list_.reset();
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const List> list_;
    Token next_ = 0;
};

}  // namespace platform::handlers
