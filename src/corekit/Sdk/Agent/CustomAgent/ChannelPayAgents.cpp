/*
 * Implements the pay steps in which the channels differ. The pre-pay overrides gather user data,
 * and in some cases a Java answer, into a JSON text that Selected wraps in a finished task, while
 * PingXX waits for its panel instead. History requests go to Java and are answered later through
 * recvHistoryOrders, which fills the shared request and completes its waiters. The 4399 agent also
 * queues pay successes until focus returns, and the PayerMax agent only logs and opens a fixed
 * page.
 */
#include "corekit/Sdk/Agent/CustomAgent/ChannelPayAgents.h"

#include <stdexcept>
#include <utility>

#include "android/CurrentActivity.h"
#include "android/JavaObject.h"

#include "corekit/Sdk/Agent/AgentHub.h"
#include "corekit/Sdk/Module/PayWay/PingXXPayWayPanel.h"
#include "corekit/Utils/CommonUtils/LogUtils.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "json/JsonError.h"

namespace CoreKit::Agent {

namespace {

using PrePayResult = BasePayAgent::PrePayResult;

// Wraps the JSON as an already completed task with the Select option, for channels where the
// player has nothing to choose.
platform::Task<PrePayResult> Selected(std::string extra) {
    return platform::Task<PrePayResult>::FromResult(PrePayResult{std::move(extra), PayWayOptionType::Select});
}

// Returns a reference into the hub, not a copy, so the hub must exist before a pre-pay step runs.
const UserInfo& User() { return SdkAgent::Hub()->userInfo; }

}  // namespace

platform::Task<PrePayResult> BaiDuPayAgent::callPrePayInfo(const PrePayExtraInfo&) {
    return Selected(PrePayJson({{"userId", User().UserId}}));
}

platform::Task<PrePayResult> ByteDancePayAgent::callPrePayInfo(const PrePayExtraInfo&) {
    // A null answer from Java is kept as JSON null, so the key is present either way.
    return Selected(PrePayJson({{"risk_control_info", Call<std::optional<std::string>>("getRiskControlInfo")}, {"sdk_open_id", User().UserId}}));
}

platform::Task<PrePayResult> Game7723PayAgent::callPrePayInfo(const PrePayExtraInfo&) {
    const UserInfo& u = User();
    // The keys end in "ID" here but in "Id" for KuaiShou below, so the two objects can't share one
    // builder without changing what a channel receives.
    return Selected(PrePayJson({{"userID", u.UserId},
                                {"roleID", u.RoleId},
                                {"roleName", u.RoleName},
                                {"roleLevel", u.RoleLevel},
                                {"serverID", u.ServerId},
                                {"serverName", u.ServerName}}));
}

std::optional<std::string> KuaiShouPayAgent::callGetChannelId() { return Call<std::optional<std::string>>("callGetChannelId"); }

platform::Task<PrePayResult> KuaiShouPayAgent::callPrePayInfo(const PrePayExtraInfo&) {
    const std::optional<std::string> channelId = callGetChannelId();
    const UserInfo& u = User();
    return Selected(PrePayJson({{"channelId", channelId},
                                {"userId", u.UserId},
                                {"roleId", u.RoleId},
                                {"roleName", u.RoleName},
                                {"roleLevel", u.RoleLevel},
                                {"serverId", u.ServerId},
                                {"serverName", u.ServerName}}));
}

platform::Task<PrePayResult> UCPayAgent::callPrePayInfo(const PrePayExtraInfo&) {
    return Selected(PrePayJson({{"accountId", User().UserId}}));
}

platform::Task<PrePayResult> PingXXPayAgent::callPrePayInfo(const PrePayExtraInfo&) {
    // The extra data is not used; the result comes from the panel's own task, so this step can
    // stay pending while the panel is open.
    return Module::PingXXPayWayPanel::LaunchPanel(nullptr);
}

platform::Task<std::vector<ParamPay>> ChannelHistoryPayAgent::callGetHistoryOrders(const std::string& extra) {
    if (LogsHistoryRequests()) engine::Debug::Log("get history orders");
    Call("callGetHistoryOrders", extra);
    return history.Begin();
}

void ChannelHistoryPayAgent::recvHistoryOrders(const std::string& orderList) {
    try {
        // The parsed list is assigned only when the whole array was readable; one bad element
        // throws and the catch block empties the list, so waiters never get half an answer or the
        // orders of an earlier request.
        history.resultOrderList = ParseChannelHistory(orderList);
    } catch (const platform::JsonError& e) {
        engine::Debug::LogError(std::string("recvHistoryOrders: ") + e.what());
        history.resultOrderList.clear();
    }
    // Runs after success and failure alike, since a waiter skipped here would stay pending.
    history.Complete();
}

void Game4399PayAgent::recvLoopOrder(const std::string& thirdOrderId) { Call("callLoopOrder", thirdOrderId); }

// The argument is converted on arrival; only the report to the hub waits for focus.
void Game4399PayAgent::recvPaySuccess(const std::string& arg) { recvPaySuccessTask.push_back(ConvertArgToPurchaseInfo(arg)); }

void Game4399PayAgent::OnApplicationFocus(bool hasFocus) {
    if (!hasFocus || recvPaySuccessTask.empty()) return;
    // The queue is emptied before the callbacks run, so a success that arrives during one goes
    // into a new queue instead of changing the list being walked. It is raised at the next focus.
    const auto held = std::exchange(recvPaySuccessTask, {});
    for (const auto& record : held) Hub()->Callback().OnPaySuccess(record, Self());
}

// Calls the recorder's Java class directly rather than through this agent's Call, and passes it
// the current activity along with the lines.
void Game4399PayAgent::callShowHistoryOrder(const std::vector<std::string>& records) {
    // Both handles release their references when they go, also on a failure.
    const auto manager = android::JavaClass::Get("com.tandellesdk.purchaserecorder.PurchaseManager");
    const auto player = android::JavaClass::Get(android::kPlayerClassName);
    const auto activity = player.GetStatic<android::JavaObject>(android::kCurrentActivityField);
    manager.CallStatic<void>("showInfos", activity, records);
}

void Game4399PayAgent::recvProductInfoFail(const std::string& arg) {
    engine::Debug::LogError("recvConfirmMissingOrderFailed: " + arg);
}

void Game4399PayAgent::callConsumeAllOrders() { Call("callConsumeAllOrders"); }

const engine::MessageTable* Game4399PayAgent::GetMessageTable() const {
    using P = Game4399PayAgent;
    // Built once, on the first call, so the returned pointer stays valid. The inherited table is
    // passed in as well, so that the base agent's messages remain reachable.
    static const auto table = engine::MessageTable::Of<P>({{"recvLoopOrder", &P::recvLoopOrder}}, AndroidPayAgent::GetMessageTable());
    return &table;
}

std::optional<std::string> ZedazEvaPayAgent::callGetPrePayInfo() { return Call<std::optional<std::string>>("callGetPrePayInfo"); }

platform::Task<PrePayResult> ZedazEvaPayAgent::callPrePayInfo(const PrePayExtraInfo&) {
    const std::optional<std::string> extra = callGetPrePayInfo();
    const UserInfo& u = User();
    // The "account" key carries ThirdPartyUserId and "third_account" carries UserId; keep the
    // pairing when editing.
    return Selected(PrePayJson({{"account", u.ThirdPartyUserId}, {"third_account", u.UserId}, {"role_id", u.RoleId}, {"extra", extra}}));
}

void HuaWeiOVSPayAgent::callRestoreAllUnConsumeProducts(const std::string&) {
    throw std::logic_error("The method or operation is not implemented.");
}

void HuaWeiOVSPayAgent::callRestoreOrder(const ParamPay&) { throw std::logic_error("The method or operation is not implemented."); }

// Only extra is read, and only for the log; the page opened is the same for every order.
void PayerMaxPayAgent::callPay(const std::string&, const std::string&, const std::string&, std::int32_t,
                               const std::string& extra) {
    Util::LogUtils::ShowLog(LogTag, "callPay Extra:" + extra);
    engine::Application::OpenURL(kPlaceholderPage);
}

void PayerMaxPayAgent::callConfirmPaySuccess(const std::string& thirdPartyOrderId) {
    Util::LogUtils::ShowLog(LogTag, "callConfirmPaySuccess Extra:" + thirdPartyOrderId + " ");
}

// No argument is parsed: the record is null each time, so callers must test it before use.
BasePayAgent::PayRecord PayerMaxPayAgent::ConvertArgToPurchaseInfo(const std::string&) { return nullptr; }

void PayerMaxPayAgent::recvInitProductInfos(const std::string&) {}

}  // namespace CoreKit::Agent
