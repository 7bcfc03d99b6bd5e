#pragma once

// Qualified type names in the dotted form that messages and text forms quote
// ("Tandelle.Services.Core.Errors.ErrorResponse").

#include <exception>
#include <string>
#include <typeinfo>

namespace platform {

std::string QualifiedTypeName(const std::type_info& type);

// "<dynamic type>: <what()>" for any exception; "" for none.
std::string ExceptionText(const std::exception_ptr& exception);

}  // namespace platform
