// Package names of the Java agents and engine-side SDK packages, and the build tool's view of a
// build configuration.

#include <string>
#include <type_traits>
#include <vector>

#include "corekit/Sdk/Config/AgentConfig.h"
#include "corekit/Sdk/Config/SdkConfig.h"
#include "corekit/Sdk/Config/StageSdkInfo.h"
#include "corekit/Utils/CommonUtils/WhiteSpace.h"
#include "text/Utf16.h"

namespace CoreKit::Config {

namespace {

// The member name in lower case; a value that is no member is written as its number.
template <class E>
std::string LowerName(E value) {
    if (const auto name = platform::EnumName(value)) return platform::AsciiToLower(*name);
    return std::to_string(static_cast<std::underlying_type_t<E>>(value));
}

// A template because the four agent lists have different element types; an element needs an
// androidAgentInfo and nothing else.
template <class Configs>
void AppendBundles(const Configs& configs, std::vector<std::string>& bundles) {
    for (const auto& config : configs)
        if (std::string bundle = config.androidAgentInfo.packageNameWithVersion(); !bundle.empty())
            bundles.push_back(std::move(bundle));
}

}  // namespace

std::string AndroidAgentInfo::GetAndroidPackageName() const {
    // The empty text marks an agent with nothing to link; packageNameWithVersion passes it on and
    // AppendBundles leaves it out.
    if (androidAgent == AndroidAgentType::None) return {};
    return "com.tandelle.sdk.agent:" + LowerName(androidAgent);
}

std::string AndroidAgentInfo::packageNameWithVersion() const {
    std::string name = GetAndroidPackageName();
    if (name.empty()) return name;
    // With version "1.2" the name gains ":1.2"; with no version it gains the colon alone.
    return name + ":" + version.value_or("");
}

std::string StageSdkInfo::GetStagePackageName(StageSdkType sdkType) {
    return "com.tandelle.sdk.wrapper." + LowerName(sdkType);
}

std::string StageSdkInfo::StagePackageName() const { return GetStagePackageName(sdkType); }

std::string StageSdkInfo::StagePackageNameWithVersion() const {
    std::string name = StagePackageName();
    // White space is ignored in the test but not removed from the result: "1.2" adds "@1.2", and "
    // " adds nothing.
    if (version && !Util::TrimWhiteSpace(*version).empty()) name += "@" + *version;
    return name;
}

std::vector<std::string> StageSdkInfo::GetAndroidDependencies() const { return {}; }

// Lists the members in declaration order, so a member added to StageSdkInfo must be added here too
// or the clone gets its default.
StageSdkInfo StageSdkInfo::Clone() const { return StageSdkInfo{sdkType, version}; }

std::vector<std::string> SdkConfigBuild::GetSdkWrapperBundles() const {
    std::vector<std::string> bundles;
    // The order of these calls is the order of the result. Repeats are kept: an agent in two lists
    // gives two entries.
    AppendBundles(accountAgentConfigs, bundles);
    AppendBundles(payAgentConfigs, bundles);
    AppendBundles(adAgentConfigs, bundles);
    AppendBundles(specialAgentConfigs, bundles);
    return bundles;
}

std::vector<std::string> SdkConfigBuild::GetSdkWrapperNames() const {
    std::vector<std::string> names;
    for (const std::string& bundle : GetSdkWrapperBundles()) names.push_back(bundle.substr(0, bundle.find(':')));
    return names;
}

// Copies the base part alone, which leaves out the icon and Android fields. An already computed
// _finalTags is copied with it.
SdkConfig SdkConfigBuild::CreateSdkConfig() const { return SdkConfig(*this); }

}  // namespace CoreKit::Config
