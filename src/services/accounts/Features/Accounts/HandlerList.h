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

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "task/HandlerStore.h"

namespace Tandelle::Services::Accounts {

template <class Signature>
class HandlerList;

template <class R, class... Args>
class HandlerList<R(Args...)> {
public:
    using Token = platform::handlers::Token;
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
        return Publish(function, Identity::Of(nullptr, function));
    }

    bool Remove(Token token) {
        return store_.RemoveLast([token](const Entry& e) { return e.token == token; });
    }
    template <class T, class M>
        requires std::is_member_function_pointer_v<M>
    bool Remove(T* object, M method) {
        return RemoveIdentity(Identity::Of(object, method));
    }
    template <class P>
        requires std::is_same_v<P, R (*)(Args...)>
    bool Remove(P function) {
        return RemoveIdentity(Identity::Of(nullptr, function));
    }

    List Snapshot() const {
        const auto entries = store_.Snapshot();
        List out;
        if (entries) {
            out.reserve(entries->size());
            for (const Entry& e : *entries) out.push_back(e.run);
        }
        return out;
    }
    bool Empty() const { return !store_.Snapshot(); }
    void Clear() { store_.Clear(); }

private:
    using Identity = platform::handlers::Identity;
    struct Entry {
        Token token = 0;
        std::shared_ptr<const Function> run;
        Identity identity;
    };

    Token Publish(Function fn, Identity identity) {
        return store_.Publish(Entry{0, std::make_shared<const Function>(std::move(fn)), std::move(identity)});
    }
    bool RemoveIdentity(const Identity& wanted) {
        return store_.RemoveLast([&wanted](const Entry& e) { return e.identity.Equals(wanted); });
    }

    platform::handlers::Store<Entry> store_;
};

}  // namespace Tandelle::Services::Accounts
