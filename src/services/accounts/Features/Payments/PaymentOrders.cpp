/*
 * Claims paid orders at the service, lists and queries them, and recovers claims whose reply was
 * lost. A claim is journalled before it is sent; its reply then updates the cache and, if the
 * order is claimed, confirms the store purchase. When a failure leaves the outcome open, the order
 * is queried and accepted only if the service shows it as Claimed and MayReadBack agrees. The
 * paths share claims_, guarded by its mutex, which holds the single claims running, the orders
 * already won and the number of bulk claims under way.
 */
#include <algorithm>
#include <set>

#include "engine/Debug.h"
#include "json/EnumNames.h"
#include "services/accounts/Features/Payments/PaymentCore.h"
#include "services/accounts/Features/Payments/PaymentExtensions.h"
#include "task/MainThreadDispatcher.h"
#include "text/Format.h"

namespace Tandelle::Services::Accounts::Features::detail {

// Yields the order only when this call may deliver it. A failed query, another status or a
// competing claim all give nullopt, and the caller then falls back on its own answer.
rx::Observable<std::optional<Order>> PaymentCore::ReadBackClaimed(std::int64_t orderId) {
    engine::Debug::Log("order " + std::to_string(orderId) + " may be claimed by a lost reply; reading it back");
    auto self = shared_from_this();
    return QueryOrder(orderId).Select([self, orderId](const QueryOrderAnswer& answer) -> std::optional<Order> {
        if (!answer->IsOk() || answer->Data.Status != V1::OrderStatus::Claimed) return std::nullopt;
        // Asked again although the caller has asked already, because another claim of the order
        // may have started or finished during the query. MarkClaimed then turns the check false
        // for later callers, so a second read-back does not deliver the order again.
        if (!self->MayReadBack(orderId)) return std::nullopt;
        self->MarkClaimed(orderId);
        const Order& order = answer->Data;
        self->UpsertOrderInCache(order);
        if (order.Third_party_order_id) self->ConfirmToStore(*order.Third_party_order_id);
        return order;
    });
}

// The claims_ marks rule out an order that another path is claiming or has won, and the journal
// limits read-backs to orders this device sent a claim for. A failed claim does not block its own
// read-back, since its running mark has ended by the time its answer arrives.
bool PaymentCore::MayReadBack(std::int64_t orderId) { return NoOtherClaimOf(orderId) && journal_.Awaiting(Cache(), orderId); }

rx::Observable<ClaimOrderAnswer> PaymentCore::ClaimOrReadBack(std::int64_t orderId, const std::string& extra) {
    auto self = shared_from_this();
    return ClaimOrder(orderId, extra).SelectMany([self, orderId](const ClaimOrderAnswer& answer) -> rx::Observable<ClaimOrderAnswer> {
        if (answer->IsOk()) return Just(answer);
        const auto& failure = answer->Error;
        // "Already claimed" can be the echo of this device's own earlier request, and some
        // exceptions do not tell whether the service acted. Other failures are returned as they
        // are.
        const bool unsure = failure.Error == ClaimOrderErrorKind::OrderAlreadyClaimed ||
                            (failure.Exception && MayHaveBeenServed(failure.Exception));
        if (!unsure || !self->MayReadBack(orderId)) return Just(answer);
        return self->ReadBackClaimed(orderId).Select([answer](const std::optional<Order>& order) -> ClaimOrderAnswer {
            // If the read-back finds nothing, the caller gets the claim's failure, not the
            // query's.
            return order ? Ok<Order, ClaimOrderErrorKind>(*order) : answer;
        });
    });
}

void PaymentCore::ClaimStarted(std::int64_t orderId) {
    std::lock_guard lock(claims_.mutex);
    // A count, not a flag, because claims of one order can overlap: two starts make 2, the first
    // end leaves 1, and only the second removes the entry.
    ++claims_.running[orderId];
}

void PaymentCore::ClaimEnded(std::int64_t orderId, bool claimed) {
    std::lock_guard lock(claims_.mutex);
    // The entry must be erased at zero, because NoOtherClaimOf tests for its presence and not its
    // value. The claimed mark is set under the same lock, so no other thread sees the order as
    // neither running nor won.
    if (--claims_.running[orderId] <= 0) claims_.running.erase(orderId);
    if (claimed) claims_.claimed.insert(orderId);
}

void PaymentCore::MarkClaimed(std::int64_t orderId) {
    std::lock_guard lock(claims_.mutex);
    claims_.claimed.insert(orderId);
}

bool PaymentCore::NoOtherClaimOf(std::int64_t orderId) {
    std::lock_guard lock(claims_.mutex);
    // A bulk claim records no ids in claims_, so while one runs every order counts as being
    // claimed elsewhere.
    return claims_.bulkRunning == 0 && !claims_.running.contains(orderId) && !claims_.claimed.contains(orderId);
}

rx::Observable<RawClaimAnswer> PaymentCore::ClaimOrderRaw(std::int64_t orderId, const std::string& extra) {
    engine::Debug::Log("ClaimOrder: " + std::to_string(orderId));
    V1::ClaimRequest request;
    request.Order_id = orderId;
    request.Claim_extra = extra;
    auto self = shared_from_this();
    // Written down before it goes out: a reply that never comes is then told from an old delivery.
    journal_.Sent(Cache(), {orderId});
    ClaimStarted(orderId);
    // Settled once the reply is in, whether or not anyone observes the answer: the running mark
    // ends, and the order the service holds claimed is cached and its store purchase confirmed.
    auto settled = Client->ClaimAsync(request).Then(
        [self, orderId](const platform::Task<V1::ClaimReply>& sent) {
            if (!sent.IsCompletedSuccessfully()) {
                // The mark has to end on failure too. Left in place, it would make MayReadBack
                // refuse this order, and a lost reply could not be recovered.
                self->ClaimEnded(orderId, false);
                return sent.Result();
            }
            V1::ClaimReply reply = sent.Result();
            // A reply can carry an order in another status. Such an order is cached, but it is
            // neither marked as won nor confirmed to the store.
            const bool won = reply.Order && reply.Order->Status == V1::OrderStatus::Claimed;
            if (reply.Order) self->UpsertOrderInCache(*reply.Order);
            self->ClaimEnded(orderId, won);
            // Only goods the player now has are confirmed: a store that hears of delivery refunds nothing.
            if (won && reply.Order->Third_party_order_id) self->ConfirmToStore(*reply.Order->Third_party_order_id);
            return reply;
        },
        &platform::MainThreadDispatcher::Instance());
    return rx::Observable<V1::ClaimReply>::FromTask(settled)
        .ObserveOnMainThread()
        .Select([self](const V1::ClaimReply& reply) -> RawClaimAnswer {
            // A reply without an order is still Ok at this level; ClaimOrder turns it into
            // OrderNotFound.
            if (!reply.Order) {
                engine::Debug::Log("ClaimOrder.result: no order");
                return Ok<std::optional<Order>, ClaimOrderErrorKind>(std::nullopt);
            }
            const Order& order = *reply.Order;
            engine::Debug::Log(platform::Format("ClaimOrder.result: {0} status:{1}", std::to_string(order.Id),
                                                std::string(platform::EnumName(order.Status).value_or("?"))));
            engine::Debug::Log("Third_party_order_id:" + Text(order.Third_party_order_id));
            return Ok<std::optional<Order>, ClaimOrderErrorKind>(order);
        })
        .Catch([self](std::exception_ptr error) -> rx::Observable<RawClaimAnswer> {
            const ServiceRefusal refusal = RefusalOf(error);
            // The exception travels with the failure because ClaimOrReadBack needs it to judge
            // whether the request may have been served.
            if (!refusal.isApi) return Just(Err<std::optional<Order>>(ClaimOrderErrorKind::UnknownError, error));
            ClaimOrderErrorKind kind = ClaimOrderErrorKind::UnknownError;
            switch (refusal.code) {
                case 1: kind = ClaimOrderErrorKind::InvalidArguments; break;
                case 2: kind = ClaimOrderErrorKind::OrderNotFound; break;
                case 3: kind = ClaimOrderErrorKind::OrderAlreadyClaimed; break;
                case 20001: kind = ClaimOrderErrorKind::OrderClosed; break;
                case 20002: kind = ClaimOrderErrorKind::OrderNotClaimable; break;
                // Codes 3 and 20003 give the same kind, but this refusal may also name the store's
                // order, which is confirmed from here as no order comes with it. ConfirmOnce drops
                // the call if that id was confirmed before.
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
    // Drops the `complete` flag, so a caller that must know whether every paid order was claimed
    // needs ListOrderRun.
    return ListOrderRun().Select([](const ListedOrders& listed) { return listed.answer; });
}

rx::Observable<PaymentCore::ListedOrders> PaymentCore::ListOrderRun() {
    // The cached ids are taken before the request goes out. An order cached while this run is
    // under way does not count as cached at the call.
    std::vector<std::int64_t> cached;
    for (const Order& order : ReadOrders()) cached.push_back(order.Id);
    auto self = shared_from_this();
    return rx::Observable<V1::ListOrderReply>::FromTask(Client->ListOrderAsync(V1::ListOrderRequest{}))
        .ObserveOnMainThread()
        .SelectMany([self, cached](const V1::ListOrderReply& reply) -> rx::Observable<ListedOrders> {
            std::vector<rx::Observable<ClaimOrderAnswer>> claims;
            for (const Order& order : reply.Orders)
                if (order.Status == V1::OrderStatus::Paid) claims.push_back(self->ClaimOrReadBack(order.Id, ""));
            auto build = [self, cached, reply](const std::vector<ClaimOrderAnswer>& answers) -> ListedOrders {
                std::vector<Order> claimed;
                bool complete = true;
                for (const auto& answer : answers) {
                    // A failed claim does not fail the listing. Its order stays in the result as
                    // the service listed it, and only `complete` turns false.
                    if (answer && answer->IsOk()) claimed.push_back(self->UpsertOrderInCache(answer->Data));
                    else complete = false;
                }
                const std::set<std::int64_t> awaiting = self->journal_.AwaitingOrders(self->Cache());
                std::vector<ClientOrder> out;
                for (const Order& order : reply.Orders) {
                    ClientOrder entry{order, false};
                    if (order.Status == V1::OrderStatus::Paid) {
                        const auto found = std::find_if(claimed.begin(), claimed.end(),
                                                        [&](const Order& c) { return c.Id == order.Id; });
                        if (found != claimed.end()) entry.Order = *found;
                    }
                    const bool cachedAtCall = std::find(cached.begin(), cached.end(), order.Id) != cached.end();
                    // Claimed by this device and never handed over (its reply lost, or the app killed
                    // first): the game gets it now, and it stays cached until the game confirms it.
                    const bool unhanded = order.Status == V1::OrderStatus::Claimed && !cachedAtCall &&
                                          awaiting.contains(order.Id) && self->NoOtherClaimOf(order.Id);
                    if (unhanded) {
                        engine::Debug::Log("order " + std::to_string(order.Id) + " was claimed by this device and is handed over now");
                        self->UpsertOrderInCache(order);
                        if (order.Third_party_order_id) self->ConfirmToStore(*order.Third_party_order_id);
                    }
                    // Received marks an order delivered earlier. Say 7 is listed Paid and claimed
                    // in this run, 8 is listed Claimed and still cached, and 9 is listed Claimed
                    // but neither cached nor awaited: 7 and 8 get false, 9 gets true.
                    entry.Received = order.Status == V1::OrderStatus::Claimed && !cachedAtCall && !unhanded;
                    // Tests entry.Order and not `order`: for an order claimed in this run,
                    // entry.Order is the claimed copy while `order` still says Paid.
                    if (!entry.Received && entry.Order.Status == V1::OrderStatus::Claimed)
                        self->journal_.HandedOver(self->Cache(), order.Id);
                    out.push_back(std::move(entry));
                }
                return {Ok<std::vector<ClientOrder>, ListOrderErrorKind>(std::move(out)), complete};
            };
            // With no paid orders there is nothing to wait for, and `complete` stays true.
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
            // Caches every order the service returns, whatever its status, and sends no claim.
            for (const Order& order : reply.Orders) orders.push_back(self->UpsertOrderInCache(order));
            return Ok<std::vector<Order>, ListOrderErrorKind>(std::move(orders));
        })
        .Catch([](std::exception_ptr error) {
            return Just(Err<std::vector<Order>>(ListOrderErrorKind::UnknownError, error));
        });
}

platform::Task<ClaimUnShippedOrdersResult> PaymentCore::ClaimUnShippedOrders() {
    auto self = shared_from_this();
    // Noted before the first co_await, since the coroutine may resume on another thread. A caller
    // from the main thread is brought back to it before the cache and the store are touched.
    const bool onMain = platform::MainThreadDispatcher::Instance().IsMainThread();
    std::optional<V1::ListOrderReply> listed;
    std::optional<V1::ListOrderReply> reply;
    std::exception_ptr error;
    // Raised before the first await, so that read-backs elsewhere hold off while it is unknown
    // which orders this claim will take.
    self->BulkClaim(+1);
    // What is about to be claimed is written down first: a reply lost on the way is then settled
    // by reading those orders back.
    try {
        listed = co_await self->Client->ListUnshippedOrdersAsync();
        std::vector<std::int64_t> ids;
        for (const Order& order : listed->Orders) ids.push_back(order.Id);
        self->journal_.Sent(self->Cache(), ids);
        reply = co_await self->Client->ClaimUnshippedOrdersAsync();
    } catch (...) {
        error = std::current_exception();
    }
    // The won orders are marked before the bulk count drops; the other way round, another path
    // could read one back in between. The count must in turn drop before the loop below, where
    // MayReadBack would otherwise refuse every order.
    if (reply)
        for (const Order& order : reply->Orders)
            if (order.Status == V1::OrderStatus::Claimed) self->MarkClaimed(order.Id);
    self->BulkClaim(-1);
    if (onMain) co_await platform::OnMainThread();

    std::vector<Order> claimed = reply ? reply->Orders : std::vector<Order>();
    // The reply lost, or the transport's resend of it finding nothing left to claim.
    if (listed && (reply || (error && MayHaveBeenServed(error)))) {
        for (const Order& order : listed->Orders) {
            const std::int64_t id = order.Id;
            if (std::any_of(claimed.begin(), claimed.end(), [&](const Order& c) { return c.Id == id; })) continue;
            if (!self->MayReadBack(id)) continue;
            engine::Debug::Log("order " + std::to_string(id) + " may be claimed by a lost reply; reading it back");
            V1::QueryOrderRequest request;
            request.Order_id = id;
            std::optional<V1::QueryOrderReply> back;
            // A failed query costs only its own order: `back` stays empty, the order is skipped
            // and the loop goes on.
            try {
                back = co_await self->Client->QueryOrderAsync(request);
            } catch (const std::exception& e) {
                engine::Debug::LogError("ClaimUnShippedOrders: order " + std::to_string(id) + " cannot be read back: " + e.what());
            }
            if (onMain) co_await platform::OnMainThread();
            // MayReadBack is asked a second time because other claims could proceed during the
            // await.
            if (!back || !back->Order || back->Order->Status != V1::OrderStatus::Claimed || !self->MayReadBack(id)) continue;
            self->MarkClaimed(id);
            claimed.push_back(*back->Order);
        }
    }
    // The result is Ok if the bulk reply came, even with no orders in it, or if a read-back
    // recovered at least one order. So a bulk call that threw can still end in success.
    if (reply || !claimed.empty()) {
        std::vector<Order> orders;
        for (const Order& order : claimed) {
            orders.push_back(self->UpsertOrderInCache(order));
            // An order in another status is cached and returned, but it is not confirmed to the
            // store and its journal entry is left alone.
            if (order.Status != V1::OrderStatus::Claimed) continue;
            // Delivered now: the store may close its order.
            if (order.Third_party_order_id) self->ConfirmToStore(*order.Third_party_order_id);
            self->journal_.HandedOver(self->Cache(), order.Id);
        }
        co_return ClaimUnShippedOrdersResult::Ok(std::move(orders));
    }
    PayFailure<ClaimOrderErrorKind> failure;
    // `error` is set here: without a reply, one of the awaited calls must have thrown.
    failure.Exception = error;
    const ServiceRefusal refusal = RefusalOf(error);
    // Only codes 1 and 3 get a kind of their own. The others, such as 20001, which a single claim
    // reports as OrderClosed, are logged and become UnknownError.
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
    // A sum, so bulk claims may overlap: read-backs are possible again only when each +1 has had
    // its -1.
    claims_.bulkRunning += delta;
}

}  // namespace Tandelle::Services::Accounts::Features::detail
