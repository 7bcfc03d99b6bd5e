/*
 * Passes account calls to Java under the method's own name and turns two of Java's answers, the
 * real-name result and the addition, into hub callbacks that also receive this agent.
 */
#include "corekit/Sdk/Agent/AndroidAgent/AndroidAccountAgent.h"

#include "corekit/Sdk/Agent/AgentHub.h"

namespace CoreKit::Agent {

void AndroidAccountAgent::callLogin(const std::string& extra) { Call("callLogin", extra); }

void AndroidAccountAgent::callLoginConfirmSuccess(const std::string& extra) {
    auto hub = Hub();
    // userInfo is turned into text at this moment, so the hub's user must be filled in before the
    // login is confirmed.
    Call("callLoginConfirmSuccess", hub->userInfo.ToString(), extra);
    hub->Pay()->callConsumeAllOrders();
}

void AndroidAccountAgent::callLogout(const std::string& extra) { Call("callLogout", extra); }
void AndroidAccountAgent::callSwitchUser(const std::string& extra) { Call("callSwitchUser", extra); }
void AndroidAccountAgent::callVisitorBindAccount(const std::string& extra) { Call("callVisitorBindAccount", extra); }
void AndroidAccountAgent::callShowAccountSetting(const std::string&) { Call("callShowAccountSetting"); }
void AndroidAccountAgent::callRealNameAuth() { Call("callRealNameAuth"); }
void AndroidAccountAgent::callRequestRealName() { Call("callRequestRealName"); }

void AndroidAccountAgent::recvRealNameResult(const std::string& arg) {
    // A missing uid is reported as an empty string, so the callback cannot tell the two apart.
    Hub()->Callback().OnRealNameResult(arg, uid.value_or(""), Self());
}

void AndroidAccountAgent::recvAddition(const std::string& arg) { Hub()->Callback().OnAddition(arg, Self()); }

}  // namespace CoreKit::Agent
