#pragma once

#include <string>

#include "corekit/Sdk/Agent/BaseAgent/BaseAccountAgent.h"

namespace CoreKit::Agent {

// Forwards every account call to the linked Java account agent; a logout waits for Java's
// "recvLogout".
class AndroidAccountAgent : public BaseAccountAgent {
public:
    // A marker value for the game's code.
    static constexpr const char* NeedSetDefaultAndroidUid = "NeedSetDefaultAndroidUid";

    void callLogin(const std::string& extra) override;
    // Java first, then the hub's first pay agent settles the orders pending before the login.
    void callLoginConfirmSuccess(const std::string& extra) override;
    void callLogout(const std::string& extra) override;
    void callSwitchUser(const std::string& extra) override;
    void callVisitorBindAccount(const std::string& extra) override;
    // Java takes no argument; extra is not passed.
    void callShowAccountSetting(const std::string& extra) override;
    void callRealNameAuth() override;
    void callRequestRealName() override;
    void recvRealNameResult(const std::string& arg) override;
    void recvAddition(const std::string& arg) override;
};

}  // namespace CoreKit::Agent
