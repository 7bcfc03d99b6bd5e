// Registers the agent classes under "CoreKit.Agent." + class name, the names the build
// configuration uses, with their bases.

#include "corekit/Sdk/Agent/AgentFactory.h"
#include "corekit/Sdk/Agent/AndroidAgent/AndroidAccountAgent.h"
#include "corekit/Sdk/Agent/AndroidAgent/AndroidAdAgent.h"
#include "corekit/Sdk/Agent/AndroidAgent/AndroidPayAgent.h"
#include "corekit/Sdk/Agent/AndroidAgent/AndroidSpecialAgent.h"
#include "corekit/Sdk/Agent/BaseAgent/BaseNativeAgent.h"
#include "corekit/Sdk/Agent/BaseAgent/EmptyAgents.h"

namespace CoreKit::Agent {

namespace {

// Does the whole registration in one pass. The result is a constant true: it is there so that the
// call can serve as the initialiser of kRegistered.
bool RegisterAgentClasses() {
    // SdkAgent is the root of the classes below, so it goes straight into the registry with no
    // base named, and the prefix is joined by hand.
    Util::TypeRegistry::Instance().SystemModule().Add<SdkAgent>(std::string(kAgentNamespace) + "SdkAgent");
    // A base is listed before the classes that name it; keep that order when adding an agent.
    RegisterAgentClass<BaseAccountAgent, SdkAgent>("BaseAccountAgent");
    RegisterAgentClass<BasePayAgent, SdkAgent>("BasePayAgent");
    RegisterAgentClass<BaseAdAgent, SdkAgent>("BaseAdAgent");
    RegisterAgentClass<BaseSpecialAgent, SdkAgent>("BaseSpecialAgent");
    RegisterAgentClass<BaseNativeAgent, SdkAgent>("BaseNativeAgent");
    RegisterAgentClass<AndroidAccountAgent, BaseAccountAgent>("AndroidAccountAgent");
    RegisterAgentClass<EmptyAccountAgent, BaseAccountAgent>("EmptyAccountAgent");
    RegisterAgentClass<AndroidPayAgent, BasePayAgent>("AndroidPayAgent");
    RegisterAgentClass<EmptyPayAgent, BasePayAgent>("EmptyPayAgent");
    RegisterAgentClass<AndroidAdAgent, BaseAdAgent>("AndroidAdAgent");
    RegisterAgentClass<EmptyAdAgent, BaseAdAgent>("EmptyAdAgent");
    RegisterAgentClass<AndroidSpecialAgent, BaseSpecialAgent>("AndroidSpecialAgent");
    RegisterAgentClass<EmptySpecialAgent, BaseSpecialAgent>("EmptySpecialAgent");
    return true;
}

// Initialising this constant is what runs the registration, during static initialisation. Nothing
// reads the value, and since all names here are internal to this source, a static library's linker
// needs another reason to keep the object.
[[maybe_unused]] const bool kRegistered = RegisterAgentClasses();

}  // namespace

}  // namespace CoreKit::Agent
