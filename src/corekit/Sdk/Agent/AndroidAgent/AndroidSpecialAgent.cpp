/*
 * Each method makes one Java call under its own name; the two with a result name the expected type
 * in Call's template argument and return the answer unchanged.
 */
#include "corekit/Sdk/Agent/AndroidAgent/AndroidSpecialAgent.h"

namespace CoreKit::Agent {

void AndroidSpecialAgent::callPrivacyAgree() { Call("callPrivacyAgree"); }
bool AndroidSpecialAgent::callCanShowExitDialog() { return Call<bool>("callCanShowExitDialog"); }
std::string AndroidSpecialAgent::callGetChannelId() { return Call<std::string>("callGetChannelId"); }
void AndroidSpecialAgent::callCheckUpdate() { Call("callCheckUpdate"); }
void AndroidSpecialAgent::callReview() { Call("callReview"); }
void AndroidSpecialAgent::callCustomerService(const std::string& extra) { Call("callCustomerService", extra); }

}  // namespace CoreKit::Agent
