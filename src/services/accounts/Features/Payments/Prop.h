#pragma once

// Turns a claimed order into the game's goods: reads the order's payload as the game's item type,
// hands it to the game's delivery code with a done action, and keeps the order in a pending list
// until that action runs (so a delivery cut short is still on record). Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "json/Json.h"
#include "services/accounts/Features/Payments/PayRecords.h"

namespace Tandelle::Services::Accounts {
class AccountStateManager;
}

namespace Tandelle::Services::Accounts::Features {

class Prop {
public:
    // The pending goods list's stored-settings tag: the key is "#" and the game id.
    static constexpr const char* CacheTag = "";

    // Takes the account state as it is now (the account SDK is bootstrapped before).
    Prop();

    // A claimed order is put on the pending list, its payload read as T and handed to `transaction`
    // with the done action that takes it off the list again. Any other status is only logged. A
    // payload that is missing or is no T throws here, and the order stays on the list.
    template <class T>
    void Receive(const Tandelle::Payment::V1::Order& order,
                 const std::function<void(const T& item, std::function<void()> done)>& transaction) {
        ReceivePayload(order, [&](const std::string& payload, std::function<void()> done) {
            const T item = platform::FromJson<T>(payload);
            if (transaction) transaction(item, std::move(done));
        });
    }

private:
    void ReceivePayload(const Tandelle::Payment::V1::Order& order,
                        const std::function<void(const std::string& payload, std::function<void()> done)>& deliver);
    Tandelle::Payment::V1::Order UpsertOrderInCache(const Tandelle::Payment::V1::Order& order);

    std::shared_ptr<AccountStateManager> StateManager;
};

}  // namespace Tandelle::Services::Accounts::Features
