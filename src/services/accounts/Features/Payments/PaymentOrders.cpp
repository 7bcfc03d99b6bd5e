#include <algorithm>

#include "engine/Debug.h"
#include "json/EnumNames.h"
#include "services/accounts/Features/Payments/PaymentCore.h"
#include "services/accounts/Features/Payments/PaymentExtensions.h"
#include "task/MainThreadDispatcher.h"
#include "text/Format.h"

namespace Tandelle::Services::Accounts::Features::detail {

rx::Observable<std::optional<Order>> PaymentCore::ReadBackClaimed(std::int64_t orderId, const PayFailure<ClaimOrderErrorKind>& refusal) {
    engine::Debug::Log("order " + std::to_string(orderId) + " may be claimed by a lost reply; reading it back");
    // The claim's refusal confirmed the store order already when it named it.
    const bool confirmedByRefusal = RefusalOf(refusal.Exception).thirdPartyOrderId.has_value();
    auto self = shared_from_this();
    return QueryOrder(orderId).Select([self, orderId, confirmedByRefusal](const QueryOrderAnswer& answer) -> std::optional<Order> {
        if (!answer->IsOk() || answer->Data.Status != V1::OrderStatus::Claimed) return std::nullopt;
        if (!self->NoOtherClaimOf(orderId)) return std::nullopt;
        self->MarkClaimed(orderId);
        const Order& order = answer->Data;
        self->UpsertOrderInCache(order);
        if (!confirmedByRefusal && order.Third_party_order_id) self->ConfirmToStore(*order.Third_party_order_id);
        return order;
    });
}

rx::Observable<ClaimOrderAnswer> PaymentCore::ListedClaim(std::int64_t orderId) {
    auto self = shared_from_this();
    return ClaimOrder(orderId, "").SelectMany([self, orderId](const ClaimOrderAnswer& answer) -> rx::Observable<ClaimOrderAnswer> {
        if (answer->IsOk()) return Just(answer);
        const auto& failure = answer->Error;
        const bool unsure = failure.Error == ClaimOrderErrorKind::OrderAlreadyClaimed ||
                            (failure.Exception && MayHaveBeenServed(failure.Exception));
        if (!unsure || !self->NoOtherClaimOf(orderId)) return Just(answer);
        return self->ReadBackClaimed(orderId, failure).Select([answer](const std::optional<Order>& order) -> ClaimOrderAnswer {
            return order ? Ok<Order, ClaimOrderErrorKind>(*order) : answer;
        });
    });
}

void PaymentCore::ClaimStarted(std::int64_t orderId) {
    std::lock_guard lock(claims_.mutex);
    ++claims_.running[orderId];
}

void PaymentCore::ClaimEnded(std::int64_t orderId, bool claimed) {
    std::lock_guard lock(claims_.mutex);
    if (--claims_.running[orderId] <= 0) claims_.running.erase(orderId);
    if (claimed) claims_.claimed.insert(orderId);
}

void PaymentCore::MarkClaimed(std::int64_t orderId) {
    std::lock_guard lock(claims_.mutex);
    claims_.claimed.insert(orderId);
}

bool PaymentCore::NoOtherClaimOf(std::int64_t orderId) {
    std::lock_guard lock(claims_.mutex);
    return claims_.bulkRunning == 0 && !claims_.running.contains(orderId) && !claims_.claimed.contains(orderId);
}

rx::Observable<RawClaimAnswer> PaymentCore::ClaimOrderRaw(std::int64_t orderId, const std::string& extra) {
    engine::Debug::Log("ClaimOrder: " + std::to_string(orderId));
    V1::ClaimRequest request;
    request.Order_id = orderId;
    request.Claim_extra = extra;
    auto self = shared_from_this();
    ClaimStarted(orderId);
    // Once per claim, however often its answer is observed.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    auto end = [self, orderId, ended](bool claimed) {
        if (!ended->exchange(true)) self->ClaimEnded(orderId, claimed);
    };
    return rx::Observable<V1::ClaimReply>::FromTask(Client->ClaimAsync(request))
        .ObserveOnMainThread()
        .Select([self, end](const V1::ClaimReply& reply) -> RawClaimAnswer {
            end(reply.Order && reply.Order->Status == V1::OrderStatus::Claimed);
            if (!reply.Order) {
                engine::Debug::Log("ClaimOrder.result: no order");
                return Ok<std::optional<Order>, ClaimOrderErrorKind>(std::nullopt);
            }
            const Order& order = *reply.Order;
            self->UpsertOrderInCache(order);
            engine::Debug::Log(platform::Format("ClaimOrder.result: {0} status:{1}", std::to_string(order.Id),
                                                std::string(platform::EnumName(order.Status).value_or("?"))));
            engine::Debug::Log("Third_party_order_id:" + Text(order.Third_party_order_id));
            // Only goods the player now has are confirmed: a store that hears of delivery refunds nothing.
            if (order.Status == V1::OrderStatus::Claimed && order.Third_party_order_id)
                self->ConfirmToStore(*order.Third_party_order_id);
            return Ok<std::optional<Order>, ClaimOrderErrorKind>(order);
        })
        .Catch([self, end](std::exception_ptr error) -> rx::Observable<RawClaimAnswer> {
            end(false);
            const ServiceRefusal refusal = RefusalOf(error);
            if (!refusal.isApi) return Just(Err<std::optional<Order>>(ClaimOrderErrorKind::UnknownError, error));
            ClaimOrderErrorKind kind = ClaimOrderErrorKind::UnknownError;
            switch (refusal.code) {
                case 1: kind = ClaimOrderErrorKind::InvalidArguments; break;
                case 2: kind = ClaimOrderErrorKind::OrderNotFound; break;
                case 3: kind = ClaimOrderErrorKind::OrderAlreadyClaimed; break;
                case 20001: kind = ClaimOrderErrorKind::OrderClosed; break;
                case 20002: kind = ClaimOrderErrorKind::OrderNotClaimable; break;
                case 20003: {
                    kind = ClaimOrderErrorKind::OrderAlreadyClaimed;
                    if (refusal.thirdPartyOrderId) self->ConfirmToStore(*refusal.thirdPartyOrderId);
                    break;
                }
                default: break;
            }
            return Just(Err<std::optional<Order>>(kind, error));
        });
}

rx::Observable<ClaimOrderAnswer> PaymentCore::ClaimOrder(std::int64_t orderId, const std::string& extra) {
    return ClaimOrderRaw(orderId, extra).Select([](const RawClaimAnswer& answer) -> ClaimOrderAnswer {
        if (!answer->IsOk()) return std::make_shared<const ClaimOrderResult>(ClaimOrderResult::Err(answer->Error));
        if (!answer->Data) return Err<Order>(ClaimOrderErrorKind::OrderNotFound);
        return Ok<Order, ClaimOrderErrorKind>(*answer->Data);
    });
}

rx::Observable<QueryOrderAnswer> PaymentCore::QueryOrder(std::int64_t orderId) {
    V1::QueryOrderRequest request;
    request.Order_id = orderId;
    return rx::Observable<V1::QueryOrderReply>::FromTask(Client->QueryOrderAsync(request))
        .ObserveOnMainThread()
        .Select([](const V1::QueryOrderReply& reply) -> QueryOrderAnswer {
            if (!reply.Order) return Err<Order>(QueryOrderErrorKind::OrderNotFound);
            return Ok<Order, QueryOrderErrorKind>(*reply.Order);
        })
        .Catch([](std::exception_ptr error) { return Just(Err<Order>(QueryOrderErrorKind::UnknownError, error)); });
}

rx::Observable<ListOrderAnswer> PaymentCore::ListOrder() {
    return ListOrderRun().Select([](const ListedOrders& listed) { return listed.answer; });
}

rx::Observable<PaymentCore::ListedOrders> PaymentCore::ListOrderRun() {
    std::vector<std::int64_t> cached;
    for (const Order& order : ReadOrders()) cached.push_back(order.Id);
    auto self = shared_from_this();
    return rx::Observable<V1::ListOrderReply>::FromTask(Client->ListOrderAsync(V1::ListOrderRequest{}))
        .ObserveOnMainThread()
        .SelectMany([self, cached](const V1::ListOrderReply& reply) -> rx::Observable<ListedOrders> {
            std::vector<rx::Observable<ClaimOrderAnswer>> claims;
            for (const Order& order : reply.Orders)
                if (order.Status == V1::OrderStatus::Paid) claims.push_back(self->ListedClaim(order.Id));
            auto build = [self, cached, reply](const std::vector<ClaimOrderAnswer>& answers) -> ListedOrders {
                std::vector<Order> claimed;
                bool complete = true;
                for (const auto& answer : answers) {
                    if (answer && answer->IsOk()) claimed.push_back(self->UpsertOrderInCache(answer->Data));
                    else complete = false;
                }
                std::vector<ClientOrder> out;
                for (const Order& order : reply.Orders) {
                    ClientOrder entry{order, false};
                    if (order.Status == V1::OrderStatus::Paid) {
                        const auto found = std::find_if(claimed.begin(), claimed.end(),
                                                        [&](const Order& c) { return c.Id == order.Id; });
                        if (found != claimed.end()) entry.Order = *found;
                    }
                    entry.Received = order.Status == V1::OrderStatus::Claimed &&
                                     std::find(cached.begin(), cached.end(), order.Id) == cached.end();
                    out.push_back(std::move(entry));
                }
                return {Ok<std::vector<ClientOrder>, ListOrderErrorKind>(std::move(out)), complete};
            };
            if (claims.empty()) return Just(build({}));
            return rx::WhenAll(std::move(claims)).ObserveOnMainThread().Select(build);
        })
        .Catch([](std::exception_ptr error) {
            return Just(ListedOrders{Err<std::vector<ClientOrder>>(ListOrderErrorKind::UnknownError, error), false});
        });
}

rx::Observable<ListUnclaimedOrderAnswer> PaymentCore::ListUnclaimedOrder() {
    auto self = shared_from_this();
    return rx::Observable<V1::ListOrderReply>::FromTask(Client->ListUnshippedOrdersAsync())
        .ObserveOnMainThread()
        .Select([self](const V1::ListOrderReply& reply) -> ListUnclaimedOrderAnswer {
            std::vector<Order> orders;
            for (const Order& order : reply.Orders) orders.push_back(self->UpsertOrderInCache(order));
            return Ok<std::vector<Order>, ListOrderErrorKind>(std::move(orders));
        })
        .Catch([](std::exception_ptr error) {
            return Just(Err<std::vector<Order>>(ListOrderErrorKind::UnknownError, error));
        });
}

platform::Task<ClaimUnShippedOrdersResult> PaymentCore::ClaimUnShippedOrders() {
    auto self = shared_from_this();
    const bool onMain = platform::MainThreadDispatcher::Instance().IsMainThread();
    std::optional<V1::ListOrderReply> reply;
    std::exception_ptr error;
    self->BulkClaim(+1);
    try {
        reply = co_await self->Client->ClaimUnshippedOrdersAsync();
    } catch (...) {
        error = std::current_exception();
    }
    if (reply)
        for (const Order& order : reply->Orders)
            if (order.Status == V1::OrderStatus::Claimed) self->MarkClaimed(order.Id);
    self->BulkClaim(-1);
    if (onMain) co_await platform::OnMainThread();
    if (reply) {
        std::vector<Order> orders;
        for (const Order& order : reply->Orders) {
            orders.push_back(self->UpsertOrderInCache(order));
            // Delivered now: the store may close its order.
            if (order.Status == V1::OrderStatus::Claimed && order.Third_party_order_id)
                self->ConfirmToStore(*order.Third_party_order_id);
        }
        co_return ClaimUnShippedOrdersResult::Ok(std::move(orders));
    }
    PayFailure<ClaimOrderErrorKind> failure;
    failure.Exception = error;
    const ServiceRefusal refusal = RefusalOf(error);
    if (refusal.isApi && refusal.code == 1) failure.Error = ClaimOrderErrorKind::InvalidArguments;
    else if (refusal.isApi && refusal.code == 3) failure.Error = ClaimOrderErrorKind::OrderAlreadyClaimed;
    else {
        engine::Debug::LogError("ClaimUnShippedOrders: " + ExceptionMessage(error));
        failure.Error = ClaimOrderErrorKind::UnknownError;
    }
    co_return ClaimUnShippedOrdersResult::Err(std::move(failure));
}

void PaymentCore::BulkClaim(int delta) {
    std::lock_guard lock(claims_.mutex);
    claims_.bulkRunning += delta;
}

}  // namespace Tandelle::Services::Accounts::Features::detail
