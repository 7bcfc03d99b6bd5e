/*
 * Keeps orders in a stored list and tells the store about delivered purchases without repeating an
 * id. Every change to the list reads it whole, edits the copy and writes it back under the same
 * key. UpsertOrderInCache adds or refreshes an entry, and ConfirmOrder takes it out again once the
 * order is claimed.
 */
#include <algorithm>

#include "engine/Debug.h"
#include "services/accounts/Features/Payments/PaymentCore.h"
#include "services/accounts/Features/Payments/StoredList.h"

namespace Tandelle::Services::Accounts::Features::detail {

void PaymentCore::ConfirmOrder(const Order& order) {
    // The status tested is that of the order passed in, not of the cached copy. An order passed as
    // Paid leaves the list untouched.
    if (order.Status != V1::OrderStatus::Claimed) return;
    auto orders = ReadOrders();
    std::erase_if(orders, [&](const Order& cached) { return cached.Id == order.Id; });
    SaveOrders(orders);
}

Order PaymentCore::UpsertOrderInCache(const Order& order) {
    const std::string id = std::to_string(order.Id);
    engine::Debug::Log("UpsertOrderInCache: " + id);
    // A claimed order is the player's whether or not it can be written down: a settings store that
    // cannot be written must not turn a won claim into a failed one.
    try {
        auto orders = ReadOrders();
        engine::Debug::Log("UpsertOrderInCache.GetOriginOrders: " + id);
        const auto first = std::find_if(orders.begin(), orders.end(), [&](const Order& o) { return o.Id == order.Id; });
        if (first == orders.end()) {
            orders.push_back(order);
        } else {
            *first = order;
            // The first match keeps its place and takes the new value, and later duplicates go.
            // Cached ids 5, 7, 5 become 5, 7 after an upsert of 5.
            orders.erase(std::remove_if(std::next(first), orders.end(), [&](const Order& o) { return o.Id == order.Id; }),
                         orders.end());
        }
        SaveOrders(orders);
        engine::Debug::Log("UpsertOrderInCache.SaveObject: " + id);
    } catch (const std::exception& e) {
        engine::Debug::LogError("UpsertOrderInCache: the order cache cannot be written, order " + id + ": " + e.what());
    }
    return order;
}

std::vector<Order> PaymentCore::ReadOrders() {
    return ReadStoredList<Order>(Cache(), Payment::CacheTag, std::string(Payment::CacheTag) + ".unreadable");
}

void PaymentCore::SaveOrders(const std::vector<Order>& orders) { SaveStoredList(Cache(), Payment::CacheTag, orders); }

void PaymentCore::ConfirmToStore(const std::string& storeOrderId) { ConfirmOnce(GetPayAgent(), storeOrderId); }

void PaymentCore::ConfirmOnce(const engine::Ref<BasePayAgent>& agent, const std::string& storeOrderId) {
    {
        std::lock_guard lock(confirmedMutex_);
        // insert yields false for an id already in the set, so of two racing callers only one gets
        // past. The lock ends with this block, and the agent is called without it.
        if (!confirmed_.insert(storeOrderId).second) return;
    }
    agent->callConfirmPaySuccess(storeOrderId);
}

}  // namespace Tandelle::Services::Accounts::Features::detail
