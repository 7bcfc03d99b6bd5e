#pragma once

// The account UI's keyed messenger: a view broadcasts a key (a member of any enumeration; equal
// numbers share one entry), and whoever listens on that key gets it. All handlers of a key share
// one signature, fixed by the first. Add and remove check, combine and store as one step per key,
// so concurrent calls lose nothing. Handler errors are not caught.
//
//   EventSystem::AddListener(NewUIEventEnum::OpenLoginView, this, &Facade::OpenLoginView);  // (std::string)
//   EventSystem::Broadcast<std::string>(NewUIEventEnum::OpenLoginView, "", false);

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>

#include "services/accounts/Features/Accounts/HandlerList.h"

namespace Tandelle::Services::Accounts::Utils {

enum class NewUIEventEnum : std::int32_t {
    OpenPhoneRegisteView = 0, OpenChangeAccountPasswordView = 1, CloseCloudSaveView = 2, OpenLoginView = 3,
    CloseLoginView = 4, OpenChangeEmailView = 5, AddUseAccount = 6,
};

// The main-thread runner a game may supply.
class ILoom {
public:
    virtual ~ILoom() = default;
    virtual void RunOnMainThread(std::function<void()> action, float delayTime) = 0;
    virtual void RunAsyncThread(std::function<void()> action) = 0;
};

class EventSystem {
public:
    class ListenerException : public std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    class BroadcastException : public std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    class LoomException : public std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    template <class... A>
    using Handlers = HandlerList<void(A...)>;
    using Token = std::uint64_t;

    static void SetLoom(std::shared_ptr<ILoom> loom);
    static std::shared_ptr<ILoom> Loom();

    // A member function of an object; removed by the same pair.
    template <class E, class T, class... A>
    static void AddListener(E eventType, T* object, void (T::*method)(A...)) {
        Change<std::decay_t<A>...>(Key(eventType), true, [&](Handlers<std::decay_t<A>...>& list) {
            list.Add(object, method);
        });
    }
    template <class E, class T, class... A>
    static void RemoveListener(E eventType, T* object, void (T::*method)(A...)) {
        Change<std::decay_t<A>...>(Key(eventType), false, [&](Handlers<std::decay_t<A>...>& list) {
            list.Remove(object, method);
        });
    }
    // Any callable of the given argument types; removed by the token it answers.
    template <class... A, class E, class F>
        requires std::is_enum_v<E>
    static Token AddListener(E eventType, F handler) {
        Token token = 0;
        Change<A...>(Key(eventType), true, [&](Handlers<A...>& list) {
            token = list.Add(std::function<void(A...)>(std::move(handler)));
        });
        return token;
    }
    template <class... A, class E>
        requires std::is_enum_v<E>
    static void RemoveListener(E eventType, Token token) {
        Change<A...>(Key(eventType), false, [&](Handlers<A...>& list) { list.Remove(token); });
    }

    // Calls the key's handlers with the arguments, now (onMainThread false) or through the loom.
    template <class... A, class E>
        requires std::is_enum_v<E>
    static void Broadcast(E eventType, std::type_identity_t<A>... args, bool onMainThread) {
        const std::uint32_t key = Key(eventType);
        OnBroadcasting(key);
        std::shared_ptr<Handlers<A...>> list;
        {
            std::lock_guard lock(Mutex());
            auto& table = Table();
            const auto it = table.find(key);
            if (it == table.end()) return;
            if (it->second.signature != typeid(void(A...)) || !it->second.list) throw CreateBroadcastSignatureException(key);
            list = std::static_pointer_cast<Handlers<A...>>(it->second.list);
        }
        auto handlers = list->Snapshot();
        if (handlers.empty()) throw CreateBroadcastSignatureException(key);
        auto call = [handlers = std::move(handlers), ... values = std::move(args)]() {
            for (const auto& h : handlers) (*h)(values...);
        };
        if (!onMainThread) {
            call();
            return;
        }
        const auto loom = Loom();
        if (!loom) throw LoomException("Loom is null,please set loom .");
        loom->RunOnMainThread(std::move(call), 0);
    }

    static BroadcastException CreateBroadcastSignatureException(std::uint32_t key);
    static void OnBroadcasting(std::uint32_t) {}
    // Tests: every key forgotten.
    static void Clear();

    template <class E>
    static std::uint32_t Key(E eventType) {
        return static_cast<std::uint32_t>(static_cast<std::underlying_type_t<E>>(eventType));
    }

private:
    struct Entry {
        std::type_index signature = typeid(void);
        std::size_t arity = 0;
        std::shared_ptr<void> list;  // Handlers<A...>, empty while no handler was ever added
        std::function<bool()> isEmpty;
    };

    static std::mutex& Mutex();
    static std::unordered_map<std::uint32_t, Entry>& Table();
    static std::string SignatureName(std::size_t arity);

    // The add and remove checks and the store, under one lock.
    template <class... A, class F>
    static void Change(std::uint32_t key, bool adding, F&& edit) {
        const std::type_index signature = typeid(void(A...));
        std::lock_guard lock(Mutex());
        auto& table = Table();
        auto it = table.find(key);
        if (adding) {
            if (it == table.end()) it = table.emplace(key, Entry{}).first;
            Entry& entry = it->second;
            if (entry.list && !entry.isEmpty() && entry.signature != signature)
                throw ListenerException("Attempting to add listener with inconsistent signature for event type " +
                                        std::to_string(key) + ". Current listeners have type " +
                                        SignatureName(entry.arity) + " and listener being added has type " +
                                        SignatureName(sizeof...(A)));
            if (!entry.list || entry.signature != signature) {
                auto list = std::make_shared<Handlers<A...>>();
                entry.isEmpty = [raw = list.get()] { return raw->Empty(); };
                entry.list = std::move(list);
                entry.signature = signature;
                entry.arity = sizeof...(A);
            }
            edit(*std::static_pointer_cast<Handlers<A...>>(entry.list));
            return;
        }
        if (it == table.end())
            throw ListenerException("Attempting to remove listener for type \"" + std::to_string(key) +
                                    "\" but Messenger doesn't know about this event type.");
        Entry& entry = it->second;
        if (!entry.list || entry.isEmpty())
            throw ListenerException("Attempting to remove listener with for event type \"" + std::to_string(key) +
                                    "\" but current listener is null.");
        if (entry.signature != signature)
            throw ListenerException("Attempting to remove listener with inconsistent signature for event type " +
                                    std::to_string(key) + ". Current listeners have type " + SignatureName(entry.arity) +
                                    " and listener being removed has type " + SignatureName(sizeof...(A)));
        edit(*std::static_pointer_cast<Handlers<A...>>(entry.list));
        // The key goes once its last handler is gone.
        if (entry.isEmpty()) table.erase(it);
    }
};

}  // namespace Tandelle::Services::Accounts::Utils
