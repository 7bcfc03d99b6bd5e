#pragma once

// A required argument that was none. The message names the parameter, never a value.

#include <stdexcept>
#include <string>
#include <string_view>

namespace Tandelle::Services::Core::Errors {

class ArgumentNullException : public std::invalid_argument {
public:
    explicit ArgumentNullException(std::string_view paramName)
        : std::invalid_argument("Value cannot be null. (Parameter '" + std::string(paramName) + "')"),
          paramName_(paramName) {}

    const std::string& ParamName() const { return paramName_; }

private:
    std::string paramName_;
};

}  // namespace Tandelle::Services::Core::Errors
