#pragma once

// The purchase front end the game sells goods through: the SKU list, purchases from the gate to
// the claimed order, the player's orders and the local cache of claimed orders that the game
// confirms once it has delivered them. It joins the payment service (PayClient), the native store
// (the pay agent of the distribution's default pay type) and the game (observables of results
// and OnPurchaseResolved).
//
// The game calls it on the main thread; every observable delivers one result there and completes.
// A purchase runs once however often its observable is subscribed; every paid order ends claimed
// once, confirmed to the store once, and cached until the game confirms it. The asynchronous work
// owns what it uses: dropping the Payment leaves running purchases to finish.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crypto/Guid.h"
#include "net/HttpClient.h"
#include "rx/Observable.h"
#include "services/accounts/Features/Payments/PaymentTypes.h"
#include "task/Event.h"
#include "task/Task.h"

namespace Tandelle::Services::Accounts::Features {

namespace detail {
class PaymentCore;
}

class Payment {
    // First: OnPurchaseResolved refers into it.
    std::shared_ptr<detail::PaymentCore> core_;

public:
    using ClientOrder = Features::ClientOrder;
    using ListOrderResult = Features::ListOrderResult;
    using LegacyOrder = Features::LegacyOrder;
    using RestoreOrdersResult = Features::RestoreOrdersResult;
    using RestoredOrderResult = Features::RestoredOrderResult;

    static constexpr const char* CacheTag = "Orders";
    static constexpr const char* CacheTagLegacy = "LegacyOrders";

    // The shared HTTP client of the service front (its base address is the services'). Subscribes
    // to the login results (each successful login lists the SKUs) and registers the "Pay" throttle.
    Payment(std::shared_ptr<platform::HttpClient> httpClient, bool disableLoadingScreen,
            PaymentSettings settings = {});
    ~Payment();
    Payment(const Payment&) = delete;
    Payment& operator=(const Payment&) = delete;

    // The SKU list with the store's localised prices; one listing at a time, throttled by "Pay".
    rx::Observable<ListSkuAnswer> ListSku();
    // The plain SKU request, sent at the call.
    rx::Observable<ListSkuAnswer> ListSkuInitPayment();

    // Asks the purchase gate for the price at the call, then buys as below.
    rx::Observable<PurchaseAnswer> Purchase(const platform::Guid& skuId, std::int32_t quantity, double price);
    // Without the gate. The readiness of the store is read at the call.
    rx::Observable<PurchaseAnswer> Purchase(const platform::Guid& skuId, std::int32_t quantity);

    // Each sends its request at the call.
    rx::Observable<ClaimOrderAnswer> ClaimOrder(std::int64_t orderId, const std::string& extra);
    rx::Observable<QueryOrderAnswer> QueryOrder(std::int64_t orderId);
    // The player's orders, claiming the paid ones; reads the order cache at the call.
    rx::Observable<ListOrderAnswer> ListOrder();
    rx::Observable<ListUnclaimedOrderAnswer> ListUnclaimedOrder();
    // Claims every paid order of the player at once; completes in the caller's context.
    platform::Task<ClaimUnShippedOrdersResult> ClaimUnShippedOrders();
    // The game delivered a claimed order: it leaves the order cache.
    void ConfirmOrder(const Order& order);
    // The logged-in player's service orders (the paid ones claimed) and the store's orders left for
    // the game, settling on the way what the store and the service can settle. Asks the store and
    // sends the list request at the call; runs once however often it is subscribed.
    rx::Observable<RestoreOrdersAnswer> RestoreOrders();

    // Raised once for every purchase that ends with a claimed order.
    platform::Event<Order>& OnPurchaseResolved;

    // Set by the first listing that succeeded in the process.
    static bool IsReady();
};

}  // namespace Tandelle::Services::Accounts::Features
