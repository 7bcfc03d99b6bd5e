/*
 * Gives each special function a default that does nothing or answers false or empty text, so a
 * channel agent overrides just what its SDK offers. The table at the end makes the functions
 * without a result callable by name. Its entries point to virtual members, so a message sent to a
 * channel agent runs that agent's override.
 */
#include "corekit/Sdk/Agent/BaseAgent/BaseSpecialAgent.h"

namespace CoreKit::Agent {

void BaseSpecialAgent::callPrivacyAgree() {}
// Not in the message table, like callGetChannelId: InvokeSdkMethod reports only whether a handler
// ran, so the answer would be lost.
bool BaseSpecialAgent::callCanShowExitDialog() { return false; }
std::string BaseSpecialAgent::callGetChannelId() { return {}; }
void BaseSpecialAgent::recvCaptureImage() {}
void BaseSpecialAgent::callShare(const std::string&) {}
void BaseSpecialAgent::callShareInLeap() {}
void BaseSpecialAgent::recvDoShare() {}
void BaseSpecialAgent::recvShareSuccess() {}
void BaseSpecialAgent::callShowBBS() {}
void BaseSpecialAgent::callCheckUpdate() {}
void BaseSpecialAgent::callReview() {}
void BaseSpecialAgent::callCustomerService(const std::string&) {}

const engine::MessageTable* BaseSpecialAgent::GetMessageTable() const {
    using S = BaseSpecialAgent;
    // Some handlers take no argument. InvokeSdkMethod still passes a text for them, which is
    // dropped.
    static const auto table = engine::MessageTable::Of<S>({{"callPrivacyAgree", &S::callPrivacyAgree},
                                                           {"recvCaptureImage", &S::recvCaptureImage},
                                                           {"callShare", &S::callShare},
                                                           {"callShareInLeap", &S::callShareInLeap},
                                                           {"recvDoShare", &S::recvDoShare},
                                                           {"recvShareSuccess", &S::recvShareSuccess},
                                                           {"callShowBBS", &S::callShowBBS},
                                                           {"callCheckUpdate", &S::callCheckUpdate},
                                                           {"callReview", &S::callReview},
                                                           {"callCustomerService", &S::callCustomerService}},
                                                          SdkAgent::GetMessageTable());
    return &table;
}

}  // namespace CoreKit::Agent
