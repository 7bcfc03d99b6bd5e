#pragma once

#include <string_view>
#include <vector>

#include "corekit/Sdk/Util/Type.h"

namespace CoreKit::Util {

// Finding the system's classes by name at run time (see Type.h for how they are registered).
class ReflectionUtil {
public:
    // The class of that full name: the system's own module first, then every loaded module in
    // load order. Null, after logging "Cannot Find Type <name>", when nothing matches.
    static const Type* GetTypeInAllAssembly(std::string_view typeFQN);

    // Every class carrying an attribute of class A, module by module in load order. Attributes
    // of registered bases count whatever `inherit` says.
    template <class A>
    static std::vector<const Type*> GetAllTypesWithAttribute(bool inherit = true) {
        (void)inherit;
        std::vector<const Type*> found;
        for (const CodeModule* module : TypeRegistry::Instance().Modules())
            for (const Type* type : module->Types())
                if (type->GetAttribute<A>(true)) found.push_back(type);
        return found;
    }
};

}  // namespace CoreKit::Util
