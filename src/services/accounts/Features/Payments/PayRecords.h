/*
 * Holds the payment service's data as plain structs, each with a JsonMembers table that ties a
 * JSON name to a field and a presence rule. PayClient sends the request records and returns the
 * reply records, which wrap the SKU and Order values used by the rest of the payment code. Field
 * and table row have to change together, as a field without a row takes no part in the JSON. The
 * field defaults count too: they are what remains when a reply may leave a member out and does.
 */
#pragma once

// The request and reply records of the payment service ("/v1/Pay/"), and the SKU and order records
// inside them. The order records also go into the local order cache under these same names.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "crypto/Guid.h"
#include "services/accounts/Features/Payments/PayEnums.h"
#include "services/accounts/Features/Payments/WireRules.h"
#include "text/DateTimeOffset.h"

namespace Tandelle::Payment::V1 {

// A product on sale.
struct SKU {
    platform::Guid Id;
    SKUType Type = SKUType::OneTime;
    std::string Name;
    std::string Desc;
    std::int32_t Price = 0;
    std::string Loc_price;                   // display price; the store's localised price replaces it
    // ParseItemConfig treats a missing text, an empty one and the text null alike, as no
    // configuration.
    std::optional<std::string> Item_config;  // JSON of the store product and the game's goods
    // The braces give 0, which is not a PayType enumerator, so code that switches over the
    // channels has to allow for it.
    PayType Pay_type{};                      // 0 when the SKU names no channel

    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{
            JsonMember("id", &SKU::Id, Required),
            JsonMember("type", &SKU::Type, Required),
            JsonMember("name", &SKU::Name, Required),
            JsonMember("desc", &SKU::Desc, Required),
            JsonMember("price", &SKU::Price, Required),
            JsonMember("loc_price", &SKU::Loc_price, Required),
            JsonMember("item_config", &SKU::Item_config, Optional),
            JsonMember("pay_type", &SKU::Pay_type, NeverNull),
        };
    }
};

// A server-side order of one player.
struct Order {
    // JSON numbers read as doubles are exact only up to 9007199254740992 (2 to the power 53), so
    // the 64-bit ids need the JsonInt64AsString adapter in their table rows, here and in the
    // requests.
    std::int64_t Id = 0;
    platform::DateTimeOffset Created_at;
    platform::Guid Sku_id;
    std::optional<std::string> Sku_name;
    SKUType Sku_type = SKUType::OneTime;
    std::int64_t Player_id = 0;
    std::string Currency;
    std::int32_t Charged = 0;
    // An order being present says nothing of its state: a claim counts as successful only when
    // this reads Claimed.
    OrderStatus Status = OrderStatus::New;
    std::optional<std::string> Extra;
    std::optional<std::string> Payload;               // JSON of the goods the order grants
    std::optional<std::string> Third_party_order_id;  // the store's own order id

    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using namespace Wire;
        // These names are also the format of the orders already cached on devices, so renaming one
        // cuts saved orders off from that field. sku_id and sku_type are NeverNull here but
        // Required in SKU: an order that lacks sku_type reads as OneTime, the zero value, and
        // cannot be told from a real OneTime.
        return std::tuple{
            JsonMember("id", &Order::Id, Required, JsonInt64AsString{}),
            JsonMember("created_at", &Order::Created_at, Required),
            JsonMember("sku_id", &Order::Sku_id, NeverNull),
            JsonMember("sku_name", &Order::Sku_name, Optional),
            JsonMember("sku_type", &Order::Sku_type, NeverNull),
            JsonMember("player_id", &Order::Player_id, Required, JsonInt64AsString{}),
            JsonMember("currency", &Order::Currency, Required),
            JsonMember("charged", &Order::Charged, Required),
            JsonMember("status", &Order::Status, Required),
            JsonMember("extra", &Order::Extra, Optional),
            JsonMember("payload", &Order::Payload, Optional),
            JsonMember("third_party_order_id", &Order::Third_party_order_id, Optional),
        };
    }
};

struct ListSKURequest {
    // An empty table is still needed: it makes the struct a record that can be passed as a request
    // body like the others.
    static constexpr auto JsonMembers() { return std::tuple{}; }
};

struct ListSKUReply {
    std::vector<SKU> Skus;

    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{JsonMember("skus", &ListSKUReply::Skus, Required)};
    }
};

struct ListOrderRequest {
    static constexpr auto JsonMembers() { return std::tuple{}; }
};

struct ListOrderReply {
    // Three calls answer with this record, so its meaning depends on the call: the player's
    // orders, only the paid and undelivered ones, or those the bulk claim has just taken.
    std::vector<Order> Orders;

    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{JsonMember("orders", &ListOrderReply::Orders, Required)};
    }
};

struct PurchaseRequest {
    platform::Guid Sku_id;
    // Starts at 0, not 1, so the caller has to set the quantity.
    std::int32_t Qty = 0;
    std::optional<std::string> Extra;  // the channel's pre-pay text, passed on unchanged

    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{
            JsonMember("sku_id", &PurchaseRequest::Sku_id, Required),
            JsonMember("qty", &PurchaseRequest::Qty, Required),
            JsonMember("extra", &PurchaseRequest::Extra, Optional),
        };
    }
};

// The reply of Purchase, QueryOrder and Claim: the order, or none.
struct OrderReply {
    // The type is written V1::Order because the member of the same name hides it inside this
    // struct. A request can succeed and still leave this empty, so test it before use.
    std::optional<V1::Order> Order;

    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{JsonMember("order", &OrderReply::Order, Optional)};
    }
};

// Three distinct types with the same content: the inherited table serves them all, since pointers
// to base members also work on derived objects, and a Purchase reply cannot be passed where a
// Claim reply is expected.
struct PurchaseReply : OrderReply {};
struct QueryOrderReply : OrderReply {};
struct ClaimReply : OrderReply {};

struct QueryOrderRequest {
    std::int64_t Order_id = 0;

    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{JsonMember("order_id", &QueryOrderRequest::Order_id, Required, JsonInt64AsString{})};
    }
};

struct ClaimRequest {
    std::int64_t Order_id = 0;
    // None and an empty text are different values here; code that flattens them with Text loses
    // the difference.
    std::optional<std::string> Claim_extra;

    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{
            JsonMember("order_id", &ClaimRequest::Order_id, Required, JsonInt64AsString{}),
            JsonMember("claim_extra", &ClaimRequest::Claim_extra, Optional),
        };
    }
};

}  // namespace Tandelle::Payment::V1
