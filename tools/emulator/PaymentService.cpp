// The payment service: the SKU catalogue, the signed-in player's orders, making and claiming them. The
// catalogue is open to all; the order routes need the session's bearer token (401 with 20004 without).
#include "emulator/PaymentService.h"

#include "emulator/WireJson.h"

#include <ctime>

namespace emulator {
namespace {

// "2024-05-01T08:00:00+00:00".
std::string IsoUtc(int64_t unixSeconds) {
    // The time is broken down as UTC, which is what makes the fixed "+00:00" in the format true.
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm parts{};
    gmtime_r(&t, &parts);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S+00:00", &parts);
    return text;
}

OrderedJson SkuJson(const SkuInfo& s) {
    OrderedJson j{{"id", s.id},       {"type", static_cast<int>(s.type)}, {"name", s.name},
                  {"desc", s.desc},   {"price", s.price},                 {"loc_price", s.locPrice}};
    // Unset optional fields are left out of the object, not written as null.
    if (s.itemConfig) j["item_config"] = *s.itemConfig;
    if (s.payType) j["pay_type"] = *s.payType;
    return j;
}

// Order and player ids go out as decimal text, while type and status are plain numbers. The
// receipt and the claim counters are not part of the reply, so a new field in OrderInfo reaches
// clients only when it is added here.
OrderedJson OrderJson(const OrderInfo& o) {
    OrderedJson j{{"id", std::to_string(o.id)},
                  {"created_at", IsoUtc(o.createdAt)},
                  {"sku_id", o.skuId},
                  {"sku_name", o.skuName},
                  {"sku_type", static_cast<int>(o.skuType)},
                  {"player_id", std::to_string(o.playerId)},
                  {"currency", o.currency},
                  {"charged", o.charged},
                  {"status", static_cast<int>(o.status)}};
    if (o.extra) j["extra"] = *o.extra;
    if (o.payload) j["payload"] = *o.payload;
    if (o.thirdPartyOrderId) j["third_party_order_id"] = *o.thirdPartyOrderId;
    return j;
}

OrderedJson OrdersJson(const std::vector<OrderInfo>& orders) {
    OrderedJson list = OrderedJson::array();
    for (const OrderInfo& o : orders) list.push_back(OrderJson(o));
    return OrderedJson{{"orders", std::move(list)}};
}

// The "order" key is present in either case; null says there is no order to show.
Reply WithOrder(const std::optional<OrderInfo>& order) {
    return Reply::Ok(OrderedJson{{"order", order ? OrderJson(*order) : OrderedJson(nullptr)}});
}

// Orders belong to a player id, not to the account id in the session, so the account is looked up
// on each call. The result is 0 when the account isn't found.
int64_t PlayerOf(const Call& c) {
    const auto account = c.store.Get(c.session->uid);
    return account ? account->playerId : 0;
}

// Keeps an absent field apart from an empty text; the store receives the difference as an empty
// optional.
std::optional<std::string> OptionalText(const Json& body, std::string_view name) {
    if (Member(body, name) == nullptr) return std::nullopt;
    return Text(body, name);
}

int64_t OrderId(const Json& body) {
    // Checked first, so that a missing id is reported as required.
    if (Member(body, "order_id") == nullptr) throw BadInput("\"order_id\" is required");
    return Integer(body, "order_id");
}

// Sets what the order routes have in common: a session is needed, and a request without one is
// answered with PurchaseNeedLogin. Handlers may therefore use the session unchecked, as PlayerOf
// does.
Route OrderRoute(std::string path, std::function<Reply(const Call&)> handle, bool bodyless = false) {
    Route route{std::move(path), std::move(handle)};
    route.bearer = true;
    route.unauthenticatedError = payerr::PurchaseNeedLogin;
    route.bodyless = bodyless;
    return route;
}

}  // namespace

// Each handler holds its own shared pointer to the store, so the store lives as long as the routes
// do.
Service PaymentService(std::shared_ptr<PaymentStore> payments) {
    Service service{"payment", {}};
    auto& routes = service.routes;

    // Built as a plain Route, without the bearer flag, because the catalogue is readable without
    // signing in.
    routes.push_back(Route{"/v1/Pay/ListSKU", [payments](const Call&) {
                               OrderedJson list = OrderedJson::array();
                               for (const SkuInfo& s : payments->Skus()) list.push_back(SkuJson(s));
                               return Reply::Ok(OrderedJson{{"skus", std::move(list)}});
                           }});
    routes.push_back(OrderRoute("/v1/Pay/ListOrder", [payments](const Call& c) {
        return Reply::Ok(OrdersJson(payments->OrdersOf(PlayerOf(c))));
    }));
    routes.push_back(OrderRoute(
        "/v1/Pay/ListUnshippedOrders",
        [payments](const Call& c) { return Reply::Ok(OrdersJson(payments->UnshippedOf(PlayerOf(c)))); }, true));
    // Unlike the listing above, this changes the orders: they turn Claimed, so an immediate second
    // call returns an empty list.
    routes.push_back(OrderRoute(
        "/v1/Pay/ClaimUnshippedOrders",
        [payments](const Call& c) { return Reply::Ok(OrdersJson(payments->ClaimUnshipped(PlayerOf(c)))); }, true));
    routes.push_back(OrderRoute("/v1/Pay/Purchase", [payments](const Call& c) {
        const std::string skuId = Text(c.body, "sku_id");
        if (skuId.empty()) throw BadInput("\"sku_id\" is required");
        // The quantity must be given, but 0 is a valid value that the store charges as one unit.
        if (Member(c.body, "qty") == nullptr) throw BadInput("\"qty\" is required");
        auto made = payments->Purchase(PlayerOf(c), skuId, Integer(c.body, "qty"), OptionalText(c.body, "extra"));
        // The store signals a refusal by leaving the order empty; its error code and text are
        // passed on with status 400.
        if (!made.order) return Reply::Error(400, made.error, made.msg);
        return WithOrder(made.order);
    }));
    routes.push_back(OrderRoute("/v1/Pay/QueryOrder", [payments](const Call& c) {
        const auto order = payments->Get(OrderId(c.body));
        // Another player's order gets the same answer as an unknown id, so the reply doesn't
        // reveal that it exists.
        if (!order || order->playerId != PlayerOf(c)) return Reply::Error(400, payerr::NotFound, "order not found");
        return WithOrder(order);
    }));
    routes.push_back(OrderRoute("/v1/Pay/Claim", [payments](const Call& c) {
        const int64_t id = OrderId(c.body);
        // The channel's text; only a placed order's receipt is read from it.
        const ClaimOutcome out = payments->Claim(PlayerOf(c), id, OptionalText(c.body, "claim_extra"));
        // A success reply with a null order, distinct from the "order not found" error.
        if (out.kind == ClaimAnswer::Kind::NoOrder) return WithOrder(std::nullopt);
        // Real and scripted claims both end here with status 200, even when the order is still
        // unpaid. Clients have to read the order's status to learn whether the claim went through.
        if (out.kind != ClaimAnswer::Kind::Error) return WithOrder(out.order);
        ErrorDetails details;
        // Only a refusal that still carries an order can name the third-party id; one for an
        // unknown order has no details.
        if (out.order && out.order->thirdPartyOrderId)
            details.emplace_back("Third_party_order_id", *out.order->thirdPartyOrderId);
        return Reply::Error(out.httpStatus, out.error, out.msg, std::move(details));
    }));
    return service;
}

}  // namespace emulator
