/*
 * Defines what a payment agent must offer and the records it exchanges. A channel has to implement
 * paying, confirming, converting Java's pay text and receiving product data; the rest has
 * defaults. A purchase starts with callPay and comes back later through one of the recvPay
 * handlers, which convert the text and raise a hub callback. Records with JsonMembers spell out
 * their JSON keys by hand, so renaming a field does not change the JSON, but a new field stays out
 * of it until it is listed.
 */
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "corekit/Sdk/Agent/BaseAgent/ConsumeType.h"
#include "corekit/Sdk/Agent/BaseAgent/SdkAgent.h"
#include "corekit/Sdk/Agent/Param/ParamPay.h"
#include "corekit/Sdk/Config/StoreManagerIAP.h"
#include "crypto/Guid.h"
#include "json/EnumNames.h"
#include "json/JsonFields.h"
#include "task/Task.h"

namespace CoreKit::Agent {

enum class PayWayOptionType : std::int32_t { Select = 0, Cancel = 1 };
// The unnamed parameter serves only to select the overload for this enum. A new enumerator needs
// its own entry here to have a name.
constexpr auto EnumMembers(PayWayOptionType) {
    using enum PayWayOptionType;
    return std::to_array<platform::EnumMember<PayWayOptionType>>({{Select, "Select"}, {Cancel, "Cancel"}});
}

// Payment kind base: store purchases, product requests and order history through the channel's
// Java pay agent. Java's pay answers become SdkCallback.onPay events.
class BasePayAgent : public SdkAgent {
public:
    using ConsumeType = CoreKit::Agent::ConsumeType;
    using PayWayOptionType = CoreKit::Agent::PayWayOptionType;

    // One product asked for in callRequestProductInfo. The kind defaults to Consumable, so a
    // subscription or a lasting product has to set it explicitly.
    struct ProductRequestInfo {
        std::string id;  // the store product id
        ConsumeType consumeType = ConsumeType::Consumable;
        platform::Guid skuId;

        static constexpr auto JsonMembers() {
            using platform::JsonMember;
            return std::tuple{JsonMember("id", &ProductRequestInfo::id), JsonMember("consumeType", &ProductRequestInfo::consumeType),
                              JsonMember("skuId", &ProductRequestInfo::skuId)};
        }
    };

    // The answer of the pre-pay step. One field bears the same name as its type, so the type is
    // written with its full namespace to keep the two apart inside the struct.
    struct PrePayResult {
        std::optional<std::string> Extra;
        ::CoreKit::Agent::PayWayOptionType PayWayOptionType = ::CoreKit::Agent::PayWayOptionType::Select;

        static constexpr auto JsonMembers() {
            using platform::JsonMember;
            return std::tuple{JsonMember("Extra", &PrePayResult::Extra),
                              JsonMember("PayWayOptionType", &PrePayResult::PayWayOptionType)};
        }
    };

    // The price stays text, so it has to be parsed before any arithmetic.
    struct MetaProductInfo {
        std::string id;
        std::string price;  // the store's price text
        std::string isoCurrencyCode;

        static constexpr auto JsonMembers() {
            using platform::JsonMember;
            return std::tuple{JsonMember("id", &MetaProductInfo::id), JsonMember("price", &MetaProductInfo::price),
                              JsonMember("isoCurrencyCode", &MetaProductInfo::isoCurrencyCode)};
        }
    };

    // An order as passed to callSaveOrder2KeyChain. The ids, the token and the extra may each be
    // missing, which stays distinct from empty; the creation time is a plain string and is empty
    // until set.
    struct CacheOrderInfo {
        std::optional<std::string> ProductId;
        std::optional<std::string> ThirdPartyOrderId;
        std::optional<std::string> PurchaseToken;
        std::optional<std::string> OrderId;
        // Date and time with offset, ISO 8601.
        std::string Created_at;
        std::optional<std::string> Extra;

        static constexpr auto JsonMembers() {
            using platform::JsonMember;
            using C = CacheOrderInfo;
            return std::tuple{JsonMember("ProductId", &C::ProductId),   JsonMember("ThirdPartyOrderId", &C::ThirdPartyOrderId),
                              JsonMember("PurchaseToken", &C::PurchaseToken), JsonMember("OrderId", &C::OrderId),
                              JsonMember("Created_at", &C::Created_at), JsonMember("Extra", &C::Extra)};
        }
    };

    // The outcome of the pay agent's asynchronous operations.
    template <class T>
    struct IResult {
        // Starts as failure, so an operation has to set it on success. True does not promise Data:
        // the default callGetMetaProductsInfo returns true with none.
        bool isOk = false;
        std::optional<std::string> extra;
        std::optional<T> Data;
    };

    // Both texts are optional, so a missing one can be told from an empty one.
    struct PingppExtra {
        std::optional<std::string> Channel;
        std::optional<std::string> ClientIp;

        static constexpr auto JsonMembers() {
            using platform::JsonMember;
            return std::tuple{JsonMember("Channel", &PingppExtra::Channel), JsonMember("ClientIp", &PingppExtra::ClientIp)};
        }
    };

    // ErrorCode starts at 0, so a detail without a code looks the same as one whose code is 0.
    struct PurchaseFailDetail {
        std::optional<std::string> Reason;
        std::int32_t ErrorCode = 0;

        static constexpr auto JsonMembers() {
            using platform::JsonMember;
            return std::tuple{JsonMember("Reason", &PurchaseFailDetail::Reason),
                              JsonMember("ErrorCode", &PurchaseFailDetail::ErrorCode)};
        }
    };

    // The input of callPrePayInfo, naming the product both by text id and by Guid. The default
    // implementation ignores it.
    struct PrePayExtraInfo {
        std::optional<std::string> ProductId;
        platform::Guid SkuId;

        static constexpr auto JsonMembers() {
            using platform::JsonMember;
            return std::tuple{JsonMember("ProductId", &PrePayExtraInfo::ProductId), JsonMember("SkuId", &PrePayExtraInfo::SkuId)};
        }
    };

    using PayRecord = std::shared_ptr<ParamPay>;

    // Returns no outcome. The result arrives separately through recvPaySuccess, recvPayFail,
    // recvPayCancel or recvPayUnknown, so a caller must listen to the hub's callback.
    virtual void callPay(const std::string& orderId, const std::string& productId, const std::string& productName,
                         std::int32_t price, const std::string& extra) = 0;
    // Takes the third-party order id, not the orderId given to callPay. It can also be invoked by
    // name, being in the message table.
    virtual void callConfirmPaySuccess(const std::string& thirdPartyOrderId) = 0;
    // A completed task: no Extra, Select.
    virtual platform::Task<PrePayResult> callPrePayInfo(const PrePayExtraInfo& extra);
    // An override of this or the next three has to call the base or raise the hub callback itself,
    // otherwise listeners never learn the result.
    virtual void recvPaySuccess(const std::string& arg);
    virtual void recvPayFail(const std::string& arg);
    virtual void recvPayCancel(const std::string& arg);
    virtual void recvPayUnknown(const std::string& arg);
    // The record of a Java pay text; null when the text gives none.
    virtual PayRecord ConvertArgToPurchaseInfo(const std::string& arg) = 0;
    // A completed task of an empty list.
    virtual platform::Task<std::vector<ParamPay>> callGetHistoryOrders(const std::string& extra);
    virtual void recvHistoryOrders(const std::string& extra);
    virtual void callShowHistoryOrder(const std::vector<std::string>& records);
    // Runs both for a Java message and directly from callRequestProductInfo with empty text, so an
    // implementation has to handle either argument.
    virtual void recvInitProductInfos(const std::string& arg) = 0;
    // Keeps the requests, then runs recvInitProductInfos("").
    virtual void callRequestProductInfo(const std::vector<ProductRequestInfo>& requestInfos);
    virtual void recvProductInfoSuccess(const std::string& arg);
    // Shared, as StoreManagerIAP keeps them.
    virtual std::vector<Config::ProductPtr> ArgToProductInfos(const std::string& arg);
    virtual void recvProductInfoFail(const std::string& arg);
    // Converts the text as the pay results do, but reports it as OnRestoreSuccess, so restored
    // orders stay apart from new purchases.
    virtual void recvRestoreOrder(const std::string& arg);
    virtual std::string GetExtraData();
    // A completed success without Data.
    virtual platform::Task<IResult<std::vector<MetaProductInfo>>> callGetMetaProductsInfo();
    virtual void callConsumeAllOrders();
    virtual void callSaveOrder2KeyChain(const std::vector<CacheOrderInfo>& orders);
    virtual void callSetExtra(const std::string& extra);
    virtual void callConsumeChannelOrder(const std::string& thirdOrderId);

protected:
    // Does nothing by default and takes a single kind for the whole list, where the public
    // overload carries a kind with each product. EmptyPayAgent's using-declaration makes it public
    // there.
    virtual void callRequestProductInfo(ConsumeType consumeType, const std::vector<std::string>& productIds);
    const engine::MessageTable* GetMessageTable() const override;

    // Missing until the first callRequestProductInfo(requestInfos).
    std::optional<std::vector<ProductRequestInfo>> _requestInfoCaches;
};

}  // namespace CoreKit::Agent
