/*
 * Turns a build configuration into the packages it names and the ones its agents require but it
 * leaves out. PackageList::Of copies the named packages first, then runs CheckAgents over the four
 * agent lists, and each run appends to the same missing list. Format prints the result one package
 * a line, named ones before missing ones.
 */
#include "buildtool/PackageList.h"

#include <algorithm>

#include "corekit/Sdk/Config/ConfigRequirements.h"

namespace BuildTool {

namespace {

using namespace CoreKit::Config;

// One template serves the four agent lists; it needs only stageAgent and stageAgentName() from an
// element. The requirements hang on the agent's enum member as attributes, and a null attribute
// means it requires nothing of that sort.
template <class Configs>
void CheckAgents(const Configs& configs, const SdkConfigBuild& build, PackageList& list) {
    const auto hasJavaAgent = [&build](AndroidAgentType kind) {
        const auto linked = [kind](const auto& agents) {
            return std::any_of(agents.begin(), agents.end(),
                               [kind](const auto& agent) { return agent.androidAgentInfo.androidAgent == kind; });
        };
        // A Java agent linked by any of the four lists meets the requirement, whichever list the
        // agent asking for it is in.
        return linked(build.accountAgentConfigs) || linked(build.payAgentConfigs) || linked(build.adAgentConfigs) ||
               linked(build.specialAgentConfigs);
    };
    const auto hasStageSdk = [&build](StageSdkType type) {
        return std::any_of(build.stageSdks.begin(), build.stageSdks.end(), [type](const auto& sdk) { return sdk.sdkType == type; });
    };
    // Two configurations of one agent that lack the same package give one entry; two different
    // agents give two, each with its own neededBy. The comparison has to finish before kind and
    // package are moved from.
    const auto add = [&list](std::string kind, std::string package, const std::string& agent) {
        for (const auto& known : list.missing)
            if (known.kind == kind && known.package == package && known.neededBy == agent) return;
        list.missing.push_back({std::move(kind), std::move(package), agent});
    };

    for (const auto& config : configs) {
        const std::string agent = config.stageAgentName();
        if (const auto* javaAgents = GetMemberAttribute<RequireAndroidAttribute>(config.stageAgent))
            for (const AndroidAgentType kind : javaAgents->values)
                if (kind != AndroidAgentType::None && !hasJavaAgent(kind))
                    add("java-agent", AndroidAgentInfo{kind, std::nullopt}.GetAndroidPackageName(), agent);
        if (const auto* sdks = GetMemberAttribute<RequireStageSdkAttribute>(config.stageAgent))
            for (const StageSdkType type : sdks->values)
                if (!hasStageSdk(type)) add("stage-sdk", StageSdkInfo::GetStagePackageName(type), agent);
    }
}

}  // namespace

PackageList PackageList::Of(const SdkConfigBuild& build) {
    PackageList list;
    list.javaAgents = build.GetSdkWrapperBundles();
    // Entries of type None are left out, as they name no package.
    for (const auto& sdk : build.stageSdks)
        if (sdk.sdkType != StageSdkType::None) list.stageSdks.push_back(sdk.StagePackageNameWithVersion());
    CheckAgents(build.accountAgentConfigs, build, list);
    CheckAgents(build.payAgentConfigs, build, list);
    CheckAgents(build.adAgentConfigs, build, list);
    CheckAgents(build.specialAgentConfigs, build, list);
    return list;
}

std::string PackageList::Format() const {
    std::string text;
    for (const auto& bundle : javaAgents) text += "java-agent " + bundle + "\n";
    for (const auto& package : stageSdks) text += "stage-sdk " + package + "\n";
    for (const auto& need : missing) text += "missing " + need.kind + " " + need.package + " (needed by " + need.neededBy + ")\n";
    return text;
}

}  // namespace BuildTool
