#pragma once

// What the account views let a player see and change.

#include <optional>
#include <tuple>

#include "corekit/Sdk/Config/ConfigEnums.h"
#include "json/JsonFields.h"

namespace CoreKit::Config {

struct ProfileField {
    EditableKind Editable = EditableKind::Never;
    bool Required = false;
    // Shown also when the player logged in through a channel.
    bool ChannelAllowed = false;

    static constexpr auto JsonMembers() {
        using platform::JsonMember;
        return std::tuple{JsonMember("editable", &ProfileField::Editable),
                          JsonMember("required", &ProfileField::Required),
                          JsonMember("channelAllowed", &ProfileField::ChannelAllowed)};
    }
};

// The account SDK's view of the profile rules; Profiles is the one implementation.
struct IPasswordAuthSdkConfigProfiles {
    virtual ~IPasswordAuthSdkConfigProfiles() = 0;
};
inline IPasswordAuthSdkConfigProfiles::~IPasswordAuthSdkConfigProfiles() = default;

struct Profiles final : IPasswordAuthSdkConfigProfiles {
    std::optional<ProfileField> Phone;
    std::optional<ProfileField> Email;
    std::optional<ProfileField> Password;
    std::optional<ProfileField> Google;
    std::optional<ProfileField> Apple;
    std::optional<ProfileField> LogOut = ProfileField{EditableKind::Always, false, true};
    std::optional<ProfileField> VNLogo = ProfileField{EditableKind::Never, false, false};

    static constexpr auto JsonMembers() {
        using platform::JsonMember;
        return std::tuple{JsonMember("phone", &Profiles::Phone),       JsonMember("email", &Profiles::Email),
                          JsonMember("password", &Profiles::Password), JsonMember("google", &Profiles::Google),
                          JsonMember("apple", &Profiles::Apple),       JsonMember("logout", &Profiles::LogOut),
                          JsonMember("vn_logo", &Profiles::VNLogo)};
    }
};

}  // namespace CoreKit::Config
