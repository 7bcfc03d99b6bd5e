#pragma once

// The Google Play pay agent: the store's product list and the payments' meta-product request,
// unconsumed purchases delivered in several messages, and an encrypted local cache of store
// orders ("OCahce.txt"). GlobalAggregationAgent adds a PayerMax mode.

#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "corekit/Sdk/Agent/AndroidAgent/AndroidPayAgent.h"
#include "corekit/Sdk/Agent/CustomAgent/ChannelAgentSupport.h"
#include "corekit/Sdk/Agent/CustomAgent/ISdkRestore.h"
#include "json/JsonFields.h"

namespace CoreKit::Agent {

struct OrderCaches {
    std::vector<BasePayAgent::CacheOrderInfo> orderList;

    static constexpr auto JsonMembers() { return std::tuple{platform::JsonMember("orderList", &OrderCaches::orderList)}; }
};

struct GoogleSkuMeta {
    std::optional<std::string> localizedPriceString;
    std::optional<std::string> localizedTitle;
    std::optional<std::string> isoCurrencyCode;
    std::optional<std::string> localizedDescription;
    double localizedPrice = 0;

    static constexpr auto JsonMembers() {
        using platform::JsonMember;
        using M = GoogleSkuMeta;
        return std::tuple{JsonMember("localizedPriceString", &M::localizedPriceString),
                          JsonMember("localizedTitle", &M::localizedTitle), JsonMember("isoCurrencyCode", &M::isoCurrencyCode),
                          JsonMember("localizedDescription", &M::localizedDescription),
                          JsonMember("localizedPrice", &M::localizedPrice)};
    }
};

struct GoogleSkuInfo {
    std::optional<std::string> id;
    std::optional<std::string> skuType;
    std::optional<GoogleSkuMeta> metadata;
    bool availableToPurchase = false;
    std::optional<std::string> transactionID;
    std::optional<std::string> receipt;
    // Set on the record that closes the list.
    bool isFinish = false;

    static constexpr auto JsonMembers() {
        using platform::JsonMember;
        using G = GoogleSkuInfo;
        return std::tuple{JsonMember("id", &G::id),
                          JsonMember("skuType", &G::skuType),
                          JsonMember("metadata", &G::metadata),
                          JsonMember("availableToPurchase", &G::availableToPurchase),
                          JsonMember("transactionID", &G::transactionID),
                          JsonMember("receipt", &G::receipt),
                          JsonMember("isFinish", &G::isFinish)};
    }
};

// A price in currency units as hundredths, truncated toward zero, computed on the number's
// shortest decimal text so that 19.99 gives 1999. Throws std::overflow_error past 32 bits.
std::int32_t PriceInHundredths(double price);

class GooglePlayPayAgent : public AndroidPayAgent, public ISdkRestore {
public:
    using MetaResult = IResult<std::vector<MetaProductInfo>>;
    static constexpr const char* kOrderCacheFile = "OCahce.txt";

    HistoryOrderRequest history;
    // The order count of the delivery, from its end marker.
    std::int32_t needWaitPurchaseCount = INT32_MAX;
    // Orders received in the current delivery.
    std::int32_t currentWait = 0;
    // The order-cache path last used.
    std::string GameConfigPath;

    void callSetBraskUserId(const std::string& userId);
    void callSetBraskPlayerId(const std::string& playerId);
    bool callHasFetchProductFinish();
    bool callHasFetchPurchaseFinish();
    void callSetHasFetchPurchaseFinish(bool isFinish);

    void callConfirmPaySuccess(const std::string& thirdPartyOrderId) override;
    void callConsumeChannelOrder(const std::string& thirdOrderId) override;
    PayRecord ConvertArgToPurchaseInfo(const std::string& arg) override;
    void recvPaySuccess(const std::string& arg) override;
    void recvRestoreOrder(const std::string& arg) override;
    void callRestoreAllUnConsumeProducts(const std::string& extra) override;
    void callRestoreOrder(const ParamPay& paramPay) override;
    platform::Task<std::vector<ParamPay>> callGetHistoryOrders(const std::string& extra) override;
    void recvHistoryOrders(const std::string& orderList) override;
    platform::Task<MetaResult> callGetMetaProductsInfo() override;
    void recvProductInfoSuccess(const std::string& arg) override;
    void recvSdkNotInit(const std::string& args);
    // Adds the orders whose store order id the cache does not hold yet.
    void callSaveOrder2KeyChain(const std::vector<CacheOrderInfo>& orders) override;

    // The cached orders (none when there is no readable cache).
    std::optional<OrderCaches> LoadOrderCache();

protected:
    const engine::MessageTable* GetMessageTable() const override;

private:
    std::vector<MetaProductInfo> MetaList() const;
    void SaveOrderCache(const OrderCaches& caches);
    void RemoveCachedOrder(const std::string& thirdPartyOrderId);
};

// Google Play, or PayerMax after callSetExtra names anything but "GooglePlay".
class GlobalAggregationAgent : public GooglePlayPayAgent {
public:
    static constexpr const char* TAG = "GlobalAggregationAgent";

    bool isPayerMax = false;

    void callSetExtra(const std::string& extra) override;
    // PayerMax: opens the pay service's redirect (an absolute https address only).
    void callPay(const std::string& orderId, const std::string& productId, const std::string& productName,
                 std::int32_t price, const std::string& extra) override;
    platform::Task<PrePayResult> callPrePayInfo(const PrePayExtraInfo& extra) override;
    void callRequestProductInfo(const std::vector<ProductRequestInfo>& requestInfos) override;
    void recvInitProductInfos(const std::string& arg) override;
    platform::Task<std::vector<ParamPay>> callGetHistoryOrders(const std::string& extra) override;
    platform::Task<MetaResult> callGetMetaProductsInfo() override;
    void callConfirmPaySuccess(const std::string& thirdPartyOrderId) override;

    // A PayerMax page was opened and its outcome not yet reported.
    bool PayerMaxPurchasePending() const { return payerMaxPending_; }

protected:
    // PayerMax: the return from the pay page reports the purchase (once) for payments to settle.
    void OnApplicationFocus(bool hasFocus) override;

private:
    bool payerMaxPending_ = false;
};

}  // namespace CoreKit::Agent
