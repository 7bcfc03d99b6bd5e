#pragma once

#include <string>
#include <typeinfo>

namespace engine::detail {

// The C++ spelling of a type ("ns::Class"), from the ABI's demangler.
std::string TypeName(const std::type_info& type);

}  // namespace engine::detail
