#pragma once

#include <string>

#include "corekit/Sdk/Agent/Param/ParamPay.h"

namespace CoreKit::Agent {

// Marks an agent of a channel SDK with extra capabilities.
class ISdkAgent {
public:
    virtual ~ISdkAgent() = default;
};

// Restoring the store's unconsumed purchases.
class ISdkRestore : public ISdkAgent {
public:
    virtual void callRestoreAllUnConsumeProducts(const std::string& extra) = 0;
    virtual void callRestoreOrder(const ParamPay& paramPay) = 0;
};

}  // namespace CoreKit::Agent
