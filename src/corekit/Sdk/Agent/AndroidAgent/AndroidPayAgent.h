#pragma once

#include <string>
#include <vector>

#include "corekit/Sdk/Agent/BaseAgent/BasePayAgent.h"

namespace CoreKit::Agent {

// Forwards pay calls to the linked Java pay agent, whose pay answers are "orderId;productId;extra".
class AndroidPayAgent : public BasePayAgent {
public:
    using BasePayAgent::callRequestProductInfo;

    void callPay(const std::string& orderId, const std::string& productId, const std::string& productName,
                 std::int32_t price, const std::string& extra) override;
    void callConfirmPaySuccess(const std::string& thirdPartyOrderId) override;
    PayRecord ConvertArgToPurchaseInfo(const std::string& arg) override;
    // Sends the kept product requests once the Java agent is linked: consumables, then the others;
    // subscriptions are never sent.
    void recvInitProductInfos(const std::string& arg) override;
    void recvProductInfoFail(const std::string& arg) override;

protected:
    void callRequestProductInfo(ConsumeType consumeType, const std::vector<std::string>& productIds) override;
};

}  // namespace CoreKit::Agent
