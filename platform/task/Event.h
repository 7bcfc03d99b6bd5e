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
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "task/HandlerStore.h"

namespace platform {

template <class... Args>
class Event {
public:
    using Token = handlers::Token;
    using Function = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    Token Add(Function fn) {
        if (!fn) return 0;
        Entry entry;
        entry.run = std::make_shared<const Function>(std::move(fn));
        return store_.Publish(std::move(entry));
    }

    template <class T, class M>
        requires std::is_member_function_pointer_v<M>
    Token Add(T* object, M method) {
        if (!object || !method) return 0;
        Entry entry;
        entry.run = std::make_shared<const Function>([object, method](Args... args) { std::invoke(method, object, args...); });
        entry.identity = handlers::Identity::Of(object, method);
        if constexpr (requires { SubscriberWatch(static_cast<const T*>(object)); })
            entry.alive = SubscriberWatch(static_cast<const T*>(object));
        return store_.Publish(std::move(entry));
    }

    bool Remove(Token token) {
        return store_.RemoveLast([token](const Entry& e) { return e.token == token; });
    }

    template <class T, class M>
        requires std::is_member_function_pointer_v<M>
    bool Remove(T* object, M method) {
        const handlers::Identity wanted = handlers::Identity::Of(object, method);
        return store_.RemoveLast([&wanted](const Entry& e) { return e.identity.Equals(wanted); });
    }

    void Raise(const Args&... args) const {
        const auto snapshot = store_.Snapshot();
        if (!snapshot) return;
        bool gone = false;
        for (const Entry& entry : *snapshot) {
            if (entry.alive && !entry.alive()) {
                gone = true;
                continue;
            }
            (*entry.run)(args...);
        }
        if (gone) store_.RemoveIf([](const Entry& e) { return e.alive && !e.alive(); });
    }

    // Every handler hears the event: one that throws goes to onError(std::exception_ptr).
    template <class OnError>
    void RaiseEach(OnError&& onError, const Args&... args) const {
        const auto snapshot = store_.Snapshot();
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
        const auto snapshot = store_.Snapshot();
        return snapshot ? snapshot->size() : 0;
    }
    void Clear() { store_.Clear(); }

private:
    struct Entry {
        Token token = 0;
        std::shared_ptr<const Function> run;
        handlers::Identity identity;  // empty for plain callables
        std::function<bool()> alive;  // empty: not watched
    };

    mutable handlers::Store<Entry> store_;  // Raise drops handlers of gone subscribers
};

}  // namespace platform
