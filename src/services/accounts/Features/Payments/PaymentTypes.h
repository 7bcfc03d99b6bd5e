#pragma once

// The purchase front end's vocabulary: error kinds, the records it hands to the game, its options
// and the result types in one word each.

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "json/EnumNames.h"
#include "json/JsonFields.h"
#include "services/accounts/Features/Payments/PayRecords.h"
#include "services/core/Libs/ADT/Failure.h"
#include "services/core/Libs/ADT/Result.h"

namespace Tandelle::Services::Accounts::Features {

using Tandelle::Payment::V1::Order;
using Tandelle::Payment::V1::SKU;

enum class PurchaseErrorKind : std::int32_t {
    UnKnowError = 0, OrderAlreadyClaimed = 1, SkuNotFound = 2, InvalidArguments = 3, OrderNotFound = 4,
    OrderHasBeenExpired = 5, Cancelled = 6, NativePayFailure = 7, PaymentModuleNotReady = 8, InternalError = 9,
    AntiaddictionLimit = 10,
};
constexpr auto EnumMembers(PurchaseErrorKind) {
    using enum PurchaseErrorKind;
    return std::to_array<platform::EnumMember<PurchaseErrorKind>>({
        {UnKnowError, "UnKnowError"}, {OrderAlreadyClaimed, "OrderAlreadyClaimed"}, {SkuNotFound, "SkuNotFound"},
        {InvalidArguments, "InvalidArguments"}, {OrderNotFound, "OrderNotFound"},
        {OrderHasBeenExpired, "OrderHasBeenExpired"}, {Cancelled, "Cancelled"}, {NativePayFailure, "NativePayFailure"},
        {PaymentModuleNotReady, "PaymentModuleNotReady"}, {InternalError, "InternalError"},
        {AntiaddictionLimit, "AntiaddictionLimit"},
    });
}

enum class ClaimOrderErrorKind : std::int32_t {
    UnknownError = 0, OrderAlreadyClaimed = 1, SkuNotFound = 2, InvalidArguments = 3, OrderNotFound = 4,
    OrderNotClaimable = 5, OrderClosed = 6,
};
constexpr auto EnumMembers(ClaimOrderErrorKind) {
    using enum ClaimOrderErrorKind;
    return std::to_array<platform::EnumMember<ClaimOrderErrorKind>>({
        {UnknownError, "UnknownError"}, {OrderAlreadyClaimed, "OrderAlreadyClaimed"}, {SkuNotFound, "SkuNotFound"},
        {InvalidArguments, "InvalidArguments"}, {OrderNotFound, "OrderNotFound"},
        {OrderNotClaimable, "OrderNotClaimable"}, {OrderClosed, "OrderClosed"},
    });
}

enum class QueryOrderErrorKind : std::int32_t { UnknownError = 0, OrderNotFound = 1 };
constexpr auto EnumMembers(QueryOrderErrorKind) {
    using enum QueryOrderErrorKind;
    return std::to_array<platform::EnumMember<QueryOrderErrorKind>>({{UnknownError, "UnknownError"}, {OrderNotFound, "OrderNotFound"}});
}

enum class ListOrderErrorKind : std::int32_t { UnknownError = 0 };
constexpr auto EnumMembers(ListOrderErrorKind) {
    return std::to_array<platform::EnumMember<ListOrderErrorKind>>({{ListOrderErrorKind::UnknownError, "UnknownError"}});
}

enum class ListSkuErrorKind : std::int32_t { UnknownError = 0, PaymentModuleNotReady = 1, ListSkutThrottled = 2 };
constexpr auto EnumMembers(ListSkuErrorKind) {
    using enum ListSkuErrorKind;
    return std::to_array<platform::EnumMember<ListSkuErrorKind>>(
        {{UnknownError, "UnknownError"}, {PaymentModuleNotReady, "PaymentModuleNotReady"}, {ListSkutThrottled, "ListSkutThrottled"}});
}

enum class QueryOrderRetryConditionKind : std::int32_t { OrderNotClaimable = 0 };
constexpr auto EnumMembers(QueryOrderRetryConditionKind) {
    return std::to_array<platform::EnumMember<QueryOrderRetryConditionKind>>(
        {{QueryOrderRetryConditionKind::OrderNotClaimable, "OrderNotClaimable"}});
}

// Raised by the purchase to run its claim step again; the message is the condition's name.
class QueryOrderRetryError : public std::runtime_error {
public:
    explicit QueryOrderRetryError(QueryOrderRetryConditionKind kind);
    QueryOrderRetryConditionKind Kind;
};

// The JSON in SKU.Item_config and Order.Payload.
struct GenericItemConfig {
    std::optional<std::string> ProductId;  // the native store's product id
    std::optional<std::string> PropId;     // the game's goods id

    static constexpr auto JsonMembers() {
        using platform::JsonMember;
        return std::tuple{JsonMember("productId", &GenericItemConfig::ProductId),
                          JsonMember("propId", &GenericItemConfig::PropId)};
    }
};

// One order the native store holds on the device (its unconsumed or historical purchases).
struct LegacyOrder {
    std::string ProductId;
    std::string ThirdPartyOrderId;  // the store's own order id (Order.Third_party_order_id)
    std::string PurchaseToken;      // the store's proof of purchase; empty for stores without one. Never logged.
    std::string OrderId;            // the payment service's order id as decimal text; empty for older orders
    platform::DateTimeOffset Created_at;
    std::string Extra;              // the store's extra text, the claim extra of a restore
};

struct PaymentState {
    bool DisableLoadingScreen = false;  // the purchase shows no loading window
    // The store's latest history answer per user id.
    std::map<std::int64_t, std::vector<LegacyOrder>> LegacyOrdersCache;
};

// Options of the purchase road, declared once with their defaults.
struct PaymentSettings {
    // The wait for the store's pay answer; past it the purchase ends and the order is left to
    // restore and ClaimUnShippedOrders. -1 ms: no limit.
    std::chrono::milliseconds NativePayTimeLimit = std::chrono::minutes(10);
    int ClaimAttempts = 15;
    std::chrono::milliseconds ClaimRetryDelay = std::chrono::seconds(2);
    float LoadingSeconds = 30;
    // How long a restore waits for the store's history; past it the restore goes on without it.
    std::chrono::milliseconds HistoryTimeLimit = std::chrono::seconds(40);
    float ToastSeconds = 4;
};

template <class K>
using PayFailure = Core::Failure<K>;
// What the observables carry: a shared, immutable result.
template <class T, class K>
using PayAnswer = std::shared_ptr<const Core::IResult<T, PayFailure<K>>>;

// A service order with whether the service reports it claimed while this device has no record of it.
struct ClientOrder {
    Tandelle::Payment::V1::Order Order;
    bool Received = false;
};

// What a restore hands the game: the service orders, newest first, and the store orders left for it.
struct RestoreOrdersResult {
    std::vector<ClientOrder> Orders;
    std::vector<LegacyOrder> LegacyOrders;
};

using PurchaseResult = Core::Result<Order, PayFailure<PurchaseErrorKind>>;
using QueryOrderResult = Core::Result<Order, PayFailure<QueryOrderErrorKind>>;
using ClaimOrderResult = Core::Result<Order, PayFailure<ClaimOrderErrorKind>>;
using ListUnclaimedOrderResult = Core::Result<std::vector<Order>, PayFailure<ListOrderErrorKind>>;
using ClaimUnShippedOrdersResult = Core::Result<std::vector<Order>, PayFailure<ClaimOrderErrorKind>>;
using ListSkuResult = Core::Result<std::vector<SKU>, PayFailure<ListSkuErrorKind>>;
using ListOrderResult = Core::Result<std::vector<ClientOrder>, PayFailure<ListOrderErrorKind>>;
using RestoredOrderResult = Core::Result<RestoreOrdersResult, PayFailure<ListOrderErrorKind>>;

using PurchaseAnswer = PayAnswer<Order, PurchaseErrorKind>;
using ClaimOrderAnswer = PayAnswer<Order, ClaimOrderErrorKind>;
using QueryOrderAnswer = PayAnswer<Order, QueryOrderErrorKind>;
using ListOrderAnswer = PayAnswer<std::vector<ClientOrder>, ListOrderErrorKind>;
using ListUnclaimedOrderAnswer = PayAnswer<std::vector<Order>, ListOrderErrorKind>;
using ListSkuAnswer = PayAnswer<std::vector<SKU>, ListSkuErrorKind>;
using RestoreOrdersAnswer = PayAnswer<RestoreOrdersResult, ListOrderErrorKind>;

}  // namespace Tandelle::Services::Accounts::Features
