/*
 * Resolves a full type name to its registered type across the modules and logs an error when none
 * matches.
 */
#include "corekit/Sdk/Util/ReflectionUtil.h"

#include "engine/Debug.h"
#include "text/Utf16.h"

namespace CoreKit::Util {

const Type* ReflectionUtil::GetTypeInAllAssembly(std::string_view typeFQN) {
    TypeRegistry& registry = TypeRegistry::Instance();
    // Different modules may register the same full name; the first hit wins.
    if (const Type* own = registry.SystemModule().Find(typeFQN)) return own;
    for (const CodeModule* module : registry.Modules())
        if (const Type* type = module->Find(typeFQN)) return type;
    engine::Debug::LogError("Cannot Find Type " + platform::QuotedInput(typeFQN));
    return nullptr;
}

}  // namespace CoreKit::Util
