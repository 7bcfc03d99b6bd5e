/*
 * Supplies the defaults for account agents and routes Java's answers to the hub's callbacks. Most
 * calls do nothing until a subclass overrides them, but a logout goes straight to recvLogout. The
 * message table links message names to these methods, so Java's answers can be delivered by name.
 */
#include "corekit/Sdk/Agent/BaseAgent/BaseAccountAgent.h"

#include "corekit/Sdk/Agent/AgentHub.h"

namespace CoreKit::Agent {

void BaseAccountAgent::callLogin(const std::string&) {}
void BaseAccountAgent::callLoginConfirmSuccess(const std::string&) {}
// With no Java side to wait for, the user is cleared and the callback raised before this returns,
// unless a subclass overrides recvLogout.
void BaseAccountAgent::callLogout(const std::string& extra) { recvLogout(extra); }
void BaseAccountAgent::callSwitchUser(const std::string&) {}
void BaseAccountAgent::callVisitorBindAccount(const std::string&) {}
void BaseAccountAgent::callShowAccountSetting(const std::string&) {}

void BaseAccountAgent::recvLogin(const std::string& arg) { Hub()->Callback().OnLogin(arg, Self()); }

void BaseAccountAgent::recvLoginFail(const std::string& arg) {
    // Java's text travels inside an SdkError that carries the same "DefaultError" for every
    // failure.
    Hub()->Callback().OnLoginFail(SdkError("DefaultError", arg), Self());
}

void BaseAccountAgent::recvLogout(const std::string&) {
    auto hub = Hub();
    // Cleared before the callback, so a handler that reads the hub's userInfo no longer finds the
    // old user.
    hub->userInfo = UserInfo();
    hub->Callback().OnLogout(Self());
}

void BaseAccountAgent::recvSwitchUser(const std::string& arg) { Hub()->Callback().OnSwitchUser(arg, Self()); }
void BaseAccountAgent::callRealNameAuth() {}
void BaseAccountAgent::callRequestRealName() {}
void BaseAccountAgent::recvRealNameResult(const std::string&) {}
void BaseAccountAgent::recvAddition(const std::string&) {}

const engine::MessageTable* BaseAccountAgent::GetMessageTable() const {
    using A = BaseAccountAgent;
    // Built on the first call and shared by all instances. Pointers to virtual methods still
    // dispatch to the override, so a subclass need not list these names again; a message with a
    // new name needs its own entry.
    static const auto table = engine::MessageTable::Of<A>(
        {{"callLogin", &A::callLogin},
         {"callLoginConfirmSuccess", &A::callLoginConfirmSuccess},
         {"callLogout", &A::callLogout},
         {"callSwitchUser", &A::callSwitchUser},
         {"callVisitorBindAccount", &A::callVisitorBindAccount},
         {"callShowAccountSetting", &A::callShowAccountSetting},
         {"recvLogin", &A::recvLogin},
         {"recvLoginFail", &A::recvLoginFail},
         {"recvLogout", &A::recvLogout},
         {"recvSwitchUser", &A::recvSwitchUser},
         {"callRealNameAuth", &A::callRealNameAuth},
         {"callRequestRealName", &A::callRequestRealName},
         {"recvRealNameResult", &A::recvRealNameResult},
         {"recvAddition", &A::recvAddition}},
        SdkAgent::GetMessageTable());
    return &table;
}

}  // namespace CoreKit::Agent
