#pragma once

// The small replies of the user-profile service.

#include <tuple>

#include "services/accounts/UserAuthService/WireRules.h"

namespace Tandelle::Services::UserAuthService {

// "/UserProfile/Inspect", "/UserProfile/InspectWithGooglePlay", "/UserProfile/InspectWithAppleId".
struct InspectResult {
    bool Ok = false;

    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{JsonMember("ok", &InspectResult::Ok, Value)};
    }
};

// "/UserProfile/Logout": any JSON object.
struct LogoutReply {
    static constexpr auto JsonMembers() { return std::tuple<>{}; }
};

}  // namespace Tandelle::Services::UserAuthService
