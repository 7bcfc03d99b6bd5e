/*
 * Builds the dotted type name by replacing each "::" in place, resuming the search just past the
 * new dot.
 */
#include "corekit/CoreBase/Singleton.h"

#include "engine/detail/TypeName.h"

namespace CoreKit {

std::string FullTypeName(const std::type_info& type) {
    std::string name = engine::detail::TypeName(type);
    for (std::size_t at = name.find("::"); at != std::string::npos; at = name.find("::", at + 1)) name.replace(at, 2, ".");
    return name;
}

}  // namespace CoreKit
