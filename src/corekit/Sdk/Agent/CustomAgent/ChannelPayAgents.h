#pragma once

// Pay agents of channels that differ from the Android pay agent only in their pre-pay step (the
// channel's order data as a JSON object, or the pay-way panel), their history requests or a few
// calls; and the standalone PayerMax agent.

#include <optional>
#include <string>
#include <vector>

#include "corekit/Sdk/Agent/AndroidAgent/AndroidPayAgent.h"
#include "corekit/Sdk/Agent/CustomAgent/ChannelAgentSupport.h"
#include "corekit/Sdk/Agent/CustomAgent/ISdkRestore.h"

namespace CoreKit::Agent {

class BaiDuPayAgent : public AndroidPayAgent {
public:
    platform::Task<PrePayResult> callPrePayInfo(const PrePayExtraInfo& extra) override;
};

class ByteDancePayAgent : public AndroidPayAgent {
public:
    platform::Task<PrePayResult> callPrePayInfo(const PrePayExtraInfo& extra) override;
};

class Game7723PayAgent : public AndroidPayAgent {
public:
    platform::Task<PrePayResult> callPrePayInfo(const PrePayExtraInfo& extra) override;
};

class KuaiShouPayAgent : public AndroidPayAgent {
public:
    platform::Task<PrePayResult> callPrePayInfo(const PrePayExtraInfo& extra) override;
    // Java "callGetChannelId"(); a null answer stays null (so the pre-pay JSON says null).
    std::optional<std::string> callGetChannelId();
};

class UCPayAgent : public AndroidPayAgent {
public:
    platform::Task<PrePayResult> callPrePayInfo(const PrePayExtraInfo& extra) override;
};

// The player picks the payment app on the pay-way panel; the task completes when it closes.
class PingXXPayAgent : public AndroidPayAgent {
public:
    platform::Task<PrePayResult> callPrePayInfo(const PrePayExtraInfo& extra) override;
};

// A pay agent whose history comes from the channel as a JSON array (bilibili, 4399, ZedazEva).
class ChannelHistoryPayAgent : public AndroidPayAgent {
public:
    HistoryOrderRequest history;

    // Java "callGetHistoryOrders"(extra); the task completes with the channel's answer.
    platform::Task<std::vector<ParamPay>> callGetHistoryOrders(const std::string& extra) override;
    // A malformed answer is logged and gives the waiters an empty list.
    void recvHistoryOrders(const std::string& orderList) override;

protected:
    // Whether a request logs "get history orders".
    virtual bool LogsHistoryRequests() const { return true; }
};

class BiliBiliPayAgent : public ChannelHistoryPayAgent {};

// Holds each pay success until the app regains focus, then raises it (in order, none dropped).
class Game4399PayAgent : public ChannelHistoryPayAgent {
public:
    // Java "callLoopOrder"(thirdOrderId).
    void recvLoopOrder(const std::string& thirdOrderId);
    void recvPaySuccess(const std::string& arg) override;
    // The native purchase viewer shows the lines.
    void callShowHistoryOrder(const std::vector<std::string>& records) override;
    void recvProductInfoFail(const std::string& arg) override;
    void callConsumeAllOrders() override;

    std::size_t HeldSuccesses() const { return recvPaySuccessTask.size(); }

protected:
    void OnApplicationFocus(bool hasFocus) override;
    const engine::MessageTable* GetMessageTable() const override;

private:
    std::vector<PayRecord> recvPaySuccessTask;
};

class ZedazEvaPayAgent : public ChannelHistoryPayAgent {
public:
    platform::Task<PrePayResult> callPrePayInfo(const PrePayExtraInfo& extra) override;
    // Java "callGetPrePayInfo"(); a null answer stays null.
    std::optional<std::string> callGetPrePayInfo();

protected:
    bool LogsHistoryRequests() const override { return false; }
};

class HuaWeiOVSPayAgent : public AndroidPayAgent, public ISdkRestore {
public:
    // Not available on this channel: both throw std::logic_error.
    void callRestoreAllUnConsumeProducts(const std::string& extra) override;
    void callRestoreOrder(const ParamPay& paramPay) override;
};

// Stands in for PayerMax outside the global aggregation agent: logs and opens a placeholder page.
class PayerMaxPayAgent : public BasePayAgent {
public:
    static constexpr const char* LogTag = "[中台] PayerMax";
    static constexpr const char* kPlaceholderPage = "https://www.example.com/";

    using BasePayAgent::callRequestProductInfo;

    void callPay(const std::string& orderId, const std::string& productId, const std::string& productName,
                 std::int32_t price, const std::string& extra) override;
    void callConfirmPaySuccess(const std::string& thirdPartyOrderId) override;
    PayRecord ConvertArgToPurchaseInfo(const std::string& arg) override;
    void recvInitProductInfos(const std::string& arg) override;
};

}  // namespace CoreKit::Agent
