#pragma once

// A class-wide handler list of the account SDK's notification hubs, for handlers that may answer a
// value (R) as well as plain notifications (R = void).
//
// - A handler made from an object and a member function, or from a plain function, compares equal
//   to any other made the same way, so Remove with the same pair takes one registration back (the
//   most recent one). The object must stay alive while it is registered. Lambdas get a token.
// - Add and Remove are safe from any thread and never lose one another's change: each publishes a
//   new immutable list under a lock.
// - Snapshot() is the list as it is now; a raise walks it, so handlers added or removed while it
//   runs take effect from the next raise.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

namespace Tandelle::Services::Accounts {

template <class Signature>
class HandlerList;

template <class R, class... Args>
class HandlerList<R(Args...)> {
public:
    using Token = std::uint64_t;
    using Function = std::function<R(Args...)>;
    using List = std::vector<std::shared_ptr<const Function>>;

    Token Add(Function fn) { return fn ? Publish(std::move(fn), Identity{}) : 0; }

    template <class T, class M>
        requires std::is_member_function_pointer_v<M>
    Token Add(T* object, M method) {
        if (!object || !method) return 0;
        return Publish([object, method](Args... args) -> R { return std::invoke(method, object, args...); },
                       Identity::Of(object, method));
    }
    // Exactly a function pointer: a lambda goes to the token form, never here.
    template <class P>
        requires std::is_same_v<P, R (*)(Args...)>
    Token Add(P function) {
        if (!function) return 0;
        return Publish(function, Identity::Of(static_cast<void*>(nullptr), function));
    }

    bool Remove(Token token) {
        return RemoveLast([token](const Entry& e) { return e.token == token; });
    }
    template <class T, class M>
        requires std::is_member_function_pointer_v<M>
    bool Remove(T* object, M method) {
        const Identity wanted = Identity::Of(object, method);
        return RemoveLast([&](const Entry& e) { return e.identity.Equals(wanted); });
    }
    template <class P>
        requires std::is_same_v<P, R (*)(Args...)>
    bool Remove(P function) {
        const Identity wanted = Identity::Of(static_cast<void*>(nullptr), function);
        return RemoveLast([&](const Entry& e) { return e.identity.Equals(wanted); });
    }

    List Snapshot() const {
        std::lock_guard lock(mutex_);
        List out;
        if (entries_) {
            out.reserve(entries_->size());
            for (const Entry& e : *entries_) out.push_back(e.run);
        }
        return out;
    }
    bool Empty() const {
        std::lock_guard lock(mutex_);
        return !entries_;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        entries_.reset();
    }

private:
    struct Identity {
        const void* object = nullptr;
        std::type_index type = std::type_index(typeid(void));
        std::shared_ptr<const void> target;
        bool (*same)(const void*, const void*) = nullptr;

        template <class T, class P>
        static Identity Of(T* object, P pointer) {
            Identity id;
            id.object = static_cast<const void*>(object);
            id.type = std::type_index(typeid(P));
            id.target = std::make_shared<const P>(pointer);
            id.same = [](const void* a, const void* b) { return *static_cast<const P*>(a) == *static_cast<const P*>(b); };
            return id;
        }
        bool Equals(const Identity& other) const {
            return same && other.same && object == other.object && type == other.type &&
                   same(target.get(), other.target.get());
        }
    };
    struct Entry {
        Token token = 0;
        std::shared_ptr<const Function> run;
        Identity identity;
    };

    Token Publish(Function fn, Identity identity) {
        std::lock_guard lock(mutex_);
        auto list = entries_ ? std::make_shared<std::vector<Entry>>(*entries_) : std::make_shared<std::vector<Entry>>();
        list->push_back(Entry{++next_, std::make_shared<const Function>(std::move(fn)), std::move(identity)});
        entries_ = std::move(list);
        return next_;
    }

    template <class Match>
    bool RemoveLast(Match match) {
        std::lock_guard lock(mutex_);
        if (!entries_) return false;
        for (std::size_t i = entries_->size(); i-- > 0;) {
            if (!match((*entries_)[i])) continue;
            auto list = std::make_shared<std::vector<Entry>>(*entries_);
            list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
            entries_ = list->empty() ? nullptr : std::move(list);
            return true;
        }
        return false;
    }

    mutable std::mutex mutex_;
    std::shared_ptr<const std::vector<Entry>> entries_;
    Token next_ = 0;
};

}  // namespace Tandelle::Services::Accounts
