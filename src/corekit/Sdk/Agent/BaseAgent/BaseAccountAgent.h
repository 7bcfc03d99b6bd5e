#pragma once

#include <optional>
#include <string>

#include "corekit/Sdk/Agent/BaseAgent/SdkAgent.h"

namespace CoreKit::Agent {

// Account kind base: login, logout and account calls, with their Java answers turned into
// SdkCallback events. The base answers a logout at once; it sends nothing to Java.
class BaseAccountAgent : public SdkAgent {
public:
    // Set by the game's code.
    std::optional<std::string> uid;
    std::optional<std::string> token;

    // A channel user is logged in: uid is neither missing nor empty.
    virtual bool sdkLogin() const { return uid && !uid->empty(); }

    virtual void callLogin(const std::string& extra);
    virtual void callLoginConfirmSuccess(const std::string& extra);
    virtual void callLogout(const std::string& extra);
    virtual void callSwitchUser(const std::string& extra);
    virtual void callVisitorBindAccount(const std::string& extra);
    virtual void callShowAccountSetting(const std::string& extra);
    virtual void recvLogin(const std::string& arg);
    virtual void recvLoginFail(const std::string& arg);
    // Replaces the hub's userInfo with an empty one, then raises onLogout.
    virtual void recvLogout(const std::string& arg);
    virtual void recvSwitchUser(const std::string& arg);
    virtual void callRealNameAuth();
    virtual void callRequestRealName();
    virtual void recvRealNameResult(const std::string& arg);
    virtual void recvAddition(const std::string& arg);

protected:
    const engine::MessageTable* GetMessageTable() const override;
};

}  // namespace CoreKit::Agent
