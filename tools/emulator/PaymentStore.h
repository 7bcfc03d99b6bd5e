#pragma once

#include "emulator/AccountStore.h"

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace emulator {

// The payment service's numbering.
enum class OrderStatus { New = 0, Placed = 1, Paid = 2, Claimed = 3, Expired = 4, Canceled = 5, Refunded = 6 };
enum class SkuType { OneTime = 0, Consumable = 1, Subscription = 2 };
namespace payerr {
constexpr int InvalidInput = 1, NotFound = 2, AlreadyExists = 3;
constexpr int OrderClosed = 20001, OrderNotClaimable = 20002, OrderAlreadyClaimed = 20003, PurchaseNeedLogin = 20004;
}

// One product of the catalogue.
struct SkuInfo {
    std::string id;                         // GUID text; kept lower-case
    SkuType type = SkuType::Consumable;
    std::string name;
    std::string desc;
    int price = 0;
    std::string locPrice;
    std::optional<std::string> itemConfig;  // becomes the payload of its orders
    std::optional<int> payType;             // left out of the wire form when none
    std::string currency = "USD";
};

struct OrderInfo {
    int64_t id = 0;
    int64_t createdAt = 0;  // Unix seconds
    std::string skuId;
    std::string skuName;
    SkuType skuType = SkuType::Consumable;
    int64_t playerId = 0;
    std::string currency;
    int charged = 0;
    OrderStatus status = OrderStatus::New;
    std::optional<std::string> extra;
    std::optional<std::string> payload;
    std::optional<std::string> thirdPartyOrderId;  // set when the store reports it paid or placed
    std::optional<std::string> receipt;            // Placed: the store's proof a claim must carry
    int claimRequests = 0;  // claims that named this order (ClaimUnshippedOrders included)
    int deliveries = 0;     // times it became Claimed: never more than once
};

// One scripted answer to a claim of an order, taken in place of the service's own answer.
struct ClaimAnswer {
    enum class Kind { Claim, Report, NoOrder, Error };
    Kind kind = Kind::Claim;
    OrderStatus status = OrderStatus::New;
    int httpStatus = 400;
    int error = 0;

    // The service's own answer (what claims give once the script is used up).
    static ClaimAnswer Claim() { return {}; }
    // The order as it stands but showing `status`, which changes nothing. Not Claimed: only a real
    // claim may say so.
    static ClaimAnswer Report(OrderStatus status);
    // {"order": null}.
    static ClaimAnswer NoOrder();
    // An error body; errordetails carry "Third_party_order_id" when the order has one.
    static ClaimAnswer Error(int error, int httpStatus = 400);
};

// What a claim answered: an order (as shown), no order, or an error body.
struct ClaimOutcome {
    ClaimAnswer::Kind kind = ClaimAnswer::Kind::Claim;  // Claim and Report: `order` is set
    std::optional<OrderInfo> order;
    int httpStatus = 200;
    int error = 0;
    std::string msg;

    static ClaimOutcome Shown(OrderInfo order, ClaimAnswer::Kind kind = ClaimAnswer::Kind::Claim);
    static ClaimOutcome Empty();
    static ClaimOutcome Refused(std::optional<OrderInfo> order, int httpStatus, int error, std::string msg);
};

// The SKU catalogue and the orders of every player, in memory. Every operation is atomic and
// thread-safe: two claims of one paid order at the same moment deliver it once.
class PaymentStore {
public:
    explicit PaymentStore(Clock clock = {});

    // Adds or replaces the SKU of that id; returns it as stored.
    SkuInfo AddSku(SkuInfo sku);
    std::vector<SkuInfo> Skus() const;

    // A new order of `qty` (0 counts as 1) of the SKU for the player; `error` set when refused
    // (InvalidInput, NotFound, or AlreadyExists for a one-time SKU the player owns).
    struct PurchaseOutcome {
        std::optional<OrderInfo> order;
        int error = 0;
        std::string msg;
    };
    PurchaseOutcome Purchase(int64_t playerId, std::string_view skuId, int64_t qty, std::optional<std::string> extra);

    std::optional<OrderInfo> Get(int64_t orderId) const;
    std::vector<OrderInfo> OrdersOf(int64_t playerId) const;
    // Paid, not yet delivered.
    std::vector<OrderInfo> UnshippedOf(int64_t playerId) const;

    // The store side: the player paid (the store's server notification). Only from New or Placed.
    bool MarkPaid(int64_t orderId, std::string thirdPartyOrderId);
    // The store says the player bought it but the service has not checked the payment: New →
    // Placed. A claim whose "claim_extra" is `receipt` proves it and claims the order.
    bool Place(int64_t orderId, std::string thirdPartyOrderId, std::string receipt);
    // Moves the order's creation time (tests of ordering).
    bool SetCreatedAt(int64_t orderId, int64_t unixSeconds);
    // Expired or Canceled from New, Placed or Paid; Refunded from Paid or Claimed.
    bool Close(int64_t orderId, OrderStatus status);
    // Appends answers for the next claims of the order.
    void ScriptClaims(int64_t orderId, std::vector<ClaimAnswer> answers);

    // The player's claim of one order: the next scripted answer, else the service's own.
    ClaimOutcome Claim(int64_t playerId, int64_t orderId, const std::optional<std::string>& claimExtra = std::nullopt);
    // Claims every paid order of the player; returns them as delivered.
    std::vector<OrderInfo> ClaimUnshipped(int64_t playerId);

    int ClaimRequests(int64_t orderId) const;
    int Deliveries(int64_t orderId) const;

private:
    struct Entry {
        OrderInfo info;
        std::deque<ClaimAnswer> script;
    };
    int64_t Now() const;
    ClaimOutcome RealClaimLocked(Entry& entry, const std::optional<std::string>& claimExtra);

    Clock clock_;
    mutable std::mutex mutex_;
    std::vector<SkuInfo> skus_;  // in the order they were added
    std::map<int64_t, Entry> orders_;
    // Beyond 2^53: an id that goes through a double on its way comes back changed.
    int64_t nextOrderId_ = 9007199254740993;
};

}  // namespace emulator
