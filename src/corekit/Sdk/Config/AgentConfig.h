#pragma once

// Configuration of one agent of a build: the channel identity under which the hub finds it, the
// Java agent to link, and the parameters handed over when linking. Each of the four kinds names
// its agent class by a member of its own enumeration (stageAgent).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "corekit/Sdk/Config/AgentTypes.h"
#include "corekit/Sdk/Config/ConfigEnums.h"
#include "corekit/Sdk/Config/UniversalSdkType.h"
#include "json/JsonFields.h"
#include "json/OrderedMap.h"

namespace CoreKit::Config {

struct AndroidAgentInfo {
    AndroidAgentType androidAgent = AndroidAgentType::None;
    std::optional<std::string> version;

    // "com.tandelle.sdk.agent:" + the kind's member name in lower case; empty text for None.
    std::string GetAndroidPackageName() const;
    // The package name, ":" and version; empty text when there is no package.
    std::string packageNameWithVersion() const;

    static constexpr auto JsonMembers() {
        using platform::JsonMember;
        return std::tuple{JsonMember("androidAgent", &AndroidAgentInfo::androidAgent, platform::JsonEnumByName{}),
                          JsonMember("version", &AndroidAgentInfo::version)};
    }
};

struct AdConfig {
    AdType adType = AdType::RewardVideo;
    // The placement name the game asks for.
    std::optional<std::string> adName;
    std::optional<std::string> adId;
    std::optional<std::string> sceneId;

    static constexpr auto JsonMembers() {
        using platform::JsonMember;
        return std::tuple{JsonMember("adType", &AdConfig::adType, platform::JsonEnumByName{}),
                          JsonMember("adName", &AdConfig::adName), JsonMember("adId", &AdConfig::adId),
                          JsonMember("sceneId", &AdConfig::sceneId)};
    }
};

struct AccountAgentConfig;
struct PayAgentConfig;
struct AdAgentConfig;
struct SpecialAgentConfig;

struct AgentConfig {
    virtual ~AgentConfig() = default;

    UniversalSdkType universalType = UniversalSdkType::Unknown;
    AndroidAgentInfo androidAgentInfo;
    platform::OrderedMap<std::string, std::string> sdkParams;

    // The numeric value of the kind's stageAgent.
    virtual std::int32_t stageAgentEnum() const = 0;
    // The member name of stageAgentEnum, or empty text when it is no member.
    virtual std::string stageAgentName() const = 0;

    // The Empty configuration of T (one of the four kinds); null for any other type.
    template <class T>
    static std::shared_ptr<T> GetEmptyConfig() {
        if constexpr (std::is_same_v<T, AccountAgentConfig> || std::is_same_v<T, PayAgentConfig> ||
                      std::is_same_v<T, AdAgentConfig> || std::is_same_v<T, SpecialAgentConfig>)
            return std::make_shared<T>(T::Empty());
        else
            return nullptr;
    }

    static constexpr auto JsonMembers() {
        using platform::JsonMember;
        return std::tuple{JsonMember("universalType", &AgentConfig::universalType, platform::JsonEnumByName{}),
                          JsonMember("androidAgentInfo", &AgentConfig::androidAgentInfo),
                          JsonMember("sdkParams", &AgentConfig::sdkParams)};
    }
};

template <class Derived, class Enum, Enum EmptyAgent>
struct AgentConfigOf : AgentConfig {
    Enum stageAgent{};

    std::int32_t stageAgentEnum() const override { return static_cast<std::int32_t>(stageAgent); }
    std::string stageAgentName() const override {
        const auto name = platform::EnumName(stageAgent);
        return name ? std::string(*name) : std::string();
    }

    // A new configuration for the empty agent of this kind: no Java agent, universal type
    // Unknown, no parameters.
    static Derived Empty() {
        Derived config;
        config.stageAgent = EmptyAgent;
        return config;
    }
};

struct AccountAgentConfig final : AgentConfigOf<AccountAgentConfig, StageAccountAgent, StageAccountAgent::EmptyAccountAgent> {
    static constexpr auto JsonMembers() {
        return std::tuple_cat(AgentConfig::JsonMembers(),
                              std::tuple{platform::JsonMember("stageAgent", &AccountAgentConfig::stageAgent, platform::JsonEnumByName{})});
    }
};

struct PayAgentConfig final : AgentConfigOf<PayAgentConfig, StagePayAgent, StagePayAgent::EmptyPayAgent> {
    static constexpr auto JsonMembers() {
        return std::tuple_cat(AgentConfig::JsonMembers(),
                              std::tuple{platform::JsonMember("stageAgent", &PayAgentConfig::stageAgent, platform::JsonEnumByName{})});
    }
};

struct AdAgentConfig final : AgentConfigOf<AdAgentConfig, StageAdAgent, StageAdAgent::EmptyAdAgent> {
    std::vector<AdConfig> ads;

    static constexpr auto JsonMembers() {
        return std::tuple_cat(AgentConfig::JsonMembers(),
                              std::tuple{platform::JsonMember("stageAgent", &AdAgentConfig::stageAgent, platform::JsonEnumByName{}),
                                         platform::JsonMember("ads", &AdAgentConfig::ads)});
    }
};

struct SpecialAgentConfig final : AgentConfigOf<SpecialAgentConfig, StageSpecialAgent, StageSpecialAgent::EmptySpecialAgent> {
    static constexpr auto JsonMembers() {
        return std::tuple_cat(AgentConfig::JsonMembers(),
                              std::tuple{platform::JsonMember("stageAgent", &SpecialAgentConfig::stageAgent, platform::JsonEnumByName{})});
    }
};

}  // namespace CoreKit::Config
