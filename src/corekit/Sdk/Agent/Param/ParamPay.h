#pragma once

#include <optional>
#include <string>

namespace CoreKit::Agent {

// One store order as a pay agent reports it. Members the Java text does not carry stay unset.
class ParamPay {
public:
    // The maker's order id.
    std::optional<std::string> orderId;
    std::optional<std::string> productId;
    // The store's purchase token: a secret, never logged or put in ToString.
    std::optional<std::string> purchaseToken;
    // The store's own order id.
    std::optional<std::string> channelOrderId;
    std::optional<std::string> extra;
    // Date and time with offset, ISO 8601; empty for the default.
    std::string dateTimeOffset;

    // "orderId:<id> productId:<id>" and " thirdOrderId:<id>" when there is a channel order id.
    std::string ToString() const;
};

}  // namespace CoreKit::Agent
