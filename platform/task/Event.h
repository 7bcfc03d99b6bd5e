#pragma once

// A multicast event: a list of handlers raised in the order they were added.
//
// - A handler bound to an object and a member function (Add(obj, &T::Method)) compares equal to
//   any other made from the same pair, so Remove(obj, &T::Method) takes one registration back
//   (the most recent one), as a subscriber that unsubscribes itself expects. A type that can tell
//   when its objects are gone offers `SubscriberWatch(const T*)` (found by argument-dependent
//   lookup; engine objects do), answering a callable `bool()` that is true while the object lives:
//   a handler of a gone object is skipped and dropped. Any other object must stay alive while it
//   is registered: remove the handler before it goes.
// - Any other callable gets a token; Remove(token) takes it back.
// - Add and Remove are safe from any thread: they publish a new list (copy on write).
// - Raise works on a snapshot, so a handler may add or remove handlers (itself too) while it runs;
//   changes apply from the next raise. A handler that throws ends the raise with that exception;
//   RaiseEach instead hands the failure to its error callback and goes on with the next handler.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace platform {

template <class... Args>
class Event {
public:
    using Token = std::uint64_t;
    using Function = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    Token Add(Function fn) {
        if (!fn) return 0;
        Entry entry;
        entry.run = std::make_shared<const Function>(std::move(fn));
        return Publish(std::move(entry));
    }

    template <class T, class M>
        requires std::is_member_function_pointer_v<M>
    Token Add(T* object, M method) {
        if (!object || !method) return 0;
        Entry entry;
        entry.run = std::make_shared<const Function>([object, method](Args... args) { std::invoke(method, object, args...); });
        entry.identity = MemberIdentity::Of(object, method);
        if constexpr (requires { SubscriberWatch(static_cast<const T*>(object)); })
            entry.alive = SubscriberWatch(static_cast<const T*>(object));
        return Publish(std::move(entry));
    }

    bool Remove(Token token) {
        return RemoveLast([token](const Entry& e) { return e.token == token; });
    }

    template <class T, class M>
        requires std::is_member_function_pointer_v<M>
    bool Remove(T* object, M method) {
        const MemberIdentity wanted = MemberIdentity::Of(object, method);
        return RemoveLast([&wanted](const Entry& e) { return e.identity.Equals(wanted); });
    }

    void Raise(const Args&... args) const {
        const std::shared_ptr<const List> snapshot = Snapshot();
        if (!snapshot) return;
        bool gone = false;
        for (const Entry& entry : *snapshot) {
            if (entry.alive && !entry.alive()) {
                gone = true;
                continue;
            }
            (*entry.run)(args...);
        }
        if (gone) DropGone();
    }

    // Every handler hears the event: one that throws goes to onError(std::exception_ptr).
    template <class OnError>
    void RaiseEach(OnError&& onError, const Args&... args) const {
        const std::shared_ptr<const List> snapshot = Snapshot();
        if (!snapshot) return;
        for (const Entry& entry : *snapshot) {
            try {
                (*entry.run)(args...);
            } catch (...) {
                onError(std::current_exception());
            }
        }
    }

    bool HasHandlers() const { return Count() != 0; }
    std::size_t Count() const {
        const auto snapshot = Snapshot();
        return snapshot ? snapshot->size() : 0;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        list_.reset();
    }

private:
    // Object and member function a handler was built from; empty for plain callables.
    struct MemberIdentity {
        const void* object = nullptr;
        std::type_index type = std::type_index(typeid(void));
        std::shared_ptr<const void> method;
        bool (*same)(const void*, const void*) = nullptr;

        template <class T, class M>
        static MemberIdentity Of(T* object, M method) {
            MemberIdentity id;
            id.object = static_cast<const void*>(object);
            id.type = std::type_index(typeid(M));
            id.method = std::make_shared<const M>(method);
            id.same = [](const void* a, const void* b) { return *static_cast<const M*>(a) == *static_cast<const M*>(b); };
            return id;
        }
        bool Equals(const MemberIdentity& other) const {
            return same && other.same && object == other.object && type == other.type &&
                   same(method.get(), other.method.get());
        }
    };

    struct Entry {
        Token token = 0;
        std::shared_ptr<const Function> run;
        MemberIdentity identity;
        std::function<bool()> alive;  // empty: not watched
    };
    using List = std::vector<Entry>;

    Token Publish(Entry entry) {
        std::lock_guard lock(mutex_);
        entry.token = ++next_;
        auto list = list_ ? std::make_shared<List>(*list_) : std::make_shared<List>();
        list->push_back(std::move(entry));
        list_ = std::move(list);
        return next_;
    }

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

    void DropGone() const {
        std::lock_guard lock(mutex_);
        if (!list_) return;
        auto list = std::make_shared<List>(*list_);
        std::erase_if(*list, [](const Entry& e) { return e.alive && !e.alive(); });
        list_ = list->empty() ? nullptr : std::move(list);
    }

    std::shared_ptr<const List> Snapshot() const {
        std::lock_guard lock(mutex_);
        return list_;
    }

    mutable std::mutex mutex_;
    mutable std::shared_ptr<const List> list_;  // Raise drops handlers of gone subscribers
    Token next_ = 0;
};

}  // namespace platform
