#pragma once

// Classes a hot-loaded code module registers (platform/modules ModuleHost::RegisterType) land in
// the type registry under the module's name, each as a ModuleClass carrying a ModuleClassFactory.

#include <functional>

namespace CoreKit::Util {

// The C++ identity every module class is registered under: its real type lives in the module,
// behind the module boundary.
struct ModuleClass final {};

// The attribute of a module class: makes one object of it. The object is the module's, to be
// handed back to the module's own code.
struct ModuleClassFactory {
    std::function<void*()> Create;
};

}  // namespace CoreKit::Util
