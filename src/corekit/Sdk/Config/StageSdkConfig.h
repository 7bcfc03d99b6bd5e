#pragma once

// What the build needs to know about one engine-side SDK package, and the build cache of these
// ("<persistent data>/Build/stage_sdk_configs.json") that the build steps read.

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "corekit/Sdk/Config/AgentTypes.h"
#include "json/JsonFields.h"

namespace CoreKit::Config {

class StageSdkConfig {
public:
    StageSdkType sdkType = StageSdkType::None;
    std::vector<std::string> gradleDependencies;

    // The persistent-data folder joined with "Build".
    static std::string CachePath();
    // CachePath joined with "stage_sdk_configs.json".
    static std::string CacheFile();

    // The cached configuration of the package; null for None and for a package the cache does
    // not hold. An empty cache is filled from CacheFile first, when that exists.
    static std::shared_ptr<const StageSdkConfig> GetConfig(StageSdkType sdkType);
    // Rebuilds the cache from every package GetConfig finds and writes it to CacheFile (plain
    // JSON, package name to configuration), making CachePath when missing.
    static void CacheConfigBeforeBuild();

    static constexpr auto JsonMembers() {
        using platform::JsonMember;
        return std::tuple{JsonMember("sdkType", &StageSdkConfig::sdkType, platform::JsonEnumByName{}),
                          JsonMember("gradleDependencies", &StageSdkConfig::gradleDependencies)};
    }
};

}  // namespace CoreKit::Config
