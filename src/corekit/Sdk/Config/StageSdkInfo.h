#pragma once

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "corekit/Sdk/Config/AgentTypes.h"
#include "json/JsonFields.h"

namespace CoreKit::Config {

// One engine-side SDK package of a build.
struct StageSdkInfo {
    StageSdkType sdkType = StageSdkType::None;
    std::optional<std::string> version;

    // "com.tandelle.sdk.wrapper." + the member name in lower case.
    static std::string GetStagePackageName(StageSdkType sdkType);
    std::string StagePackageName() const;
    // The package name, then "@" and version unless the version is empty or white space.
    std::string StagePackageNameWithVersion() const;
    // No package of this system brings Android dependencies of its own.
    std::vector<std::string> GetAndroidDependencies() const;
    StageSdkInfo Clone() const;
    bool operator==(const StageSdkInfo&) const = default;

    static constexpr auto JsonMembers() {
        using platform::JsonMember;
        return std::tuple{JsonMember("sdkType", &StageSdkInfo::sdkType, platform::JsonEnumByName{}),
                          JsonMember("version", &StageSdkInfo::version)};
    }
};

}  // namespace CoreKit::Config
