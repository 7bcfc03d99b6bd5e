#pragma once

#include <optional>
#include <string>
#include <tuple>

#include "services/core/Features/WireRules.h"

namespace Tandelle::ServerTime::V1 {

// The time service's reply.
struct UtcNowResponse {
    // Milliseconds since 1970-01-01T00:00:00Z in decimal digits.
    std::optional<std::string> Time;

    static constexpr auto JsonMembers() {
        using namespace Services::Core::Features::Wire;
        return std::tuple{JsonMember("time", &UtcNowResponse::Time, Nullable)};
    }
};

}  // namespace Tandelle::ServerTime::V1
