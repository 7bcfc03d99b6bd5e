#pragma once

#include <string>

#include "corekit/Sdk/Agent/BaseAgent/BaseSpecialAgent.h"

namespace CoreKit::Agent {

// Forwards special-function calls to the linked Java special agent.
class AndroidSpecialAgent : public BaseSpecialAgent {
public:
    void callPrivacyAgree() override;
    bool callCanShowExitDialog() override;
    std::string callGetChannelId() override;
    void callCheckUpdate() override;
    void callReview() override;
    void callCustomerService(const std::string& extra) override;
};

}  // namespace CoreKit::Agent
