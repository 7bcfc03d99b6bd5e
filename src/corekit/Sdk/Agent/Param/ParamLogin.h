#pragma once

#include <optional>
#include <string>

namespace CoreKit::Agent {

// A channel login result.
class ParamLogin {
public:
    std::optional<std::string> name;
    // The channel's session token: a secret, never put in ToString.
    std::optional<std::string> token;
    std::optional<std::string> uid;
    std::optional<std::string> email;
    std::optional<std::string> extra;

    // "ParamLogin" followed by " name:<v>", " uid:<v>", " email:<v>", " extra:<v>" for the non-empty ones.
    std::string ToString() const;
};

}  // namespace CoreKit::Agent
