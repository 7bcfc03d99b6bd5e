#pragma once

// The Java agent and engine-side SDK packages a build configuration needs: the ones it names
// (with their versions), and the ones its agents require that it does not name.

#include <string>
#include <vector>

#include "corekit/Sdk/Config/SdkConfig.h"

namespace BuildTool {

struct PackageList {
    struct Missing {
        std::string kind;  // "java-agent" or "stage-sdk"
        std::string package;
        std::string neededBy;  // the agent whose requirement it is
    };

    std::vector<std::string> javaAgents;  // bundles, package:version
    std::vector<std::string> stageSdks;   // package@version
    std::vector<Missing> missing;

    static PackageList Of(const CoreKit::Config::SdkConfigBuild& build);

    // One package a line: "java-agent <bundle>", "stage-sdk <package>", then
    // "missing <kind> <package> (needed by <agent>)".
    std::string Format() const;
};

}  // namespace BuildTool
