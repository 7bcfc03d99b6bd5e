/*
 * Records a claimed order in the stored pending list before its payload goes to the delivery code,
 * and removes it when that code calls the done action. Each change reads the whole list from the
 * settings cache and writes it back, so no copy is held in memory between calls.
 */
#include "services/accounts/Features/Payments/Prop.h"

#include <stdexcept>
#include <vector>

#include "engine/Debug.h"
#include "json/JsonError.h"
#include "services/accounts/Features/Payments/StoredList.h"
#include "services/accounts/StateManager/AccountStateManager.h"
#include "services/core/Libs/CacheAdaptor/DataHelper.h"

namespace Tandelle::Services::Accounts::Features {

namespace {

using Tandelle::Payment::V1::Order;
using Tandelle::Payment::V1::OrderStatus;

// Throws when there is no account state or cache, so delivery never starts without a place to
// record the order.
Core::Libs::SdkCache& CacheOf(const std::shared_ptr<AccountStateManager>& manager) {
    if (!manager || !manager->Front().Cache) throw std::logic_error("the account SDK has no settings cache");
    return *manager->Front().Cache;
}

std::vector<Order> ReadPending(Core::Libs::SdkCache& cache) {
    return detail::ReadStoredList<Order>(cache, Prop::CacheTag, "Prop.unreadable");
}

void SavePending(Core::Libs::SdkCache& cache, const std::vector<Order>& orders) {
    detail::SaveStoredList(cache, Prop::CacheTag, orders);
}

}  // namespace

Prop::Prop() : StateManager(AccountStateManager::Instance.load()) {}

void Prop::ReceivePayload(const Order& order,
                          const std::function<void(const std::string& payload, std::function<void()> done)>& deliver) {
    if (order.Status != OrderStatus::Claimed) {
        engine::Debug::Log("Receive: " + std::to_string(order.Id) + " " +
                           std::string(platform::EnumName(order.Status).value_or(std::to_string(static_cast<int>(order.Status)))));
        return;
    }
    // Must come before the payload check and the delivery: if either throws, the order is already
    // stored.
    UpsertOrderInCache(order);
    if (!order.Payload) throw platform::JsonError("the order has no payload");
    // The done action may run after this Prop is gone: it holds the account state itself.
    auto done = [manager = StateManager, id = order.Id] {
        auto& cache = CacheOf(manager);
        // Read again at this point, because other orders may have been added or finished since the
        // delivery began.
        auto orders = ReadPending(cache);
        // Removes every entry with this id, so an order received twice leaves with one call; a
        // repeated call finds nothing to remove.
        std::erase_if(orders, [&](const Order& pending) { return pending.Id == id; });
        SavePending(cache, orders);
    };
    deliver(*order.Payload, std::move(done));
}

Order Prop::UpsertOrderInCache(const Order& order) {
    const std::string id = std::to_string(order.Id);
    engine::Debug::Log("UpsertOrderInCache: " + id);
    auto& cache = CacheOf(StateManager);
    auto orders = ReadPending(cache);
    engine::Debug::Log("UpsertOrderInCache.GetOriginOrders: " + id);
    // Appends without looking for an earlier entry of the same id.
    orders.push_back(order);
    SavePending(cache, orders);
    engine::Debug::Log("UpsertOrderInCache.SaveObject: " + id);
    return order;
}

}  // namespace Tandelle::Services::Accounts::Features
