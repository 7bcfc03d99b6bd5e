#pragma once

#include <optional>
#include <string>

#include "corekit/Sdk/Agent/AndroidAgent/AndroidAccountAgent.h"

namespace CoreKit::Agent {

// ZedazEva login: after the login event, the SDK's ids go into the hub's user info.
class ZedazEvaAccountAgent : public AndroidAccountAgent {
public:
    std::optional<std::string> loginExtra;
    std::optional<std::string> channelId;
    std::optional<std::string> userId;
    std::optional<std::string> channelUserId;

    void recvLogin(const std::string& arg) override;
};

}  // namespace CoreKit::Agent
