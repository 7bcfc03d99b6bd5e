#pragma once

// The REST client of the payment service ("/v1/Pay/"): the SKU catalogue, the player's orders, making
// an order and claiming it. The player is named by the HTTP client's bearer token. Claim refuses to
// send without a network ("Network Unreachable", -100); the others always send and report a failed
// send while offline as that same failure. The client caches, retries and logs nothing: order ids,
// store order ids and purchase data never reach the log through it.

#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "services/accounts/Features/Payments/PayRecords.h"
#include "services/core/Rest/RestClient.h"

namespace Tandelle::Payment::V1 {

class PayClient : public Services::Core::Rest::RestClient {
public:
    template <class T>
    using ObjectResponseResult = Services::Core::Rest::ObjectResponseResult<T>;

    using RestClient::RestClient;

    virtual platform::Task<ListSKUReply> ListSKUAsync(const ListSKURequest& body);
    virtual platform::Task<ListSKUReply> ListSKUAsync(const ListSKURequest& body, std::stop_token cancellationToken);
    virtual platform::Task<ListOrderReply> ListOrderAsync(const ListOrderRequest& body);
    virtual platform::Task<ListOrderReply> ListOrderAsync(const ListOrderRequest& body,
                                                          std::stop_token cancellationToken);
    // The player's orders that are paid but not yet delivered.
    virtual platform::Task<ListOrderReply> ListUnshippedOrdersAsync();
    virtual platform::Task<ListOrderReply> ListUnshippedOrdersAsync(std::stop_token cancellationToken);
    // Claims all of those at once and gives them back.
    virtual platform::Task<ListOrderReply> ClaimUnshippedOrdersAsync();
    virtual platform::Task<ListOrderReply> ClaimUnshippedOrdersAsync(std::stop_token cancellationToken);
    virtual platform::Task<PurchaseReply> PurchaseAsync(const PurchaseRequest& body);
    virtual platform::Task<PurchaseReply> PurchaseAsync(const PurchaseRequest& body, std::stop_token cancellationToken);
    virtual platform::Task<QueryOrderReply> QueryOrderAsync(const QueryOrderRequest& body);
    virtual platform::Task<QueryOrderReply> QueryOrderAsync(const QueryOrderRequest& body,
                                                            std::stop_token cancellationToken);
    // The order as the service holds it after the claim; its Status tells the outcome.
    virtual platform::Task<ClaimReply> ClaimAsync(const ClaimRequest& body);
    virtual platform::Task<ClaimReply> ClaimAsync(const ClaimRequest& body, std::stop_token cancellationToken);
};

}  // namespace Tandelle::Payment::V1
