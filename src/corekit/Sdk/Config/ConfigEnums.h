/*
 * Defines the choices a channel configuration can make, such as channel, tags, identity checks,
 * ads and iOS area, each with an EnumMembers table that supplies the names. DefaultTags links two
 * of them by giving the starting tags of a channel. Several enumerations reuse a member name with
 * another number, so values are only comparable within their own type, which the scoped
 * enumerations enforce.
 */
#pragma once

// Enumerations of the configuration model. ChannelType, RealNameSourcePolicy,
// RealNameCheckPolicy, AntiAddictionCheckPolicy, AdType and EiOSArea travel by name.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "json/EnumNames.h"

namespace CoreKit::Config {

// These are plain alternatives and not bit flags: Phone combined with Email by a bitwise or gives
// 1, which is Phone, and not PhoneAndEmail.
enum class PasswordAuthAccountType : std::int32_t {
    Email = 0, Phone = 1, PhoneAndEmail = 2,
};
constexpr auto EnumMembers(PasswordAuthAccountType) {
    using enum PasswordAuthAccountType;
    return std::to_array<platform::EnumMember<PasswordAuthAccountType>>({
        {Email, "Email"}, {Phone, "Phone"}, {PhoneAndEmail, "PhoneAndEmail"},
    });
}

// Zero is Never, so a value-initialised setting does not permit editing.
enum class EditableKind : std::int32_t {
    Never = 0, Always = 1, Once = 2,
};
constexpr auto EnumMembers(EditableKind) {
    using enum EditableKind;
    return std::to_array<platform::EnumMember<EditableKind>>({
        {Never, "Never"}, {Always, "Always"}, {Once, "Once"},
    });
}

// None is 1 here, unlike in ChannelType, so a value-initialised setting means ChinaMainland and
// having no policy must be set explicitly.
enum class PrivacyPolicyKind : std::int32_t {
    ChinaMainland = 0, None = 1,
};
constexpr auto EnumMembers(PrivacyPolicyKind) {
    using enum PrivacyPolicyKind;
    return std::to_array<platform::EnumMember<PrivacyPolicyKind>>({
        {ChinaMainland, "ChinaMainland"}, {None, "None"},
    });
}

enum class ChannelType : std::int32_t {
    // These numbers do not always match the blocks of AndroidAgentType: Uc is 1800 but UCAccount
    // is 1901, HeZi4399 is 1900 but HeZi4399Account is 1801, and Steam has the 1400 that HuaWeiOVS
    // uses there. Converting between the two needs an explicit mapping, not division.
    None = 0, IOS = 100, GooglePlay = 200, PingXX = 300, KuaiShou = 700, BiliBili = 800, SamSung = 1000,
    Gourd = 1100, ZedazEva = 1200, Game4399 = 1300, Steam = 1400, LianYun233 = 1500, MoMoYu = 1600,
    XiaoMi = 1700, Uc = 1800, HeZi4399 = 1900,
};
constexpr auto EnumMembers(ChannelType) {
    using enum ChannelType;
    return std::to_array<platform::EnumMember<ChannelType>>({
        {None, "None"}, {IOS, "IOS"}, {GooglePlay, "GooglePlay"}, {PingXX, "PingXX"}, {KuaiShou, "KuaiShou"},
        {BiliBili, "BiliBili"}, {SamSung, "SamSung"}, {Gourd, "Gourd"}, {ZedazEva, "ZedazEva"},
        {Game4399, "Game4399"}, {Steam, "Steam"}, {LianYun233, "LianYun233"}, {MoMoYu, "MoMoYu"},
        {XiaoMi, "XiaoMi"}, {Uc, "Uc"}, {HeZi4399, "HeZi4399"},
    });
}

// Channel tags of a build.
enum class BaseChannelTag : std::int32_t {
    ShowDebugLog = 0, Polymerize = 1, International = 2,
};
constexpr auto EnumMembers(BaseChannelTag) {
    using enum BaseChannelTag;
    // The order of this list sets the order in which ChannelTagsGUIAttribute::Tags returns the
    // names, so moving a pair shifts the indexes from GetTagIndex.
    return std::to_array<platform::EnumMember<BaseChannelTag>>({
        {ShowDebugLog, "ShowDebugLog"}, {Polymerize, "Polymerize"}, {International, "International"},
    });
}

// The tags a channel carries by default.
std::vector<BaseChannelTag> DefaultTags(ChannelType channel);

// Says where the real-name data comes from, while RealNameCheckPolicy says who checks it; a
// relation row holds both independently.
enum class RealNameSourcePolicy : std::int32_t {
    ThirdPartyChannel = 0, TandelleServer = 1, TandelleServerVietnam = 2,
};
constexpr auto EnumMembers(RealNameSourcePolicy) {
    using enum RealNameSourcePolicy;
    return std::to_array<platform::EnumMember<RealNameSourcePolicy>>({
        {ThirdPartyChannel, "ThirdPartyChannel"}, {TandelleServer, "TandelleServer"},
        {TandelleServerVietnam, "TandelleServerVietnam"},
    });
}

// TandelleServerVietnam is 3 here and 2 in RealNameSourcePolicy, so a cast between the two would
// change its meaning.
enum class RealNameCheckPolicy : std::int32_t {
    LocalClient = 0, LocalClientVietnam = 1, TandelleServerChina = 2, TandelleServerVietnam = 3,
};
constexpr auto EnumMembers(RealNameCheckPolicy) {
    using enum RealNameCheckPolicy;
    return std::to_array<platform::EnumMember<RealNameCheckPolicy>>({
        {LocalClient, "LocalClient"}, {LocalClientVietnam, "LocalClientVietnam"},
        {TandelleServerChina, "TandelleServerChina"}, {TandelleServerVietnam, "TandelleServerVietnam"},
    });
}

// Zero leaves the check to the channel, which is also the default of a relation row.
enum class AntiAddictionCheckPolicy : std::int32_t {
    ThirdPartyChannel = 0, TandelleChinaMainland = 1, TandelleVietnam = 2,
};
constexpr auto EnumMembers(AntiAddictionCheckPolicy) {
    using enum AntiAddictionCheckPolicy;
    return std::to_array<platform::EnumMember<AntiAddictionCheckPolicy>>({
        {ThirdPartyChannel, "ThirdPartyChannel"}, {TandelleChinaMainland, "TandelleChinaMainland"},
        {TandelleVietnam, "TandelleVietnam"},
    });
}

enum class AdType : std::int32_t {
    RewardVideo = 0, Interstitial = 1, Banner = 2, Splash = 3,
};
constexpr auto EnumMembers(AdType) {
    using enum AdType;
    return std::to_array<platform::EnumMember<AdType>>({
        {RewardVideo, "RewardVideo"}, {Interstitial, "Interstitial"}, {Banner, "Banner"}, {Splash, "Splash"},
    });
}

// The text keeps the iOS_ prefix, so an area code such as CN alone matches no member.
enum class EiOSArea : std::int32_t {
    iOS_CN = 0, iOS_HK = 1, iOS_MO = 2, iOS_TW = 3, iOS_OverSea = 4,
};
constexpr auto EnumMembers(EiOSArea) {
    using enum EiOSArea;
    return std::to_array<platform::EnumMember<EiOSArea>>({
        {iOS_CN, "iOS_CN"}, {iOS_HK, "iOS_HK"}, {iOS_MO, "iOS_MO"}, {iOS_TW, "iOS_TW"},
        {iOS_OverSea, "iOS_OverSea"},
    });
}

}  // namespace CoreKit::Config
