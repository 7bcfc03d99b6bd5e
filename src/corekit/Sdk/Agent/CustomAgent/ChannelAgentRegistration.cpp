// Registers the channel agents under "CoreKit.Agent." + class name, the names the build
// configuration uses, each with the base it adapts.

#include "corekit/Sdk/Agent/AgentFactory.h"
#include "corekit/Sdk/Agent/CustomAgent/ChannelAccountAgents.h"
#include "corekit/Sdk/Agent/CustomAgent/ChannelAdAgents.h"
#include "corekit/Sdk/Agent/CustomAgent/ChannelPayAgents.h"
#include "corekit/Sdk/Agent/CustomAgent/ChannelSpecialAgents.h"
#include "corekit/Sdk/Agent/CustomAgent/GooglePlayPayAgent.h"

namespace CoreKit::Agent {

namespace {

// Names each class once, paired with the type it adapts as the second template argument. The
// string repeats the class name by hand, so renaming a class means changing its string and the
// build configuration together.
bool RegisterChannelAgents() {
    RegisterAgentClass<BaiDuPayAgent, AndroidPayAgent>("BaiDuPayAgent");
    RegisterAgentClass<BiliBiliPayAgent, AndroidPayAgent>("BiliBiliPayAgent");
    RegisterAgentClass<ByteDancePayAgent, AndroidPayAgent>("ByteDancePayAgent");
    // The base must be a type the agent really derives from: ad agents go with BaseAdAgent and the
    // special agents with BaseSpecialAgent.
    RegisterAgentClass<Game4399AdAgent, BaseAdAgent>("Game4399AdAgent");
    RegisterAgentClass<Game4399PayAgent, AndroidPayAgent>("Game4399PayAgent");
    RegisterAgentClass<Game4399SpecialAgent, BaseSpecialAgent>("Game4399SpecialAgent");
    RegisterAgentClass<Game7723PayAgent, AndroidPayAgent>("Game7723PayAgent");
    RegisterAgentClass<GooglePlayPayAgent, AndroidPayAgent>("GooglePlayPayAgent");
    // Paired with GooglePlayPayAgent rather than AndroidPayAgent, because this agent hands its
    // calls to GooglePlayPayAgent while PayerMax is not selected.
    RegisterAgentClass<GlobalAggregationAgent, GooglePlayPayAgent>("GlobalAggregationAgent");
    RegisterAgentClass<GooglePlaySpecialAgent, BaseSpecialAgent>("GooglePlaySpecialAgent");
    RegisterAgentClass<HuaWeiOVSPayAgent, AndroidPayAgent>("HuaWeiOVSPayAgent");
    RegisterAgentClass<KuaiShouPayAgent, AndroidPayAgent>("KuaiShouPayAgent");
    // Derives straight from BasePayAgent, with no Android pay agent between them, so that is its
    // pair here.
    RegisterAgentClass<PayerMaxPayAgent, BasePayAgent>("PayerMaxPayAgent");
    RegisterAgentClass<PingXXPayAgent, AndroidPayAgent>("PingXXPayAgent");
    RegisterAgentClass<ZedazEvaAccountAgent, AndroidAccountAgent>("ZedazEvaAccountAgent");
    RegisterAgentClass<ZedazEvaAdAgent, BaseAdAgent>("ZedazEvaAdAgent");
    RegisterAgentClass<ZedazEvaPayAgent, AndroidPayAgent>("ZedazEvaPayAgent");
    RegisterAgentClass<UCPayAgent, AndroidPayAgent>("UCPayAgent");
    RegisterAgentClass<iOSSpecialAgent, BaseSpecialAgent>("iOSSpecialAgent");
    return true;
}

// Initialising this constant is what runs the registration, during static initialisation; nothing
// reads the value, hence the attribute.
[[maybe_unused]] const bool kRegistered = RegisterChannelAgents();

}  // namespace

}  // namespace CoreKit::Agent
