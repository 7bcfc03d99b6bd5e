/*
 * Describes one distribution of the game as a plain record together with its JSON form.
 * JsonMembers pairs each JSON key with a member pointer, and that tuple is what connects the
 * fields to the JSON code. Optional fields keep "absent" apart from "present but empty", a
 * difference that GameConfig relies on for the grant and pay lists.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "corekit/Sdk/Config/ChannelRules.h"
#include "corekit/Sdk/Config/ConfigEnums.h"
#include "corekit/Sdk/Config/GrantTypes.h"
#include "corekit/Sdk/Config/Profiles.h"
#include "corekit/Sdk/Config/SdkConfig.h"
#include "json/JsonFields.h"
#include "json/OrderedMap.h"

namespace CoreKit::Config {

struct SubDistroInfo {
    std::optional<std::string> Id;
    std::optional<std::string> Name;

    static constexpr auto JsonMembers() {
        using platform::JsonMember;
        return std::tuple{JsonMember("id", &SubDistroInfo::Id), JsonMember("name", &SubDistroInfo::Name)};
    }
};

// One distribution (a store or channel) of the game.
struct DistroInfo {
    std::optional<std::string> Id;
    std::optional<std::string> Name;
    // The login types; the first is the default.
    std::optional<GrantTypeList> GrantTypes;
    // The payment types; the first is the default.
    std::optional<PayTypeList> PayTypes;
    // The member has the same name as its type and hides it inside the struct, so the type is
    // written with its full namespace here and in the similar fields below.
    std::optional<CoreKit::Config::Profiles> Profiles;
    std::optional<CoreKit::Config::RealNameChannelConfig> RealNameChannelConfig;
    std::optional<CoreKit::Config::AntiAddictionChannelConfig> AntiAddictionChannelConfig;
    // Sub-distributions of a combined ("blend") distribution, by channel id.
    std::optional<platform::OrderedMap<std::string, SubDistroInfo>> SubDistroInfos;
    PrivacyPolicyKind ShowPrivacyPolicy = PrivacyPolicyKind::None;
    std::optional<CoreKit::Config::AdditionalRules> AdditionalRules;
    SdkConfigBuild BuildConfig;

    // An absent map and an empty one both count as not blended; a single entry is enough for true.
    bool IsBlendDistro() const { return SubDistroInfos && !SubDistroInfos->empty(); }
    const SdkConfigBuild& getSdkConfigBuild() const { return BuildConfig; }
    // Gives direct access to the stored BuildConfig, so changes through it alter this record, and
    // the reference lasts only as long as the record does.
    SdkConfigBuild& getSdkConfigBuild() { return BuildConfig; }
    void setSdkConfigBuild(SdkConfigBuild value) { BuildConfig = std::move(value); }

    static constexpr auto JsonMembers() {
        using platform::JsonMember;
        using D = DistroInfo;
        // The keys are the file format and do not all follow the member names: "realNameConfig"
        // fills RealNameChannelConfig and "subDistroIds" fills SubDistroInfos. A field left out of
        // this tuple is not mapped. The grant and pay lists hold their elements through base-class
        // pointers and are given converters.
        return std::tuple{JsonMember("id", &D::Id),
                          JsonMember("name", &D::Name),
                          JsonMember("grantTypes", &D::GrantTypes, GrantTypeConverter{}),
                          JsonMember("payTypes", &D::PayTypes, PayTypeConverter{}),
                          JsonMember("profiles", &D::Profiles),
                          JsonMember("realNameConfig", &D::RealNameChannelConfig),
                          JsonMember("antiAddictionConfig", &D::AntiAddictionChannelConfig),
                          JsonMember("subDistroIds", &D::SubDistroInfos),
                          JsonMember("showPrivacyPolicy", &D::ShowPrivacyPolicy),
                          JsonMember("additionalRules", &D::AdditionalRules),
                          JsonMember("buildConfig", &D::BuildConfig)};
    }
};

}  // namespace CoreKit::Config
