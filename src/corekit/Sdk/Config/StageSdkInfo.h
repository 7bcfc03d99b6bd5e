#pragma once

#include <optional>
#include <string>
#include <tuple>

#include "corekit/Sdk/Config/AgentTypes.h"
#include "json/JsonFields.h"

namespace CoreKit::Config {

// One engine-side SDK package of a build.
struct StageSdkInfo {
    StageSdkType sdkType = StageSdkType::None;
    std::optional<std::string> version;

    static constexpr auto JsonMembers() {
        using platform::JsonMember;
        return std::tuple{JsonMember("sdkType", &StageSdkInfo::sdkType, platform::JsonEnumByName{}),
                          JsonMember("version", &StageSdkInfo::version)};
    }
};

}  // namespace CoreKit::Config
