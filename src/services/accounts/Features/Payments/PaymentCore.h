#pragma once

// The core behind Payment, shared by the payment .cpp files only: the purchase road, the order
// operations, the order cache, the restore and the SKU listing each live in a file of their own.

#include <atomic>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "corekit/Sdk/Agent/BaseAgent/BasePayAgent.h"
#include "engine/Object.h"
#include "rx/Observable.h"
#include "rx/ReplaySubject.h"
#include "services/accounts/Features/Accounts/AccountResults.h"
#include "services/accounts/Features/Payments/ClaimJournal.h"
#include "services/accounts/Features/Payments/PayClient.h"
#include "services/accounts/Features/Payments/Payment.h"
#include "services/accounts/StateManager/AccountStateManager.h"
#include "services/core/Libs/CacheAdaptor/SdkCache.h"
#include "services/core/State/AgentAdaptor.h"
#include "task/Event.h"
#include "task/Task.h"

namespace Tandelle::Services::Accounts::Features::detail {

namespace V1 = Tandelle::Payment::V1;
using CoreKit::Agent::BasePayAgent;
using CoreKit::Agent::ParamPay;
using CoreKit::Agent::PayState;
using MetaAnswer = BasePayAgent::IResult<std::vector<BasePayAgent::MetaProductInfo>>;
using NativeAnswer = PayAnswer<std::pair<Order, ParamPay>, PurchaseErrorKind>;
using PrePayAnswer = PayAnswer<std::string, PurchaseErrorKind>;
// A claim whose reply may hold no order.
using RawClaimAnswer = PayAnswer<std::optional<Order>, ClaimOrderErrorKind>;

// Set by the first listing that succeeded in the process.
extern std::atomic<bool> g_isReady;

template <class T>
rx::Observable<T> Just(T value) {
    return rx::Observable<T>::Return(std::move(value));
}

template <class T, class K>
PayAnswer<T, K> Ok(T value) {
    return std::make_shared<const Core::IResult<T, PayFailure<K>>>(Core::IResult<T, PayFailure<K>>::Ok(std::move(value)));
}

template <class T, class K>
PayAnswer<T, K> Err(K kind, std::exception_ptr exception = nullptr, std::string description = {},
                    std::map<std::string, std::string> details = {}) {
    PayFailure<K> failure;
    failure.Error = kind;
    failure.Exception = std::move(exception);
    failure.Description = std::move(description);
    failure.Details = std::move(details);
    return std::make_shared<const Core::IResult<T, PayFailure<K>>>(Core::IResult<T, PayFailure<K>>::Err(std::move(failure)));
}

// What a failure says of the service's answer: whether it is an ApiException, its code and the
// store order id its details name.
struct ServiceRefusal {
    bool isApi = false;
    std::int32_t code = 0;
    std::optional<std::string> thirdPartyOrderId;
};

ServiceRefusal RefusalOf(const std::exception_ptr& error);

// True when the request may have reached the service without its reply reaching us: a send that
// failed, a connection dropped, a server failure. Only a refusal in a 4xx reply is a sure answer.
bool MayHaveBeenServed(const std::exception_ptr& error);

std::string ExceptionMessage(const std::exception_ptr& error);

inline std::string Text(const std::optional<std::string>& value) { return value.value_or(""); }

// None for a missing, empty or "null" text; a text that is no JSON throws platform::JsonError.
std::optional<GenericItemConfig> ParseItemConfig(const std::optional<std::string>& text);

// Runs `source` once, at the first subscription, and replays its outcome to every subscriber. The
// run lives to its end whoever stays subscribed: a purchase in flight is never abandoned half way.
template <class T>
rx::Observable<T> RunOnce(rx::Observable<T> source) {
    struct Shared {
        std::once_flag started;
        rx::ReplaySubject<T> outcome;
        rx::Subscription run;
    };
    auto shared = std::make_shared<Shared>();
    return rx::Observable<T>::Create([shared, source](rx::Observer<T> observer) {
        rx::Subscription joined = shared->outcome.Subscribe(std::move(observer));
        std::call_once(shared->started, [&] { shared->run = source.Subscribe(shared->outcome.AsObserver()); });
        return joined;
    });
}

struct OnceAnswer;

class PaymentCore : public std::enable_shared_from_this<PaymentCore> {
public:
    PaymentCore(std::shared_ptr<platform::HttpClient> httpClient, bool disableLoadingScreen, PaymentSettings settings);
    void Start();
    void Stop();
    std::shared_ptr<AccountStateManager> StateManager() const;
    Core::Libs::SdkCache& Cache() const;
    engine::Ref<BasePayAgent> GetPayAgent() const;
    static engine::Ref<engine::Transform> ShowLoadingCloudSaveParent();

    // --- The purchase road (PaymentPurchase.cpp) ---------------------------------------------

    rx::Observable<PurchaseAnswer> GatedPurchase(const platform::Guid& skuId, std::int32_t quantity, double price);
    rx::Observable<PurchaseAnswer> Purchase(const platform::Guid& skuId, std::int32_t quantity);
    rx::Observable<PurchaseAnswer> PurchaseRun(const platform::Guid& skuId, std::int32_t quantity);
    rx::Observable<PrePayAnswer> PrePay(const platform::Guid& skuId);

    // Offline: tell the player and go on (the service request fails on its own); else the loading window.
    void ShowProgress();
    void HideProgress();
    rx::Observable<NativeAnswer> Road(const platform::Guid& skuId, std::int32_t quantity, const std::string& prePay);
    rx::Observable<PurchaseAnswer> CreateOrder(const platform::Guid& skuId, std::int32_t quantity, const std::string& prePay);
    rx::Observable<NativeAnswer> NativePay(CoreKit::Config::UniversalSdkType type, Order order);
    static NativeAnswer MapPayAnswer(Order order, const ParamPay& record, PayState state);
    rx::Observable<PurchaseAnswer> ClaimWithRetry(std::int64_t orderId, const std::string& extra);

    // An "already claimed" of an order this device sent a claim of: read back, it is this purchase's.
    rx::Observable<PurchaseAnswer> RecoverClaimed(std::int64_t orderId, std::exception_ptr refusal);

    // --- Orders (PaymentOrders.cpp) ------------------------------------------------------------

    // The order when the service holds it claimed, this device sent a claim of it not handed over
    // yet, and no other claim of this process got it: then the claim whose reply was lost was this
    // device's, and the order is cached and confirmed here.
    rx::Observable<std::optional<Order>> ReadBackClaimed(std::int64_t orderId);
    // Whether an answer that may belong to a lost reply of the order is settled by reading it back.
    bool MayReadBack(std::int64_t orderId);

    // A claim whose "already claimed" or lost reply is settled by reading the order back (the
    // transport's own resend of a served claim hears "already claimed"): the order list's and the
    // restore's claims.
    rx::Observable<ClaimOrderAnswer> ClaimOrReadBack(std::int64_t orderId, const std::string& extra);

    // The claims running in this process and the orders it saw claimed. An "already claimed" is this
    // process's own lost reply only while no other claim of the order runs or has won here; else
    // reading it back would hand the goods out a second time.
    void ClaimStarted(std::int64_t orderId);
    void ClaimEnded(std::int64_t orderId, bool claimed);
    void MarkClaimed(std::int64_t orderId);
    bool NoOtherClaimOf(std::int64_t orderId);
    rx::Observable<RawClaimAnswer> ClaimOrderRaw(std::int64_t orderId, const std::string& extra);
    rx::Observable<ClaimOrderAnswer> ClaimOrder(std::int64_t orderId, const std::string& extra);
    rx::Observable<QueryOrderAnswer> QueryOrder(std::int64_t orderId);
    rx::Observable<ListOrderAnswer> ListOrder();

    // The list and whether every paid order's claim answered with the order: a restore settles
    // store orders on the list only when it is whole.
    struct ListedOrders {
        ListOrderAnswer answer;
        bool complete = false;
    };

    rx::Observable<ListedOrders> ListOrderRun();
    rx::Observable<ListUnclaimedOrderAnswer> ListUnclaimedOrder();
    platform::Task<ClaimUnShippedOrdersResult> ClaimUnShippedOrders();
    void BulkClaim(int delta);

    // --- The order cache (PaymentOrderCache.cpp) -----------------------------------------------

    void ConfirmOrder(const Order& order);

    // One entry per order: a newer record of the order replaces the older one.
    Order UpsertOrderInCache(const Order& order);

    // A stored list that cannot be read is kept aside under its own key and starts over empty:
    // the orders the service claims from now on are never lost to it.
    std::vector<Order> ReadOrders();

    // A kill right after a claim keeps the order.
    void SaveOrders(const std::vector<Order>& orders);
    // Once per store order in a run, whichever road gets there first.
    void ConfirmToStore(const std::string& storeOrderId);
    void ConfirmOnce(const engine::Ref<BasePayAgent>& agent, const std::string& storeOrderId);

    // --- Order restore (PaymentRestore.cpp) ----------------------------------------------------

    rx::Observable<RestoreOrdersAnswer> RestoreOrders();

    // The store's orders for the user, or none when it fails or does not answer in time.
    rx::Observable<std::vector<LegacyOrder>> StoreHistory(const engine::Ref<BasePayAgent>& agent, std::int64_t userId);
    static void NewestFirst(std::vector<ClientOrder>& orders);
    rx::Observable<RestoreOrdersAnswer> SettleRestore(const engine::Ref<BasePayAgent>& agent, std::vector<LegacyOrder> legacy,
                                                      const ListedOrders& listed);
    RestoreOrdersAnswer Filtered(const engine::Ref<BasePayAgent>& agent, RestoreOrdersResult result);
    static CoreKit::Config::UniversalSdkType TypeOf(const engine::Ref<BasePayAgent>& agent);
    static bool CheckIfFilterLegacyOrders(const engine::Ref<BasePayAgent>& agent);
    static bool IsNeedFilterBindLegacyOrders(const engine::Ref<BasePayAgent>& agent);
    std::pair<std::vector<ClientOrder>, std::vector<LegacyOrder>> FilterOrders(const engine::Ref<BasePayAgent>& agent,
                                                                               std::vector<ClientOrder> orders,
                                                                               std::vector<LegacyOrder> legacyOrders);

    // The store ids of old store orders bound to a service order; shared by every account on the device.
    // An unreadable list is kept aside, not dropped: what it binds must stay hidden once it is mended.
    std::vector<std::string> ReadBound();
    void SaveBound(const std::vector<std::string>& bound);

    // nativeOrders: the store orders with a purchase token; orders: the service orders.
    rx::Observable<std::vector<Order>> IAPOrdersPatch(const engine::Ref<BasePayAgent>& agent, std::vector<LegacyOrder> nativeOrders,
                                                      const std::vector<Order>& orders, bool listComplete);
    void SubjoinConfirm(const engine::Ref<BasePayAgent>& agent, const std::vector<LegacyOrder>& nativeOrders,
                        const std::vector<Order>& orders, bool listComplete);
    static void SubjoinConseme(const engine::Ref<BasePayAgent>& agent, std::vector<LegacyOrder>& nativeOrders,
                               const std::vector<Order>& orders);
    rx::Observable<std::vector<Order>> BatchClaimOrders(std::vector<std::pair<Order, std::string>> claims);

    // --- SKU listing and the store's installation (PaymentSkuListing.cpp) ----------------------

    rx::Observable<ListSkuAnswer> ListSku();
    rx::Observable<ListSkuAnswer> ListSkuInitPayment();

    // One yes or no per subscription. Without a list (a purchase's own call) it fetches the list.
    rx::Observable<bool> InstallSkuListForNativeClient(std::optional<ListSkuAnswer> listSkusResult);
    rx::Observable<bool> HandOverSkus(const std::vector<SKU>& skus);

    // One wait at a time: a newer one ends the older, whose waiter hears no.
    rx::Observable<bool> WaitForMetaProducts();
    rx::Observable<ListSkuAnswer> LocalisePrices(std::vector<SKU> skus);
    void InitializePayAgent(const AccountGenericResult& result);

    std::shared_ptr<V1::PayClient> Client;
    PaymentState State;
    const PaymentSettings Settings;
    platform::Event<Order> OnPurchaseResolved;

private:
    Core::AgentAdaptor _adaptor;
    std::mutex lockObject;
    std::optional<std::pair<std::uint64_t, rx::Observable<ListSkuAnswer>>> waitObservable;
    std::uint64_t listingGeneration_ = 0;
    rx::Observable<MetaAnswer> _WaitForGetMetaProductsInfoObservable;
    // The running product-data wait (its subscription is the waiter's).
    std::weak_ptr<OnceAnswer> lastWait_;
    std::int32_t m_retryCount = 0;
    const std::int32_t m_maxRetryCount = 3;
    const std::int32_t m_intervalTime = 3;
    std::uint64_t loginToken_ = 0;
    struct {
        std::mutex mutex;
        std::map<std::int64_t, int> running;
        std::set<std::int64_t> claimed;
        int bulkRunning = 0;  // claims of every unshipped order at once
    } claims_;
    ClaimJournal journal_;
    std::mutex confirmedMutex_;
    std::set<std::string> confirmed_;  // store orders confirmed in this run
};

}  // namespace Tandelle::Services::Accounts::Features::detail
