#include "corekit/Sdk/Util/ModuleClass.h"

#include "corekit/Sdk/Util/Type.h"
#include "modules/ModuleRuntime.h"

namespace CoreKit::Util {

namespace {

// From start-up on, types registered by a loading module join the registry in load order.
[[maybe_unused]] const bool installed = [] {
    platform::ModuleRuntime::Instance().SetTypeRegistrationHook([](const platform::ModuleTypeRegistration& type) {
        TypeRegistry::Instance().LoadModule(type.moduleName).Add<ModuleClass>(type.fullName).Attribute(
            ModuleClassFactory{type.create});
    });
    return true;
}();

}  // namespace

}  // namespace CoreKit::Util
