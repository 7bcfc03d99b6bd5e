/*
 * Carries payments and product requests to Java as text and parses Java's pay answers into
 * records. Product requests kept in _requestInfoCaches are sent when recvInitProductInfos arrives:
 * it sorts them by consume type and hands each group to callRequestProductInfo, which joins the
 * ids into one string.
 */
#include "corekit/Sdk/Agent/AndroidAgent/AndroidPayAgent.h"

#include "engine/Debug.h"
#include "text/Format.h"

namespace CoreKit::Agent {

void AndroidPayAgent::callPay(const std::string& orderId, const std::string& productId, const std::string& productName,
                              std::int32_t price, const std::string& extra) {
    Call("callPay", orderId, productId, productName, std::to_string(price), extra);
}

void AndroidPayAgent::callConfirmPaySuccess(const std::string& thirdPartyOrderId) { Call("callConfirmPaySuccess", thirdPartyOrderId); }

// Splits at each semicolon: "o1;p1" gives orderId "o1" and productId "p1" and leaves extra at its
// default. Fields after the third are ignored.
BasePayAgent::PayRecord AndroidPayAgent::ConvertArgToPurchaseInfo(const std::string& arg) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = arg.find(';', start);
        fields.push_back(arg.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        // After a trailing semicolon start equals the length of arg, where substr still returns an
        // empty string, so the last field is empty.
        start = end + 1;
    }
    auto record = std::make_shared<ParamPay>();
    // The loop stores a field before it can end, so fields[0] exists even for an empty arg.
    record->orderId = fields[0];
    if (fields.size() >= 2) record->productId = fields[1];
    if (fields.size() >= 3) record->extra = fields[2];
    return record;
}

void AndroidPayAgent::recvInitProductInfos(const std::string&) {
    engine::Debug::Log(platform::Format("recvInitProductInfos with SdkInited : {0}", SdkInited()));
    // Only the link and the kept requests decide whether anything is sent; SdkInited is just
    // logged.
    if (!Linked() || !_requestInfoCaches) return;
    for (const ConsumeType type : {ConsumeType::Consumable, ConsumeType::UnConsumable}) {
        std::vector<std::string> ids;
        for (const auto& request : *_requestInfoCaches)
            if (request.consumeType == type) ids.push_back(request.id);
        // Called once for each of the two types, even when no id was collected for it.
        callRequestProductInfo(type, ids);
    }
}

void AndroidPayAgent::callRequestProductInfo(ConsumeType consumeType, const std::vector<std::string>& productIds) {
    engine::Debug::Log(platform::Format("callRequestProductInfo:{0}", static_cast<int>(productIds.size())));
    std::string joined;
    // The comma goes before every id but the first: "a" and "b" become "a,b", and an empty list
    // gives an empty string.
    for (std::size_t i = 0; i < productIds.size(); ++i) joined += (i ? "," : "") + productIds[i];
    Call("callRequestProductInfo", std::to_string(static_cast<int>(consumeType)), joined);
}

void AndroidPayAgent::recvProductInfoFail(const std::string& arg) { engine::Debug::LogError("onPayInfoFail: " + arg); }

}  // namespace CoreKit::Agent
