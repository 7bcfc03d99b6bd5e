#pragma once

// The agents the hub makes for a kind that has no configured agent: no SDK, always initialised.

#include <string>

#include "corekit/Sdk/Agent/BaseAgent/BaseAccountAgent.h"
#include "corekit/Sdk/Agent/BaseAgent/BaseAdAgent.h"
#include "corekit/Sdk/Agent/BaseAgent/BasePayAgent.h"
#include "corekit/Sdk/Agent/BaseAgent/BaseSpecialAgent.h"

namespace CoreKit::Agent {

class EmptyAccountAgent : public BaseAccountAgent {
public:
    bool SdkInited() const override { return true; }
};

class EmptyPayAgent : public BasePayAgent {
public:
    using BasePayAgent::callRequestProductInfo;

    bool SdkInited() const override { return true; }
    void callPay(const std::string&, const std::string&, const std::string&, std::int32_t, const std::string&) override {}
    void callConfirmPaySuccess(const std::string&) override {}
    // Pay messages carry no record here.
    PayRecord ConvertArgToPurchaseInfo(const std::string&) override { return nullptr; }
    void recvInitProductInfos(const std::string&) override {}
};

class EmptyAdAgent : public BaseAdAgent {
public:
    bool SdkInited() const override { return true; }
    void callEntryAdScenario(const std::string&) override {}
    void callLoadAllAd() override {}
    void callLoadAd(const AdName&) override {}
    // Never ready.
    bool callIsAdReady(const std::string&) override { return false; }
};

class EmptySpecialAgent : public BaseSpecialAgent {
public:
    bool SdkInited() const override { return true; }
};

}  // namespace CoreKit::Agent
