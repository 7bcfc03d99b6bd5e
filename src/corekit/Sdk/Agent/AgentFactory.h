#pragma once

// Agent classes are registered by full name ("CoreKit.Agent." + class name) with their bases, so
// the hub can make an agent from a configuration's class name. Only a registered class with a
// factory can be made; abstract bases are registered without one.

#include <functional>
#include <memory>
#include <string>

#include "corekit/Sdk/Util/Type.h"
#include "engine/Component.h"

namespace CoreKit::Agent {

inline constexpr const char* kAgentNamespace = "CoreKit.Agent.";

// The registered attribute that makes an agent component of its class.
struct AgentFactory {
    std::function<std::unique_ptr<engine::Component>()> Create;
};

// Registers T (deriving from Base) under "CoreKit.Agent." + name in the system's module.
template <class T, class Base>
bool RegisterAgentClass(const std::string& name) {
    auto builder = Util::TypeRegistry::Instance().SystemModule().Add<T, Base>(kAgentNamespace + name);
    if constexpr (!std::is_abstract_v<T>)
        builder.Attribute(AgentFactory{[] { return std::unique_ptr<engine::Component>(new T()); }});
    return true;
}

}  // namespace CoreKit::Agent
