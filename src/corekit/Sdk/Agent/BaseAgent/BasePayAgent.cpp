/*
 * Supplies the default behaviour of a pay agent. Java's pay results are turned into a record by
 * the subclass's ConvertArgToPurchaseInfo and handed, together with this agent, to the matching
 * hub callback. Queries answer with tasks that are already complete, so a waiting caller is never
 * held up, and a product request is cached before the product handler runs. The other operations
 * do nothing until a subclass overrides them.
 */
#include "corekit/Sdk/Agent/BaseAgent/BasePayAgent.h"

#include "corekit/Sdk/Agent/AgentHub.h"

namespace CoreKit::Agent {

platform::Task<BasePayAgent::PrePayResult> BasePayAgent::callPrePayInfo(const PrePayExtraInfo&) {
    return platform::Task<PrePayResult>::FromResult(PrePayResult{});
}

// The event is raised even when the text gives no record: the null is passed on as it is, here and
// in the other pay results.
void BasePayAgent::recvPaySuccess(const std::string& arg) { Hub()->Callback().OnPaySuccess(ConvertArgToPurchaseInfo(arg), Self()); }
void BasePayAgent::recvPayFail(const std::string& arg) { Hub()->Callback().OnPayFail(ConvertArgToPurchaseInfo(arg), Self()); }
void BasePayAgent::recvPayCancel(const std::string& arg) { Hub()->Callback().OnPayCancel(ConvertArgToPurchaseInfo(arg), Self()); }
void BasePayAgent::recvPayUnknown(const std::string& arg) {
    Hub()->Callback().OnPayUnknown(ConvertArgToPurchaseInfo(arg), Self());
}

platform::Task<std::vector<ParamPay>> BasePayAgent::callGetHistoryOrders(const std::string&) {
    return platform::Task<std::vector<ParamPay>>::FromResult(std::vector<ParamPay>{});
}

void BasePayAgent::recvHistoryOrders(const std::string&) {}
void BasePayAgent::callShowHistoryOrder(const std::vector<std::string>&) {}

void BasePayAgent::callRequestProductInfo(const std::vector<ProductRequestInfo>& requestInfos) {
    // Stored before the call below, so an override of recvInitProductInfos can read the new
    // requests. The list is replaced, not extended: after a request for [a, b] and then one for
    // [c], only [c] is held.
    _requestInfoCaches = requestInfos;
    recvInitProductInfos("");
}

void BasePayAgent::callRequestProductInfo(ConsumeType, const std::vector<std::string>&) {}
void BasePayAgent::recvProductInfoSuccess(const std::string&) {}
std::vector<Config::ProductPtr> BasePayAgent::ArgToProductInfos(const std::string&) { return {}; }
void BasePayAgent::recvProductInfoFail(const std::string&) {}

void BasePayAgent::recvRestoreOrder(const std::string& arg) {
    Hub()->Callback().OnRestoreSuccess(ConvertArgToPurchaseInfo(arg), Self());
}

std::string BasePayAgent::GetExtraData() { return {}; }

platform::Task<BasePayAgent::IResult<std::vector<BasePayAgent::MetaProductInfo>>> BasePayAgent::callGetMetaProductsInfo() {
    IResult<std::vector<MetaProductInfo>> result;
    // Success is reported with Data left unset, so a caller has to test Data as well as isOk.
    result.isOk = true;
    return platform::Task<IResult<std::vector<MetaProductInfo>>>::FromResult(std::move(result));
}

void BasePayAgent::callConsumeAllOrders() {}
void BasePayAgent::callSaveOrder2KeyChain(const std::vector<CacheOrderInfo>&) {}
void BasePayAgent::callSetExtra(const std::string&) {}
void BasePayAgent::callConsumeChannelOrder(const std::string&) {}

const engine::MessageTable* BasePayAgent::GetMessageTable() const {
    using P = BasePayAgent;
    // A handler receives one text, which is why callPay with its five parameters is not listed.
    // The entries point to virtual members, so a message runs the subclass's override, also for
    // the pure virtual callConfirmPaySuccess.
    static const auto table = engine::MessageTable::Of<P>(
        {{"callConfirmPaySuccess", &P::callConfirmPaySuccess},
         {"recvPaySuccess", &P::recvPaySuccess},
         {"recvPayFail", &P::recvPayFail},
         {"recvPayCancel", &P::recvPayCancel},
         {"recvPayUnknown", &P::recvPayUnknown},
         {"recvHistoryOrders", &P::recvHistoryOrders},
         {"recvInitProductInfos", &P::recvInitProductInfos},
         {"recvProductInfoSuccess", &P::recvProductInfoSuccess},
         {"recvProductInfoFail", &P::recvProductInfoFail},
         {"recvRestoreOrder", &P::recvRestoreOrder},
         {"callConsumeAllOrders", &P::callConsumeAllOrders},
         {"callSetExtra", &P::callSetExtra},
         {"callConsumeChannelOrder", &P::callConsumeChannelOrder}},
        SdkAgent::GetMessageTable());
    return &table;
}

}  // namespace CoreKit::Agent
