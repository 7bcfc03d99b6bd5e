#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// JSON text that does not parse, or a value that does not fit the record it is read into. The
// message names the place ("... Path 'distro.grantTypes[0]'.") where there is one.
class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace platform
