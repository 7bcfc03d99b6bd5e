/*
 * Holds the SKU catalogue and the orders made from it behind one mutex, and moves each order
 * through its states. Purchase creates an order, Place and MarkPaid lead it to Paid, a claim turns
 * Paid into Claimed and counts one delivery, and Close ends it as expired, canceled or refunded.
 * Tests can queue scripted answers that Claim uses up before it does real claims again. Callers
 * receive copies, so stored orders change only through these methods.
 */
#include "emulator/PaymentStore.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <stdexcept>

namespace emulator {
namespace {

// The canonical lower-case form of a hyphenated GUID text; empty when it is none.
std::string CanonicalGuid(std::string_view text) {
    // 32 hex digits and 4 hyphens make 36 characters; a form in braces or without hyphens fails
    // here.
    if (text.size() != 36) return {};
    std::string out(text);
    for (size_t i = 0; i < out.size(); ++i) {
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        const unsigned char c = static_cast<unsigned char>(out[i]);
        if (hyphen ? c != '-' : !std::isxdigit(c)) return {};
        out[i] = static_cast<char>(std::tolower(c));
    }
    return out;
}

// A refunded order no longer counts as owned, so a one-time SKU can be bought again after its
// refund.
bool Owns(const OrderInfo& order) {
    return order.status == OrderStatus::Paid || order.status == OrderStatus::Claimed;
}

}  // namespace

ClaimAnswer ClaimAnswer::Report(OrderStatus status) {
    // A scripted report changes no stored order, so showing Claimed here would announce a delivery
    // that was never counted.
    if (status == OrderStatus::Claimed) throw std::invalid_argument("only a real claim answers Claimed");
    ClaimAnswer answer;
    answer.kind = Kind::Report;
    answer.status = status;
    return answer;
}

ClaimAnswer ClaimAnswer::NoOrder() {
    ClaimAnswer answer;
    answer.kind = Kind::NoOrder;
    return answer;
}

ClaimAnswer ClaimAnswer::Error(int error, int httpStatus) {
    ClaimAnswer answer;
    answer.kind = Kind::Error;
    answer.httpStatus = httpStatus;
    answer.error = error;
    return answer;
}

ClaimOutcome ClaimOutcome::Shown(OrderInfo order, ClaimAnswer::Kind kind) {
    ClaimOutcome out;
    out.kind = kind;
    out.order = std::move(order);
    return out;
}

ClaimOutcome ClaimOutcome::Empty() {
    ClaimOutcome out;
    out.kind = ClaimAnswer::Kind::NoOrder;
    return out;
}

// The order is optional so that a refusal can still carry the order it concerns; the payment
// service takes the third-party id from it.
ClaimOutcome ClaimOutcome::Refused(std::optional<OrderInfo> order, int httpStatus, int error, std::string msg) {
    ClaimOutcome out;
    out.kind = ClaimAnswer::Kind::Error;
    out.order = std::move(order);
    out.httpStatus = httpStatus;
    out.error = error;
    out.msg = std::move(msg);
    return out;
}

PaymentStore::PaymentStore(Clock clock) : clock_(std::move(clock)) {}

// An empty clock means the system time.
int64_t PaymentStore::Now() const { return clock_ ? clock_() : SystemUnixSeconds(); }

SkuInfo PaymentStore::AddSku(SkuInfo sku) {
    // Ids are stored in canonical form, so later lookups can compare plain text: a SKU added with
    // upper-case digits is found by a lower-case request.
    const std::string id = CanonicalGuid(sku.id);
    if (id.empty()) throw std::invalid_argument("a SKU id is a hyphenated GUID");
    sku.id = id;
    std::lock_guard lock(mutex_);
    auto it = std::find_if(skus_.begin(), skus_.end(), [&](const SkuInfo& s) { return s.id == id; });
    // An id already in the catalogue is replaced in place and keeps its position in the list.
    // Orders made earlier are unaffected, since they hold their own copies of name, currency and
    // charge.
    if (it != skus_.end()) *it = sku;
    else skus_.push_back(sku);
    return sku;
}

std::vector<SkuInfo> PaymentStore::Skus() const {
    std::lock_guard lock(mutex_);
    return skus_;
}

PaymentStore::PurchaseOutcome PaymentStore::Purchase(int64_t playerId, std::string_view skuId, int64_t qty,
                                                     std::optional<std::string> extra) {
    // The request's own values are checked before the lock is taken; catalogue and ownership
    // checks need it and follow below.
    const std::string id = CanonicalGuid(skuId);
    if (id.empty()) return {std::nullopt, payerr::InvalidInput, "\"sku_id\" must be a GUID"};
    if (qty < 0 || qty > 10000) return {std::nullopt, payerr::InvalidInput, "\"qty\" is out of range"};
    std::lock_guard lock(mutex_);
    const auto sku = std::find_if(skus_.begin(), skus_.end(), [&](const SkuInfo& s) { return s.id == id; });
    if (sku == skus_.end()) return {std::nullopt, payerr::NotFound, "sku not found"};
    // Only a paid or claimed order of the same player blocks a one-time SKU. Orders that are still
    // unpaid, expired, canceled or refunded do not.
    if (sku->type == SkuType::OneTime) {
        for (const auto& [orderId, entry] : orders_) {
            if (entry.info.playerId == playerId && entry.info.skuId == id && Owns(entry.info))
                return {std::nullopt, payerr::AlreadyExists, "the player already owns this sku"};
        }
    }
    // A quantity of 0 is charged as one unit.
    const int64_t units = std::max<int64_t>(qty, 1);
    // Multiplied in 64 bits so that the limit can be tested before narrowing: a price of 300000
    // times 10000 is 3000000000, above the int limit of 2147483647, and is refused.
    const int64_t charged = static_cast<int64_t>(sku->price) * units;
    if (charged > std::numeric_limits<int>::max()) return {std::nullopt, payerr::InvalidInput, "\"qty\" is out of range"};

    Entry entry;
    OrderInfo& o = entry.info;
    // Taken after all checks, so a refused purchase uses up no id.
    o.id = nextOrderId_++;
    o.createdAt = Now();
    o.skuId = id;
    // Name, type, currency and payload are copied from the SKU, so the order keeps its terms when
    // the catalogue changes later.
    o.skuName = sku->name;
    o.skuType = sku->type;
    o.playerId = playerId;
    o.currency = sku->currency;
    o.charged = static_cast<int>(charged);
    o.extra = std::move(extra);
    o.payload = sku->itemConfig;
    // Copied before the entry is moved into the map: o refers into that entry and would be left in
    // a moved-from state.
    const OrderInfo made = o;
    orders_.emplace(made.id, std::move(entry));
    return {made, 0, {}};
}

std::optional<OrderInfo> PaymentStore::Get(int64_t orderId) const {
    std::lock_guard lock(mutex_);
    const auto it = orders_.find(orderId);
    if (it == orders_.end()) return std::nullopt;
    return it->second.info;
}

std::vector<OrderInfo> PaymentStore::OrdersOf(int64_t playerId) const {
    std::lock_guard lock(mutex_);
    std::vector<OrderInfo> out;
    for (const auto& [id, entry] : orders_)
        if (entry.info.playerId == playerId) out.push_back(entry.info);
    return out;
}

// Unshipped means Paid exactly; a placed order doesn't count until its payment is proven.
std::vector<OrderInfo> PaymentStore::UnshippedOf(int64_t playerId) const {
    std::lock_guard lock(mutex_);
    std::vector<OrderInfo> out;
    for (const auto& [id, entry] : orders_)
        if (entry.info.playerId == playerId && entry.info.status == OrderStatus::Paid) out.push_back(entry.info);
    return out;
}

bool PaymentStore::MarkPaid(int64_t orderId, std::string thirdPartyOrderId) {
    std::lock_guard lock(mutex_);
    const auto it = orders_.find(orderId);
    if (it == orders_.end()) return false;
    OrderInfo& o = it->second.info;
    // Only an open, unpaid order can become paid. Letting a Claimed order back to Paid would allow
    // a second delivery.
    if (o.status != OrderStatus::New && o.status != OrderStatus::Placed) return false;
    o.status = OrderStatus::Paid;
    o.thirdPartyOrderId = std::move(thirdPartyOrderId);
    return true;
}

bool PaymentStore::Place(int64_t orderId, std::string thirdPartyOrderId, std::string receipt) {
    std::lock_guard lock(mutex_);
    const auto it = orders_.find(orderId);
    // An empty receipt is refused because a claim proves payment by sending the same text, and an
    // empty claim text would then match.
    if (it == orders_.end() || receipt.empty()) return false;
    OrderInfo& o = it->second.info;
    if (o.status != OrderStatus::New) return false;
    o.status = OrderStatus::Placed;
    o.thirdPartyOrderId = std::move(thirdPartyOrderId);
    o.receipt = std::move(receipt);
    return true;
}

// Moves only the creation time; the order may be in any state.
bool PaymentStore::SetCreatedAt(int64_t orderId, int64_t unixSeconds) {
    std::lock_guard lock(mutex_);
    const auto it = orders_.find(orderId);
    if (it == orders_.end()) return false;
    it->second.info.createdAt = unixSeconds;
    return true;
}

bool PaymentStore::Close(int64_t orderId, OrderStatus status) {
    std::lock_guard lock(mutex_);
    const auto it = orders_.find(orderId);
    if (it == orders_.end()) return false;
    OrderInfo& o = it->second.info;
    // Expired and Canceled are reachable from an order that is not yet claimed, Refunded only from
    // Paid or Claimed, and any other target is refused. A Claimed order can therefore be refunded
    // but not canceled, and a New one canceled but not refunded.
    const bool open = o.status == OrderStatus::New || o.status == OrderStatus::Placed || o.status == OrderStatus::Paid;
    const bool allowed = status == OrderStatus::Refunded ? Owns(o)
                         : status == OrderStatus::Expired || status == OrderStatus::Canceled ? open
                                                                                              : false;
    if (allowed) o.status = status;
    return allowed;
}

void PaymentStore::ScriptClaims(int64_t orderId, std::vector<ClaimAnswer> answers) {
    std::lock_guard lock(mutex_);
    const auto it = orders_.find(orderId);
    if (it == orders_.end()) throw std::invalid_argument("no such order");
    // Answers are appended, so a second call extends the script and does not replace it.
    it->second.script.insert(it->second.script.end(), answers.begin(), answers.end());
}

// The caller must already hold the mutex, as Claim does; locking it again here would deadlock.
ClaimOutcome PaymentStore::RealClaimLocked(Entry& entry, const std::optional<std::string>& claimExtra) {
    OrderInfo& o = entry.info;
    // The store's receipt proves a placed order paid.
    if (o.status == OrderStatus::Placed && o.receipt && claimExtra == o.receipt) o.status = OrderStatus::Paid;
    switch (o.status) {
        case OrderStatus::Paid:
            // The status change and the delivery count go together. As no method here leads back
            // to Paid, an order is delivered at most once, and a second claim falls into the
            // Claimed case below.
            o.status = OrderStatus::Claimed;
            ++o.deliveries;
            return ClaimOutcome::Shown(o);
        case OrderStatus::Claimed:
            return ClaimOutcome::Refused(o, 400, payerr::OrderAlreadyClaimed, "order already claimed");
        case OrderStatus::Expired:
        case OrderStatus::Canceled:
        case OrderStatus::Refunded:
            return ClaimOutcome::Refused(o, 400, payerr::OrderClosed, "order closed");
        // Reached by a New order, or by a Placed one whose receipt was not matched. It is no
        // error: the order is returned unchanged and can be claimed again later.
        default:  // not paid yet: the order as it stands
            return ClaimOutcome::Shown(o);
    }
}

ClaimOutcome PaymentStore::Claim(int64_t playerId, int64_t orderId, const std::optional<std::string>& claimExtra) {
    std::lock_guard lock(mutex_);
    const auto it = orders_.find(orderId);
    // Someone else's order is answered like a missing one, and the request isn't counted on it.
    if (it == orders_.end() || it->second.info.playerId != playerId)
        return ClaimOutcome::Refused(std::nullopt, 400, payerr::NotFound, "order not found");
    Entry& entry = it->second;
    // Counted before the script is consulted, so scripted answers and refusals are included in the
    // total.
    ++entry.info.claimRequests;
    if (entry.script.empty()) return RealClaimLocked(entry, claimExtra);

    // Copied before pop_front, which destroys the queue's own element. One claim uses up one
    // scripted answer.
    const ClaimAnswer next = entry.script.front();
    entry.script.pop_front();
    switch (next.kind) {
        case ClaimAnswer::Kind::Report: {
            // Only this copy gets the scripted status. A paid order reported as New stays Paid in
            // the store, and the next unscripted claim delivers it.
            OrderInfo shown = entry.info;
            shown.status = next.status;
            return ClaimOutcome::Shown(std::move(shown), ClaimAnswer::Kind::Report);
        }
        case ClaimAnswer::Kind::NoOrder:
            return ClaimOutcome::Empty();
        case ClaimAnswer::Kind::Error:
            return ClaimOutcome::Refused(entry.info, next.httpStatus, next.error, "scripted refusal");
        // Lets a script mix in a real claim, for example a refusal first and then the true result.
        case ClaimAnswer::Kind::Claim:
            break;
    }
    return RealClaimLocked(entry, claimExtra);
}

// Claims the player's paid orders in one pass under the lock, so none can be claimed elsewhere in
// between. Scripts are neither consulted nor used up here.
std::vector<OrderInfo> PaymentStore::ClaimUnshipped(int64_t playerId) {
    std::lock_guard lock(mutex_);
    std::vector<OrderInfo> out;
    for (auto& [id, entry] : orders_) {
        OrderInfo& o = entry.info;
        if (o.playerId != playerId || o.status != OrderStatus::Paid) continue;
        ++o.claimRequests;
        o.status = OrderStatus::Claimed;
        ++o.deliveries;
        // Copied after the update, so the returned orders already show Claimed and the raised
        // counters.
        out.push_back(o);
    }
    return out;
}

// Goes through Get, which takes the lock itself, so it must not be called with the mutex held. An
// unknown order reads as 0.
int PaymentStore::ClaimRequests(int64_t orderId) const {
    const auto o = Get(orderId);
    return o ? o->claimRequests : 0;
}

int PaymentStore::Deliveries(int64_t orderId) const {
    const auto o = Get(orderId);
    return o ? o->deliveries : 0;
}

}  // namespace emulator
