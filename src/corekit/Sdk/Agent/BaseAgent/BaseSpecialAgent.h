/*
 * Declares the channel functions outside login, pay and ads: call methods are requests to the
 * channel, recv methods take incoming messages. None is pure virtual, so EmptySpecialAgent can
 * leave them all as they are.
 */
#pragma once

#include <string>

#include "corekit/Sdk/Agent/BaseAgent/SdkAgent.h"

namespace CoreKit::Agent {

// Special-function kind base (privacy consent, exit dialog, sharing, update, review, support).
class BaseSpecialAgent : public SdkAgent {
public:
    virtual void callPrivacyAgree();
    virtual bool callCanShowExitDialog();
    virtual std::string callGetChannelId();
    virtual void recvCaptureImage();
    virtual void callShare(const std::string& imagePath);
    virtual void callShareInLeap();
    virtual void recvDoShare();
    virtual void recvShareSuccess();
    virtual void callShowBBS();
    virtual void callCheckUpdate();
    virtual void callReview();
    virtual void callCustomerService(const std::string& extra);

protected:
    const engine::MessageTable* GetMessageTable() const override;
};

}  // namespace CoreKit::Agent
