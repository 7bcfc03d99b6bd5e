/*
 * Turns each payment call into a typed POST: a constant holds the route and the network check, and
 * SendAsync sends it and yields the reply type named in its template argument. The overloads
 * without a stop token forward to those with one; as these are virtual, overriding the token
 * overload serves both.
 */
#include "services/accounts/Features/Payments/PayClient.h"

#include "services/core/Rest/RestClientJson.h"

namespace Tandelle::Payment::V1 {

using Services::Core::Rest::RestOperation;
using Services::Core::Rest::RestReachability;
using platform::Task;

namespace {

// With PostCheck the network state matters only once a send has failed, so a mistaken offline
// reading cannot hold these calls back.
constexpr auto After = RestReachability::PostCheck;

constexpr RestOperation ListSKU{"POST", "/v1/Pay/ListSKU", After};
constexpr RestOperation ListOrder{"POST", "/v1/Pay/ListOrder", After};
constexpr RestOperation ListUnshippedOrders{"POST", "/v1/Pay/ListUnshippedOrders", After};
constexpr RestOperation ClaimUnshippedOrders{"POST", "/v1/Pay/ClaimUnshippedOrders", After};
constexpr RestOperation Purchase{"POST", "/v1/Pay/Purchase", After};
constexpr RestOperation QueryOrder{"POST", "/v1/Pay/QueryOrder", After};
// A claim moves money into goods: it is not sent at all without a network.
constexpr RestOperation Claim{"POST", "/v1/Pay/Claim", RestReachability::PreCheck};

}  // namespace

// A default stop token has no stop source behind it, so a call started this way cannot be
// cancelled.
Task<ListSKUReply> PayClient::ListSKUAsync(const ListSKURequest& body) { return ListSKUAsync(body, {}); }
Task<ListSKUReply> PayClient::ListSKUAsync(const ListSKURequest& body, std::stop_token cancellationToken) {
    return SendAsync<ListSKUReply>(ListSKU, body, std::move(cancellationToken));
}

Task<ListOrderReply> PayClient::ListOrderAsync(const ListOrderRequest& body) { return ListOrderAsync(body, {}); }
Task<ListOrderReply> PayClient::ListOrderAsync(const ListOrderRequest& body, std::stop_token cancellationToken) {
    return SendAsync<ListOrderReply>(ListOrder, body, std::move(cancellationToken));
}

Task<ListOrderReply> PayClient::ListUnshippedOrdersAsync() { return ListUnshippedOrdersAsync(std::stop_token{}); }
Task<ListOrderReply> PayClient::ListUnshippedOrdersAsync(std::stop_token cancellationToken) {
    // No body is passed here, while ListOrder hands over a request record even though that record
    // is empty.
    return SendAsync<ListOrderReply>(ListUnshippedOrders, std::move(cancellationToken));
}

Task<ListOrderReply> PayClient::ClaimUnshippedOrdersAsync() { return ClaimUnshippedOrdersAsync(std::stop_token{}); }
Task<ListOrderReply> PayClient::ClaimUnshippedOrdersAsync(std::stop_token cancellationToken) {
    // Shares its reply type with ListUnshippedOrders but changes the orders on the service, so the
    // compiler would not notice if the two routes were swapped.
    return SendAsync<ListOrderReply>(ClaimUnshippedOrders, std::move(cancellationToken));
}

Task<PurchaseReply> PayClient::PurchaseAsync(const PurchaseRequest& body) { return PurchaseAsync(body, {}); }
Task<PurchaseReply> PayClient::PurchaseAsync(const PurchaseRequest& body, std::stop_token cancellationToken) {
    return SendAsync<PurchaseReply>(Purchase, body, std::move(cancellationToken));
}

Task<QueryOrderReply> PayClient::QueryOrderAsync(const QueryOrderRequest& body) { return QueryOrderAsync(body, {}); }
Task<QueryOrderReply> PayClient::QueryOrderAsync(const QueryOrderRequest& body, std::stop_token cancellationToken) {
    // Reads one order by its id without claiming it, which lets a claim with a lost reply be
    // settled afterwards.
    return SendAsync<QueryOrderReply>(QueryOrder, body, std::move(cancellationToken));
}

Task<ClaimReply> PayClient::ClaimAsync(const ClaimRequest& body) { return ClaimAsync(body, {}); }
Task<ClaimReply> PayClient::ClaimAsync(const ClaimRequest& body, std::stop_token cancellationToken) {
    return SendAsync<ClaimReply>(Claim, body, std::move(cancellationToken));
}

}  // namespace Tandelle::Payment::V1
