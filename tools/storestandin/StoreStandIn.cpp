/*
 * Plays a store in memory: each request is recorded, then answered by the next script in its queue
 * or by a default. A payment goes through callPay to Answer, which assigns a store order id,
 * notifies the service, lists the purchase as open and sends the result as an engine message. Open
 * purchases show up in the history until they are confirmed or consumed. Requests a script holds
 * back wait in lists of their own until the matching release call, and are then answered from the
 * state at that moment.
 */
#include "storestandin/StoreStandIn.h"

#include <algorithm>
#include <mutex>

#include <nlohmann/json.hpp>

#include "android/EngineMessage.h"
#include "corekit/Sdk/Agent/AgentFactory.h"
#include "corekit/Sdk/Agent/AgentHub.h"
#include "task/VirtualClock.h"

namespace storestandin {

using CoreKit::Agent::ParamPay;

// The reason travels in the answer's extra field. Answer notifies the service and opens a purchase
// only for Success, so a failure leaves neither behind.
PayScript PayScript::Failed(std::string reason) {
    PayScript s;
    s.state = PayState::Fail;
    s.markPaid = false;
    s.extra = std::move(reason);
    return s;
}

PayScript PayScript::Cancelled() {
    PayScript s;
    s.state = PayState::Cancel;
    s.markPaid = false;
    return s;
}

PayScript PayScript::Unknown() {
    PayScript s;
    s.state = PayState::Unknown;
    s.markPaid = false;
    return s;
}

// Only the kind matters: callPay sets the call aside unanswered, and AnswerWithheld later brings
// its own script.
PayScript PayScript::Never() {
    PayScript s;
    s.kind = Kind::Never;
    return s;
}

// State and markPaid keep their paid defaults, so Answer notifies the service and opens the
// purchase, then stops before the message. The app can learn of such a payment only from the
// history.
PayScript PayScript::Lost() {
    PayScript s;
    s.kind = Kind::Lost;
    return s;
}

void StoreStandIn::Register() {
    static std::once_flag once;
    std::call_once(once, [] { CoreKit::Agent::RegisterAgentClass<StoreStandIn, BasePayAgent>("StageIAPAgent"); });
}

CoreKit::Config::PayAgentConfig StoreStandIn::Config(CoreKit::Config::UniversalSdkType type) {
    CoreKit::Config::PayAgentConfig config;
    config.stageAgent = CoreKit::Config::StagePayAgent::StageIAPAgent;
    config.androidAgentInfo.androidAgent = CoreKit::Config::AndroidAgentType::None;
    config.universalType = type;
    return config;
}

// Null without a hub or without this agent in it. The pointer does not own the agent, so look it
// up again rather than keep it.
StoreStandIn* StoreStandIn::Find() {
    const auto hub = CoreKit::Agent::AgentHub::Instance();
    if (!hub) return nullptr;
    const auto agent = hub->GetAgent<StoreStandIn>();
    return agent ? agent.get() : nullptr;
}

void StoreStandIn::Init() { SetSdkInited(true); }

int StoreStandIn::ConfirmCount(const std::string& storeOrderId) const {
    // Confirmations are recorded with repeats, so an order confirmed twice counts 2.
    return static_cast<int>(std::count(confirmed.begin(), confirmed.end(), storeOrderId));
}

void StoreStandIn::callPay(const std::string& orderId, const std::string& productId, const std::string& productName,
                           std::int32_t price, const std::string& extra) {
    PayCall call{orderId, productId, productName, price, extra};
    payCalls.push_back(call);
    PayScript script;
    if (!payScripts.empty()) {
        script = payScripts.front();
        payScripts.pop_front();
    }
    if (script.kind == PayScript::Kind::Never) {
        // Nothing else has happened for this call yet: no store order id, no notification and no
        // open purchase. All of that comes when AnswerWithheld passes it to Answer.
        withheld_.push_back(std::move(call));
        return;
    }
    Answer(call, script);
}

void StoreStandIn::AnswerWithheld(const PayScript& how) {
    // The list is emptied before the first answer, so a payment started and withheld meanwhile
    // goes into the new list and does not disturb this loop.
    for (const auto& call : std::exchange(withheld_, {})) Answer(call, how);
}

void StoreStandIn::Answer(const PayCall& call, const PayScript& script) {
    // An order paid again keeps its first store id; new ones count up, GPA.0000-1 and then
    // GPA.0000-2. Failed and cancelled answers use up an id too. The reference stays valid if
    // serverNotify starts another payment, since inserting into a std::map moves no entries.
    std::string& storeOrderId = storeOrderIds[call.orderId];
    if (storeOrderId.empty()) storeOrderId = "GPA.0000-" + std::to_string(nextStoreOrder_++);
    if (script.state == PayState::Success && script.markPaid && serverNotify) {
        std::int64_t id = 0;
        // An order id that is not a number, or is too large for the type, is reported to the
        // service as 0 instead of ending the payment.
        try {
            id = std::stoll(call.orderId);
        } catch (const std::exception&) {
        }
        serverNotify(id, storeOrderId);
    }
    // Does not depend on markPaid: a success the service never heard of still leaves an open
    // purchase for the history to show.
    if (script.state == PayState::Success) {
        ParamPay bought;
        // An answerOrderId of "" is a value and gives an empty order id; only an unset one falls
        // back to the call's own.
        bought.orderId = script.answerOrderId.value_or(call.orderId);
        bought.productId = call.productId;
        bought.purchaseToken = TokenOf(storeOrderId);
        bought.channelOrderId = storeOrderId;
        bought.extra = script.extra;
        bought.dateTimeOffset = "2024-05-01T08:00:00+00:00";
        // Keyed by store order id, so paying the same order twice lists one purchase, the first.
        if (std::none_of(open_.begin(), open_.end(), [&](const ParamPay& p) { return p.channelOrderId == storeOrderId; }))
            open_.push_back(std::move(bought));
    }
    if (script.kind == PayScript::Kind::Lost) return;
    // The ordered variant keeps the fields in the order written here. The names must match those
    // ConvertArgToPurchaseInfo looks up.
    nlohmann::ordered_json answer{{"orderId", script.answerOrderId.value_or(call.orderId)},
                                  {"productId", call.productId},
                                  {"purchaseToken", TokenOf(storeOrderId)},
                                  {"channelOrderId", storeOrderId},
                                  {"extra", script.extra}};
    const char* method = script.state == PayState::Success  ? "recvPaySuccess"
                         : script.state == PayState::Fail   ? "recvPayFail"
                         : script.state == PayState::Cancel ? "recvPayCancel"
                                                            : "recvPayUnknown";
    const std::string path = GetPath();
    const std::string text = answer.dump();
    // Everything is captured by value because a delayed send runs after this call has returned;
    // method points at a string literal, which lasts. A copies value of 0 or less still sends
    // once.
    auto send = [path, method, text, copies = std::max(script.copies, 1)] {
        for (int i = 0; i < copies; ++i) android::SendEngineMessage(path, method, text);
    };
    // The delay holds back only the message: with 500 ms, the service and the history know of the
    // purchase half a second before the app is told.
    if (script.delay.count() > 0) platform::VirtualClock::Instance().Schedule(script.delay, send);
    else send();
}

void StoreStandIn::callConfirmPaySuccess(const std::string& thirdPartyOrderId) {
    confirmed.push_back(thirdPartyOrderId);
    // Runs before Close, so the callback still finds the purchase among the open ones.
    if (onConfirm) onConfirm(thirdPartyOrderId);
    Close(thirdPartyOrderId);
}

void StoreStandIn::Close(const std::string& storeOrderId) {
    std::erase_if(open_, [&](const ParamPay& p) { return p.channelOrderId == storeOrderId; });
}

// Returns a copy with the preset orders first, then the open purchases, so a caller's list does
// not change with later payments.
std::vector<ParamPay> StoreStandIn::HistoryNow() const {
    std::vector<ParamPay> list = history;
    list.insert(list.end(), open_.begin(), open_.end());
    return list;
}

platform::Task<std::vector<ParamPay>> StoreStandIn::callGetHistoryOrders(const std::string& extra) {
    historyCalls.push_back(extra);
    HistoryScript script = HistoryScript::Answer;
    if (!historyScripts.empty()) {
        script = historyScripts.front();
        historyScripts.pop_front();
    }
    switch (script) {
        case HistoryScript::Fail:
            // The failure is carried by the task, so the caller meets it on awaiting the result,
            // not at the call itself.
            return platform::Task<std::vector<ParamPay>>::FromException(
                std::make_exception_ptr(std::runtime_error("the store's history is unavailable")));
        case HistoryScript::Hold:
            heldHistory_.emplace_back();
            return heldHistory_.back().GetTask();
        case HistoryScript::Answer:
            break;
    }
    return platform::Task<std::vector<ParamPay>>::FromResult(HistoryNow());
}

bool StoreStandIn::ReleaseHistory() {
    if (heldHistory_.empty()) return false;
    // Taken off the queue before it is completed, so a new history request made in response finds
    // the queue in order.
    auto source = heldHistory_.front();
    heldHistory_.pop_front();
    return source.TrySetResult(HistoryNow());
}

platform::Task<StoreStandIn::PrePayResult> StoreStandIn::callPrePayInfo(const PrePayExtraInfo& extra) {
    prePayCalls.push_back(extra);
    PrePayResult result;
    if (!prePayScripts.empty()) {
        result = prePayScripts.front();
        prePayScripts.pop_front();
    }
    return platform::Task<PrePayResult>::FromResult(std::move(result));
}

StoreStandIn::PayRecord StoreStandIn::ConvertArgToPurchaseInfo(const std::string& arg) {
    // With exceptions turned off, malformed text gives a discarded value, which is not an object;
    // it ends in null just as an array or a plain number does.
    const auto json = nlohmann::json::parse(arg, nullptr, false);
    if (!json.is_object()) return nullptr;
    auto record = std::make_shared<ParamPay>();
    auto text = [&](const char* name) -> std::optional<std::string> {
        const auto it = json.find(name);
        // A missing field and one of another type both stay unset, and the record is still
        // returned: {"orderId":7} gives a record without an order id.
        if (it == json.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    record->orderId = text("orderId");
    record->productId = text("productId");
    record->purchaseToken = text("purchaseToken");
    record->channelOrderId = text("channelOrderId");
    record->extra = text("extra");
    return record;
}

void StoreStandIn::recvInitProductInfos(const std::string&) {}

void StoreStandIn::callRequestProductInfo(const std::vector<ProductRequestInfo>& requestInfos) {
    productRequests.push_back(requestInfos);
    // Replaces the earlier request; MetaOf answers for this latest list only.
    _requestInfoCaches = requestInfos;
}

StoreStandIn::MetaAnswer StoreStandIn::MetaOf(const MetaScript& script) const {
    MetaAnswer answer;
    answer.isOk = script.isOk;
    // Data left unset differs from an empty list, which is the answer when nothing was requested
    // or nothing has a price.
    if (!script.withData) return answer;
    std::vector<MetaProductInfo> list;
    if (_requestInfoCaches)
        for (const auto& request : *_requestInfoCaches) {
            // A requested product without an entry in prices is left out of the list, and isOk
            // stays as scripted.
            const auto price = prices.find(request.id);
            if (price != prices.end()) list.push_back({request.id, price->second.first, price->second.second});
        }
    answer.Data = std::move(list);
    return answer;
}

platform::Task<StoreStandIn::MetaAnswer> StoreStandIn::callGetMetaProductsInfo() {
    ++metaCalls;
    MetaScript script;
    if (!metaScripts.empty()) {
        script = metaScripts.front();
        metaScripts.pop_front();
    }
    if (!script.hold) return platform::Task<MetaAnswer>::FromResult(MetaOf(script));
    // The held script's isOk and withData are not kept; the script given to ReleaseMeta decides
    // them, with the prices and requests of that moment.
    heldMeta_.emplace_back();
    return heldMeta_.back().GetTask();
}

bool StoreStandIn::ReleaseMeta(MetaScript answer) {
    if (heldMeta_.empty()) return false;
    auto source = heldMeta_.front();
    heldMeta_.pop_front();
    return source.TrySetResult(MetaOf(answer));
}

void StoreStandIn::callSaveOrder2KeyChain(const std::vector<CacheOrderInfo>& orders) { keyChainSaves.push_back(orders); }
void StoreStandIn::callSetExtra(const std::string& extra) { extras.push_back(extra); }
void StoreStandIn::callConsumeChannelOrder(const std::string& thirdOrderId) {
    consumed.push_back(thirdOrderId);
    // Ends the open purchase as a confirmation does, but without calling onConfirm.
    Close(thirdOrderId);
}

}  // namespace storestandin
