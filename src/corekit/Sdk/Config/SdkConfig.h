#pragma once

// The channel build settings of a distribution (SdkConfig) and the Android build settings on top
// (SdkConfigBuild). JSON keys are the member names.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "corekit/Sdk/Config/AgentConfig.h"
#include "corekit/Sdk/Config/ConfigEnums.h"
#include "corekit/Sdk/Config/StageSdkInfo.h"
#include "json/EnumNames.h"
#include "json/JsonFields.h"
#include "json/OrderedMap.h"

namespace CoreKit::Config {

class SdkConfig {
public:
    virtual ~SdkConfig() = default;

    ChannelType channelType = ChannelType::None;
    // Resolve the maker's hosts through the public-DNS service.
    bool usePDns = false;
    std::optional<std::string> packageName;
    // App parameters, for example "CAPolicy". Values may be service secrets: never log them.
    std::optional<platform::OrderedMap<std::string, std::string>> appParams;
    std::vector<std::string> tags;
    std::vector<AccountAgentConfig> accountAgentConfigs;
    std::vector<PayAgentConfig> payAgentConfigs;
    std::vector<AdAgentConfig> adAgentConfigs;
    std::vector<SpecialAgentConfig> specialAgentConfigs;
    std::vector<StageSdkInfo> stageSdks;

    // `tags` plus the channel's default tags. Cached, except in the editor, where the
    // configuration is being edited.
    const std::set<std::string>& FinalTags() const;
    // Some final tag equals `tag` ignoring case.
    bool HasTag(std::string_view tag) const;
    template <platform::NamedEnum E>
    bool HasTag(E tagEnum) const {
        const auto name = platform::EnumName(tagEnum);
        return name && HasTag(*name);
    }

    // Trims white space around every text member that holds one, and around the keys and values
    // of appParams. Keys that collide once trimmed keep the first entry (the others are logged by
    // key and dropped).
    virtual void Trim();

    static constexpr auto JsonMembers() {
        using platform::JsonMember;
        using S = SdkConfig;
        return std::tuple{JsonMember("channelType", &S::channelType, platform::JsonEnumByName{}),
                          JsonMember("usePDns", &S::usePDns),
                          JsonMember("packageName", &S::packageName),
                          JsonMember("appParams", &S::appParams),
                          JsonMember("tags", &S::tags),
                          JsonMember("accountAgentConfigs", &S::accountAgentConfigs),
                          JsonMember("payAgentConfigs", &S::payAgentConfigs),
                          JsonMember("adAgentConfigs", &S::adAgentConfigs),
                          JsonMember("specialAgentConfigs", &S::specialAgentConfigs),
                          JsonMember("stageSdks", &S::stageSdks)};
    }

private:
    mutable std::optional<std::set<std::string>> _finalTags;
};

class SdkConfigBuild final : public SdkConfig {
public:
    // Texture resources of the app icons.
    std::optional<std::string> legacyIcon;
    std::optional<std::string> roundIcon;
    std::optional<std::string> adptiveForeground;
    std::optional<std::string> adptiveBackground;
    std::optional<std::string> cornerSign;
    std::int32_t targetSdkVersion = 30;
    std::int32_t minSdkVersion = 22;
    bool isArm64 = true;
    bool isArm32 = false;
    bool initApplication = true;
    bool activated = false;

    void Trim() override;

    // Build-tool operations. The Java agent bundles (package:version) of the account, pay, ad
    // and special agents, in that order, without the agents that link no Java agent.
    std::vector<std::string> GetSdkWrapperBundles() const;
    // Each bundle's text before its first ":".
    std::vector<std::string> GetSdkWrapperNames() const;
    // A copy of the channel settings alone. Lists and maps are copied too, so editing the copy
    // leaves this configuration as it was.
    SdkConfig CreateSdkConfig() const;

    static constexpr auto JsonMembers() {
        using platform::JsonMember;
        using B = SdkConfigBuild;
        return std::tuple_cat(SdkConfig::JsonMembers(),
                              std::tuple{JsonMember("legacyIcon", &B::legacyIcon), JsonMember("roundIcon", &B::roundIcon),
                                         JsonMember("adptiveForeground", &B::adptiveForeground),
                                         JsonMember("adptiveBackground", &B::adptiveBackground),
                                         JsonMember("cornerSign", &B::cornerSign),
                                         JsonMember("targetSdkVersion", &B::targetSdkVersion),
                                         JsonMember("minSdkVersion", &B::minSdkVersion), JsonMember("isArm64", &B::isArm64),
                                         JsonMember("isArm32", &B::isArm32),
                                         JsonMember("initApplication", &B::initApplication),
                                         JsonMember("activated", &B::activated)});
    }
};

}  // namespace CoreKit::Config
