#pragma once

// The native store as a scriptable pay agent: the engine's in-app store agent ("StageIAPAgent",
// no Java agent) played headless. What the store answers is scripted per call; everything the
// payments hand it is recorded. Pay answers come back the way a store's do: as engine messages to
// the agent ("recvPaySuccess", "recvPayFail", ...), delivered on the main thread at a later frame.
// Before a successful answer the store tells the maker's service that the order is paid
// (`serverNotify`), as the store's server notification would. Main thread only.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "corekit/Sdk/Agent/BaseAgent/BasePayAgent.h"
#include "corekit/Sdk/Config/AgentConfig.h"
#include "task/Task.h"

namespace storestandin {

using CoreKit::Agent::PayState;

// How the store answers one callPay.
struct PayScript {
    // Lost: the store takes the payment (the service hears of it) but its answer never reaches the app.
    enum class Kind { Answer, Never, Lost };
    Kind kind = Kind::Answer;
    PayState state = PayState::Success;
    bool markPaid = true;                      // Success only: the service hears of the payment first
    std::optional<std::string> answerOrderId;  // the answer's orderId; default the order's own, "" for none
    std::string extra;                         // the answer's extra (the failure's reason)
    std::chrono::milliseconds delay{0};        // on the process clock; 0: the next frame
    int copies = 1;                            // 2 sends the same answer twice

    static PayScript Paid() { return {}; }
    static PayScript Failed(std::string reason);
    static PayScript Cancelled();
    static PayScript Unknown();
    static PayScript Never();
    static PayScript Lost();
};

// How the store answers one history request (callGetHistoryOrders).
enum class HistoryScript { Answer, Fail, Hold };

// One product-data answer (callGetMetaProductsInfo).
struct MetaScript {
    bool isOk = true;
    bool withData = true;  // false: no Data at all
    bool hold = false;     // answered only by ReleaseMeta
};

struct PayCall {
    std::string orderId, productId, productName;
    std::int32_t price = 0;
    std::string extra;
};

class StoreStandIn : public CoreKit::Agent::BasePayAgent {
public:
    using MetaAnswer = IResult<std::vector<MetaProductInfo>>;

    // Makes the class known to the agent hub under "StageIAPAgent" (once per process).
    static void Register();
    // A pay agent configuration of the stand-in for the channel identity `type`.
    static CoreKit::Config::PayAgentConfig Config(CoreKit::Config::UniversalSdkType type);
    // The hub's live stand-in, or null.
    static StoreStandIn* Find();

    // --- Scripts: used in order, one per call; with none left the default answers. ---
    std::deque<PayScript> payScripts;         // default Paid()
    std::deque<PrePayResult> prePayScripts;   // default {no Extra, Select}
    std::deque<MetaScript> metaScripts;       // default ok, with Data
    // The store's product data: store product id -> (price text, currency).
    std::map<std::string, std::pair<std::string, std::string>> prices;
    std::deque<HistoryScript> historyScripts;  // default Answer
    // Store orders the history shows besides this run's open purchases (older ones, other accounts').
    // Kept as set: confirming or consuming one does not take it off.
    std::vector<CoreKit::Agent::ParamPay> history;
    // The store's server notification to the service: (order id, store order id).
    std::function<void(std::int64_t orderId, const std::string& storeOrderId)> serverNotify;

    // Answers the oldest held product-data request.
    bool ReleaseMeta(MetaScript answer);
    // Sends the pay answers that a Never script kept back, as if they came now (state Success).
    void AnswerWithheld(const PayScript& how = PayScript::Paid());
    // Answers the oldest held history request with the history as it is now.
    bool ReleaseHistory();
    // This run's successful purchases that were neither confirmed nor consumed, oldest first.
    const std::vector<CoreKit::Agent::ParamPay>& OpenPurchases() const { return open_; }

    // --- Records ---
    std::vector<PayCall> payCalls;
    std::vector<PrePayExtraInfo> prePayCalls;
    std::vector<std::string> confirmed;  // callConfirmPaySuccess, in order
    // Called as each confirmation arrives (a test checks what the service held at that moment).
    std::function<void(const std::string& storeOrderId)> onConfirm;
    std::vector<std::string> consumed;   // callConsumeChannelOrder
    std::vector<std::string> extras;     // callSetExtra
    std::vector<std::vector<ProductRequestInfo>> productRequests;
    std::vector<std::vector<CacheOrderInfo>> keyChainSaves;
    std::vector<std::string> historyCalls;  // callGetHistoryOrders' extra
    int metaCalls = 0;
    // Store order ids handed out, by the maker's order id.
    std::map<std::string, std::string> storeOrderIds;

    int ConfirmCount(const std::string& storeOrderId) const;
    // The purchase token of the store order (tests check that it never reaches a log).
    static std::string TokenOf(const std::string& storeOrderId) { return "tok-secret-" + storeOrderId; }

    void callPay(const std::string& orderId, const std::string& productId, const std::string& productName,
                 std::int32_t price, const std::string& extra) override;
    void callConfirmPaySuccess(const std::string& thirdPartyOrderId) override;
    platform::Task<PrePayResult> callPrePayInfo(const PrePayExtraInfo& extra) override;
    PayRecord ConvertArgToPurchaseInfo(const std::string& arg) override;
    void recvInitProductInfos(const std::string& arg) override;
    void callRequestProductInfo(const std::vector<ProductRequestInfo>& requestInfos) override;
    platform::Task<MetaAnswer> callGetMetaProductsInfo() override;
    void callSaveOrder2KeyChain(const std::vector<CacheOrderInfo>& orders) override;
    void callSetExtra(const std::string& extra) override;
    void callConsumeChannelOrder(const std::string& thirdOrderId) override;
    platform::Task<std::vector<CoreKit::Agent::ParamPay>> callGetHistoryOrders(const std::string& extra) override;

protected:
    void Init() override;

private:
    void Answer(const PayCall& call, const PayScript& script);
    MetaAnswer MetaOf(const MetaScript& script) const;
    std::vector<CoreKit::Agent::ParamPay> HistoryNow() const;
    void Close(const std::string& storeOrderId);

    std::vector<PayCall> withheld_;
    std::deque<platform::TaskCompletionSource<MetaAnswer>> heldMeta_;
    std::deque<platform::TaskCompletionSource<std::vector<CoreKit::Agent::ParamPay>>> heldHistory_;
    std::vector<CoreKit::Agent::ParamPay> open_;
    int nextStoreOrder_ = 1;
};

}  // namespace storestandin
