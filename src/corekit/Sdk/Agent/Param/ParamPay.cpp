/*
 * Builds a one-line order text in which the first two labels stay even when their ids are unset.
 */
#include "corekit/Sdk/Agent/Param/ParamPay.h"

namespace CoreKit::Agent {

std::string ParamPay::ToString() const {
    std::string text = "orderId:" + orderId.value_or("") + " productId:" + productId.value_or("");
    if (channelOrderId && !channelOrderId->empty()) text += " thirdOrderId:" + *channelOrderId;
    return text;
}

}  // namespace CoreKit::Agent
