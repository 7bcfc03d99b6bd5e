/*
 * Holds the account, real-name and play-time settings of a distribution as plain structs and maps
 * them to JSON. Each struct's JsonMembers returns a tuple of key and member-pointer pairs that can
 * be walked without an instance, and the keys, not the C++ names, are the stored format. The two
 * channel structs pair an on/off switch with a list of relation rows, each tying a login SDK to
 * its policies. The structs only carry values; applying the rules is left to their users.
 */
#pragma once

// Real-name, anti-addiction and additional account rules of a distribution.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "corekit/Sdk/Config/ConfigEnums.h"
#include "corekit/Sdk/Config/UniversalSdkType.h"
#include "json/JsonFields.h"
#include "json/OrderedMap.h"

namespace CoreKit::Config {

// A default-constructed value has every switch off and neither a message nor a map.
struct AdditionalRules {
    bool ShowCloudInfoButton = false;
    bool ShouldRealNameAuth = false;
    bool ShouldAntiAddictionAuth = false;
    bool ShouldLinkPhoneNumber = false;
    bool ShouldLimitRegiste = false;
    std::optional<std::string> LimitRegisteMsg;
    // Without a value, no map was given at all; that is distinct from a map that is present but
    // empty, so test the optional before reading it.
    std::optional<platform::OrderedMap<std::string, bool>> AllowUserProfileModified;
    bool ShowPrivacyPolicy = false;
    bool UseComplexPasswordCheck = false;

    // A field added to the struct but not listed here stays out of the JSON form, and the compiler
    // gives no warning.
    static constexpr auto JsonMembers() {
        using platform::JsonMember;
        using R = AdditionalRules;
        return std::tuple{JsonMember("showCloudInfoButton", &R::ShowCloudInfoButton),
                          JsonMember("shouldRealNameAuth", &R::ShouldRealNameAuth),
                          JsonMember("shouldAntiAddictionAuth", &R::ShouldAntiAddictionAuth),
                          JsonMember("shouldLinkPhoneNumber", &R::ShouldLinkPhoneNumber),
                          JsonMember("shouldLimitRegiste", &R::ShouldLimitRegiste),
                          JsonMember("limitRegisteMsg", &R::LimitRegisteMsg),
                          JsonMember("allowUserProfileModified", &R::AllowUserProfileModified),
                          JsonMember("showPrivacyPolicy", &R::ShowPrivacyPolicy),
                          JsonMember("useComplexPasswordCheck", &R::UseComplexPasswordCheck)};
    }
};

struct RealNameRelationConfig {
    UniversalSdkType LoginSdkType = UniversalSdkType::Unknown;
    // The type is written with its namespace because the member has the same name, which would
    // otherwise hide or change the meaning of the type inside the struct.
    CoreKit::Config::RealNameSourcePolicy RealNameSourcePolicy = CoreKit::Config::RealNameSourcePolicy::ThirdPartyChannel;
    RealNameCheckPolicy realNameCheckPolicy = RealNameCheckPolicy::LocalClient;

    static constexpr auto JsonMembers() {
        using platform::JsonMember;
        using platform::JsonEnumByName;
        using R = RealNameRelationConfig;
        // JsonEnumByName maps these enumerations by member name, so renaming a member changes the
        // stored format while renumbering does not. The key realNameVerifyPolicy belongs to
        // realNameCheckPolicy; the two names differ.
        return std::tuple{JsonMember("loginSdkType", &R::LoginSdkType, JsonEnumByName{}),
                          JsonMember("realNameSourcePolicy", &R::RealNameSourcePolicy, JsonEnumByName{}),
                          JsonMember("realNameVerifyPolicy", &R::realNameCheckPolicy, JsonEnumByName{})};
    }
};

struct RealNameChannelConfig {
    bool isEnabled = false;
    bool isAllowChangeRealName = false;
    bool isEnableNetConfig = false;
    // Days the real-name information stays cached.
    std::int32_t cacheTtl = 7;
    // Rows keep their order, and the vector does not stop two of them from naming the same
    // LoginSdkType, so a lookup has to settle which one wins.
    std::vector<RealNameRelationConfig> relationConfig;

    static constexpr auto JsonMembers() {
        using platform::JsonMember;
        using R = RealNameChannelConfig;
        return std::tuple{JsonMember("isEnabled", &R::isEnabled), JsonMember("isAllowChangeRealName", &R::isAllowChangeRealName),
                          JsonMember("isEnableNetConfig", &R::isEnableNetConfig), JsonMember("cacheTtl", &R::cacheTtl),
                          JsonMember("relationConfig", &R::relationConfig)};
    }
};

struct AntiAddictionRelationConfig {
    UniversalSdkType LoginSdkType = UniversalSdkType::Unknown;
    AntiAddictionCheckPolicy antiAddictionCheckPolicy = AntiAddictionCheckPolicy::ThirdPartyChannel;

    static constexpr auto JsonMembers() {
        using platform::JsonMember;
        using platform::JsonEnumByName;
        using R = AntiAddictionRelationConfig;
        // Here too key and field differ: antiAddictionPolicy fills antiAddictionCheckPolicy.
        return std::tuple{JsonMember("loginSdkType", &R::LoginSdkType, JsonEnumByName{}),
                          JsonMember("antiAddictionPolicy", &R::antiAddictionCheckPolicy, JsonEnumByName{})};
    }
};

struct AntiAddictionChannelConfig {
    bool isEnabled = false;
    // Only players of at least cadpaAgeLimit may enter.
    bool isEnableCADPA = false;
    // The limit is inclusive: with 12, a player of 12 may enter and one of 11 may not. It is
    // unsigned, so a negative signed age compared with it directly would convert to a huge number
    // and pass.
    std::uint32_t cadpaAgeLimit = 12;
    // Holiday-shift mode of the play-time rules.
    bool useTiaoxiu = true;
    std::vector<AntiAddictionRelationConfig> relationConfig;

    static constexpr auto JsonMembers() {
        using platform::JsonMember;
        using R = AntiAddictionChannelConfig;
        return std::tuple{JsonMember("isEnabled", &R::isEnabled), JsonMember("isEnableCADPA", &R::isEnableCADPA),
                          JsonMember("cadpaAgeLimit", &R::cadpaAgeLimit), JsonMember("useTiaoxiu", &R::useTiaoxiu),
                          JsonMember("relationConfig", &R::relationConfig)};
    }
};

}  // namespace CoreKit::Config
