/*
 * Restores a player's purchases by joining two lists: the store's own history and the orders known
 * to the service. Store orders that carry a purchase token are confirmed, consumed or claimed
 * according to the matching service order, and newly claimed orders replace their older entries in
 * the result. A filter then removes store orders that are already accounted for, with the help of
 * a stored list of ids seen in earlier restores. A failed service list ends the restore before the
 * store is told anything, whereas a failed store history only counts as empty.
 */
#include <algorithm>

#include "corekit/Utils/CommonUtils/LogUtils.h"
#include "engine/Debug.h"
#include "services/accounts/Features/Payments/PaymentCore.h"
#include "services/accounts/Features/Payments/StoredList.h"
#include "text/Format.h"

namespace Tandelle::Services::Accounts::Features::detail {

// A missing login is returned as an error answer, while a missing pay agent leaves through the
// stream's error channel, so callers have to handle both.
rx::Observable<RestoreOrdersAnswer> PaymentCore::RestoreOrders() {
    const std::int64_t userId = StateManager()->State->User.Id;
    if (userId == 0)
        return Just(Err<RestoreOrdersResult>(ListOrderErrorKind::UnknownError,
                                             std::make_exception_ptr(std::runtime_error("no player is logged in"))));
    // One agent for every store call of this restore.
    engine::Ref<BasePayAgent> agent;
    try {
        agent = GetPayAgent();
    } catch (const std::exception&) {
        return rx::Observable<RestoreOrdersAnswer>::Throw(std::current_exception());
    }
    auto self = shared_from_this();
    // Asked at every restore: the store's history changes between restores.
    auto history = self->StoreHistory(agent, userId);
    auto listed = ListOrderRun();
    // Zip needs one value from each side. StoreHistory turns a timeout or failure into an empty
    // list, so a silent store cannot hold up or fail the service's part.
    return RunOnce(rx::Zip(history, listed).SelectMany(
        [self, agent](const std::tuple<std::vector<LegacyOrder>, ListedOrders>& both) -> rx::Observable<RestoreOrdersAnswer> {
            return self->SettleRestore(agent, std::get<0>(both), std::get<1>(both));
        }));
}

// The optional separates "no answer" from "an empty history". Both return an empty list, but only
// a real answer replaces the cached one.
rx::Observable<std::vector<LegacyOrder>> PaymentCore::StoreHistory(const engine::Ref<BasePayAgent>& agent, std::int64_t userId) {
    using History = std::optional<std::vector<ParamPay>>;
    auto self = shared_from_this();
    return rx::Observable<std::vector<ParamPay>>::FromTask(agent->callGetHistoryOrders(std::to_string(userId)))
        .Select([](const std::vector<ParamPay>& list) { return History(list); })
        .Timeout(Settings.HistoryTimeLimit)
        .template Catch<rx::TimeoutException>([](const rx::TimeoutException&) {
            engine::Debug::Log("[中台] 获取原生订单信息超时！");
            return Just(History());
        })
        .Catch([](std::exception_ptr error) {
            engine::Debug::LogError("the store's history failed: " + ExceptionMessage(error));
            return Just(History());
        })
        .ObserveOnMainThread()
        .Select([self, userId](const History& answer) {
            // Returns before the cache is touched, so a timeout keeps the history remembered from
            // the last successful call.
            if (!answer) return std::vector<LegacyOrder>();
            engine::Debug::Log(platform::Format("[中台] 获取原生订单信息成功！数量：{0}", answer->size()));
            std::vector<LegacyOrder> orders;
            for (const ParamPay& entry : *answer) {
                LegacyOrder order;
                order.ProductId = Text(entry.productId);
                order.ThirdPartyOrderId = Text(entry.channelOrderId);
                order.PurchaseToken = Text(entry.purchaseToken);
                order.OrderId = Text(entry.orderId);
                // An unreadable date falls back to a default time instead of dropping the purchase
                // from the list.
                order.Created_at = platform::DateTimeOffset::Parse(entry.dateTimeOffset).value_or(platform::DateTimeOffset());
                order.Extra = Text(entry.extra);
                orders.push_back(std::move(order));
            }
            // Stored under the user id the history was requested for, even if the login has
            // changed by the time the answer arrives.
            self->State.LegacyOrdersCache[userId] = orders;
            return orders;
        });
}

// The sort is stable, so orders created at the same moment keep the order they came in.
void PaymentCore::NewestFirst(std::vector<ClientOrder>& orders) {
    std::stable_sort(orders.begin(), orders.end(),
                     [](const ClientOrder& a, const ClientOrder& b) { return b.Order.Created_at < a.Order.Created_at; });
}

rx::Observable<RestoreOrdersAnswer> PaymentCore::SettleRestore(const engine::Ref<BasePayAgent>& agent, std::vector<LegacyOrder> legacy,
                                                  const ListedOrders& listed) {
    // Without the service's list nothing can be matched, so this returns before any order is
    // confirmed, consumed or claimed.
    if (!listed.answer->IsOk())
        return Just(std::make_shared<const RestoredOrderResult>(RestoredOrderResult::Err(listed.answer->Error)));
    RestoreOrdersResult result;
    result.Orders = listed.answer->Data;
    NewestFirst(result.Orders);
    // Text order, descending; the orders without a service id last.
    std::stable_sort(legacy.begin(), legacy.end(), [](const LegacyOrder& a, const LegacyOrder& b) {
        // Ids are compared as text and not as numbers: "10", "" and "9" end up as "9", "10", "".
        if (a.OrderId.empty() != b.OrderId.empty()) return b.OrderId.empty();
        return a.OrderId > b.OrderId;
    });
    result.LegacyOrders = std::move(legacy);

    // Only these copies go to the store and claim steps. Orders without a token stay in
    // result.LegacyOrders and still pass through the filter.
    std::vector<LegacyOrder> withToken;
    for (const LegacyOrder& order : result.LegacyOrders)
        if (!order.PurchaseToken.empty()) withToken.push_back(order);
    engine::Debug::Log(platform::Format("ordersWithPurchaseToken.Count: {0}", withToken.size()));
    auto self = shared_from_this();
    if (withToken.empty()) {
        engine::Debug::Log(platform::Format("[中台] 未过滤 LegacyOrders count: {0}", result.LegacyOrders.size()));
        return Just(self->Filtered(agent, std::move(result)));
    }
    std::vector<Order> orders;
    for (const ClientOrder& entry : result.Orders) orders.push_back(entry.Order);
    return IAPOrdersPatch(agent, std::move(withToken), orders, listed.complete)
        .Select([self, agent, listedResult = std::move(result)](const std::vector<Order>& restored) {
            engine::Debug::Log(platform::Format("restoredIAPOrders count: {0}", restored.size()));
            // The captured result is const inside this lambda, so a copy is made to edit.
            RestoreOrdersResult result = listedResult;
            // The outdated entries go first and the claimed versions are appended after them. With
            // 7 (Placed) and 5 listed and 7 restored, the list becomes 5, 7 (Claimed);
            // FilterOrders sorts it by date again afterwards.
            for (const Order& order : restored)
                std::erase_if(result.Orders, [&](const ClientOrder& entry) { return entry.Order.Id == order.Id; });
            for (const Order& order : restored) {
                result.Orders.push_back(ClientOrder{order, false});
                self->journal_.HandedOver(self->Cache(), order.Id);
            }
            return self->Filtered(agent, std::move(result));
        });
}

// The last step of both paths, with or without claims, so the two return lists filtered and sorted
// in the same way.
RestoreOrdersAnswer PaymentCore::Filtered(const engine::Ref<BasePayAgent>& agent, RestoreOrdersResult result) {
    auto [orders, legacy] = FilterOrders(agent, std::move(result.Orders), std::move(result.LegacyOrders));
    engine::Debug::Log(platform::Format("LegacyOrders count: {0}", legacy.size()));
    return Ok<RestoreOrdersResult, ListOrderErrorKind>(RestoreOrdersResult{std::move(orders), std::move(legacy)});
}

// An agent without a config counts as Unknown, which is in neither of the two lists below, so its
// store orders are returned unfiltered.
CoreKit::Config::UniversalSdkType PaymentCore::TypeOf(const engine::Ref<BasePayAgent>& agent) {
    return agent->agentConfig ? agent->agentConfig->universalType : CoreKit::Config::UniversalSdkType::Unknown;
}

bool PaymentCore::CheckIfFilterLegacyOrders(const engine::Ref<BasePayAgent>& agent) {
    using enum CoreKit::Config::UniversalSdkType;
    const auto type = TypeOf(agent);
    return type == Apple || type == ZedazEva || type == GooglePlay || type == GlobalAggregation;
}

// One type fewer than in CheckIfFilterLegacyOrders. The type left out gets the first filter but
// does not use the stored list of bound ids.
bool PaymentCore::IsNeedFilterBindLegacyOrders(const engine::Ref<BasePayAgent>& agent) {
    using enum CoreKit::Config::UniversalSdkType;
    const auto type = TypeOf(agent);
    return type == Apple || type == GooglePlay || type == GlobalAggregation;
}

// Keeps only store orders that nothing else accounts for. Given a service order with store id "A",
// and store orders A, B with an order id and C without one, A and B are dropped and C stays. For
// some agent types C is then also checked against the ids stored by earlier restores.
std::pair<std::vector<ClientOrder>, std::vector<LegacyOrder>> PaymentCore::FilterOrders(const engine::Ref<BasePayAgent>& agent,
                                                                           std::vector<ClientOrder> orders,
                                                                           std::vector<LegacyOrder> legacyOrders) {
    NewestFirst(orders);
    if (!CheckIfFilterLegacyOrders(agent)) return {std::move(orders), std::move(legacyOrders)};
    std::set<std::string> ids;
    for (const ClientOrder& entry : orders)
        if (entry.Order.Third_party_order_id) ids.insert(*entry.Order.Third_party_order_id);
    std::vector<LegacyOrder> kept;
    for (const LegacyOrder& order : legacyOrders) {
        if (ids.contains(order.ThirdPartyOrderId)) continue;
        // An order id that is present but has no match in the service's list marks a purchase made
        // under another account, so it is not shown to this player.
        if (order.OrderId.empty()) kept.push_back(order);
        else CoreKit::Util::LogUtils::ShowLog("非该Tandelle账号下的新订单，已将其过滤 orderid: " + order.OrderId);
    }
    if (!IsNeedFilterBindLegacyOrders(agent)) return {std::move(orders), std::move(kept)};

    engine::Debug::Log("Filter Bind Legacy Orders Start");
    std::vector<std::string> bound = ReadBound();
    const std::set<std::string> boundBefore(bound.begin(), bound.end());
    for (const LegacyOrder& order : legacyOrders) {
        // Picks store orders without an order id that the service nevertheless knows by their
        // store id. Remembering them lets a later restore drop them even when its service list no
        // longer shows the match.
        if (!order.OrderId.empty() || !ids.contains(order.ThirdPartyOrderId) || boundBefore.contains(order.ThirdPartyOrderId))
            continue;
        engine::Debug::Log("Find A Bind Order Need To Cache, ThirdPartyOrderId: " + order.ThirdPartyOrderId);
        bound.push_back(order.ThirdPartyOrderId);
    }
    SaveBound(bound);
    const std::set<std::string> all(bound.begin(), bound.end());
    // Ids added in this run cannot match here, since kept already excludes everything in ids. What
    // is removed now was stored by an earlier restore.
    std::erase_if(kept, [&](const LegacyOrder& order) {
        if (!all.contains(order.ThirdPartyOrderId)) return false;
        engine::Debug::Log("Find A Already Bind Order, ThirdPartyOrderId: " + order.ThirdPartyOrderId + " Filed");
        return true;
    });
    return {std::move(orders), std::move(kept)};
}

std::vector<std::string> PaymentCore::ReadBound() {
    return ReadStoredList<std::string>(Cache(), Payment::CacheTagLegacy, std::string(Payment::CacheTagLegacy) + ".unreadable");
}

void PaymentCore::SaveBound(const std::vector<std::string>& bound) { SaveStoredList(Cache(), Payment::CacheTagLegacy, bound); }

// Confirming must come before consuming, because SubjoinConseme removes entries that
// SubjoinConfirm still has to see. The list is a copy, so those removals do not affect the store
// orders returned to the caller.
rx::Observable<std::vector<Order>> PaymentCore::IAPOrdersPatch(const engine::Ref<BasePayAgent>& agent, std::vector<LegacyOrder> nativeOrders,
                                                  const std::vector<Order>& orders, bool listComplete) {
    engine::Debug::Log("RestoreOrders: IAPOrdersPatch.BatchClaimOrders");
    SubjoinConfirm(agent, nativeOrders, orders, listComplete);
    SubjoinConseme(agent, nativeOrders, orders);
    std::vector<std::pair<Order, std::string>> claims;
    for (const Order& order : orders) {
        // Only Placed orders are claimed here. Order 42 needs a store entry with order id "42" and
        // a token, and that entry's extra text is sent along with the claim.
        if (order.Status != V1::OrderStatus::Placed) continue;
        const std::string id = std::to_string(order.Id);
        const auto native = std::find_if(nativeOrders.begin(), nativeOrders.end(), [&](const LegacyOrder& n) {
            return n.OrderId == id && !n.PurchaseToken.empty();
        });
        if (native != nativeOrders.end()) claims.emplace_back(order, native->Extra);
    }
    return BatchClaimOrders(std::move(claims));
}

// Closes store purchases that need no further claim. A match that is not yet Claimed is left
// unconfirmed for the claim that follows, and an entry without an order id is only logged, as
// there is nothing to link it by.
void PaymentCore::SubjoinConfirm(const engine::Ref<BasePayAgent>& agent, const std::vector<LegacyOrder>& nativeOrders,
                                 const std::vector<Order>& orders, bool listComplete) {
    std::vector<BasePayAgent::CacheOrderInfo> keyStore;
    for (const LegacyOrder& native : nativeOrders) {
        if (native.OrderId.empty()) engine::Debug::Log("old order ! native order id :" + native.ThirdPartyOrderId);
        const auto match = std::find_if(orders.begin(), orders.end(),
                                        [&](const Order& o) { return std::to_string(o.Id) == native.OrderId; });
        if (match != orders.end()) {
            if (match->Status == V1::OrderStatus::Claimed) ConfirmOnce(agent, native.ThirdPartyOrderId);
        } else if (!native.OrderId.empty()) {
            // Another account's order, as far as a whole list can tell: a list with failed
            // claims leaves it for the next restore rather than close this player's purchase.
            if (!listComplete) {
                engine::Debug::Log("order list incomplete: store order left unconfirmed, order id: " + native.OrderId);
                continue;
            }
            ConfirmOnce(agent, native.ThirdPartyOrderId);
            // Collected here and handed over in one call after the loop, so the agent gets all
            // unmatched orders together with their tokens and extras.
            keyStore.push_back(BasePayAgent::CacheOrderInfo{native.ProductId, native.ThirdPartyOrderId, native.PurchaseToken,
                                                            native.OrderId, native.Created_at.ToString(), native.Extra});
        } else {
            engine::Debug::Log(" native order can not link tandelle  :" + native.OrderId);
        }
    }
    if (!keyStore.empty()) agent->callSaveOrder2KeyChain(keyStore);
}

// Consumes store purchases whose service order is already Claimed and takes them off the list, so
// the search for claims that follows does not meet them again. Matching uses the store's id, not
// the service's.
void PaymentCore::SubjoinConseme(const engine::Ref<BasePayAgent>& agent, std::vector<LegacyOrder>& nativeOrders,
                           const std::vector<Order>& orders) {
    std::vector<std::size_t> noted;
    for (const Order& order : orders) {
        if (!order.Third_party_order_id) continue;
        const auto native = std::find_if(nativeOrders.begin(), nativeOrders.end(), [&](const LegacyOrder& n) {
            return n.ThirdPartyOrderId == *order.Third_party_order_id;
        });
        if (native == nativeOrders.end() || order.Status != V1::OrderStatus::Claimed) continue;
        agent->callConsumeChannelOrder(native->ThirdPartyOrderId);
        const auto index = static_cast<std::size_t>(native - nativeOrders.begin());
        // Two service orders may share one store id. Noting the index twice would make the loop
        // below erase a neighbouring entry as well.
        if (std::find(noted.begin(), noted.end(), index) == noted.end()) noted.push_back(index);
    }
    // Sorting through reverse iterators gives descending order. For indexes 1 and 3, erasing 3
    // first leaves 1 valid, whereas erasing 1 first would move the other entry to 2.
    std::sort(noted.rbegin(), noted.rend());
    for (const std::size_t index : noted) {
        engine::Debug::Log("Remove Old Order" + nativeOrders[index].ThirdPartyOrderId);
        nativeOrders.erase(nativeOrders.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

// Starts the claims together and continues when all have answered. A failed claim is left out of
// the returned list, so its order keeps the entry it had in the service's list.
rx::Observable<std::vector<Order>> PaymentCore::BatchClaimOrders(std::vector<std::pair<Order, std::string>> claims) {
    if (claims.empty()) return Just(std::vector<Order>());
    std::vector<rx::Observable<ClaimOrderAnswer>> running;
    for (const auto& [order, extra] : claims) running.push_back(ClaimOrReadBack(order.Id, extra));
    auto self = shared_from_this();
    return rx::WhenAll(std::move(running)).ObserveOnMainThread().Select([self](const std::vector<ClaimOrderAnswer>& answers) {
        std::vector<Order> restored;
        // Runs after the switch to the main thread, so the cache is updated there and not on
        // whichever thread finished a claim.
        for (const auto& answer : answers)
            if (answer && answer->IsOk()) restored.push_back(self->UpsertOrderInCache(answer->Data));
        return restored;
    });
}

}  // namespace Tandelle::Services::Accounts::Features::detail
