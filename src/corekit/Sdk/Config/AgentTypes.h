/*
 * Gives every agent and SDK package kind a fixed number and the text that stands for it outside
 * the program. Each enumeration is followed by an EnumMembers overload, which uses its argument
 * only to pick the overload and returns a constexpr array of value and name pairs. Name lookups
 * and the declaration text of the requirement annotations work from these arrays. The compiler
 * does not compare an enumeration with its array, so a member must be added, renamed or removed in
 * both places together.
 */
#pragma once

// The agent kinds of a build. The member names of the four Stage*Agent enumerations are also
// the class names ("CoreKit.Agent." + name) of the agent components the hub creates; every
// enumeration here travels by name. AndroidAgentType numbers each channel in a block of one
// hundred (1 account, 2 pay, 3 special, 4 ad, with the exceptions the values show).

#include <array>
#include <cstdint>

#include "json/EnumNames.h"

namespace CoreKit::Config {

// Zero is AndroidAccountAgent, so a value-initialised field selects a real agent and not the empty
// one. EmptyAccountAgent is 2 here while the empty pay, ad and special agents are 1, so a number
// must not be carried from one enumeration to another.
enum class StageAccountAgent : std::int32_t {
    AndroidAccountAgent = 0, IOSAccountAgent = 1, EmptyAccountAgent = 2, GooglePlayAccountAgent = 3,
    ZedazEvaAccountAgent = 4, TapTapAccountAgent = 5, SteamAccountAgent = 6, FaceBookAccountAgent = 7,
};
// The parameter is unnamed because only its type matters: ChannelTagAttribute::Of, for example,
// passes E{} and gets the whole table. The overload has to stay in the namespace of its
// enumeration, where argument-dependent lookup finds it for templates that know only the type.
constexpr auto EnumMembers(StageAccountAgent) {
    using enum StageAccountAgent;
    // to_array takes the length from the list, so a new pair needs no count. The element type is
    // written out because it cannot be deduced from nested braces.
    return std::to_array<platform::EnumMember<StageAccountAgent>>({
        {AndroidAccountAgent, "AndroidAccountAgent"}, {IOSAccountAgent, "IOSAccountAgent"},
        {EmptyAccountAgent, "EmptyAccountAgent"}, {GooglePlayAccountAgent, "GooglePlayAccountAgent"},
        {ZedazEvaAccountAgent, "ZedazEvaAccountAgent"}, {TapTapAccountAgent, "TapTapAccountAgent"},
        {SteamAccountAgent, "SteamAccountAgent"}, {FaceBookAccountAgent, "FaceBookAccountAgent"},
    });
}

// StageIAPAgent and GlobalAggregationAgent lack the PayAgent ending of the other members, so a
// class name has to come from the table and cannot be built from a channel name and a suffix.
enum class StagePayAgent : std::int32_t {
    AndroidPayAgent = 0, EmptyPayAgent = 1, GooglePlayPayAgent = 2, BiliBiliPayAgent = 3, StageIAPAgent = 4,
    Game4399PayAgent = 5, PingXXPayAgent = 6, SteamPayAgent = 7, ZedazEvaPayAgent = 8, UCPayAgent = 9,
    Game7723PayAgent = 10, ByteDancePayAgent = 11, KuaiShouPayAgent = 12, PayerMaxPayAgent = 13,
    BaiDuPayAgent = 14, GlobalAggregationAgent = 15,
};
constexpr auto EnumMembers(StagePayAgent) {
    using enum StagePayAgent;
    // A member left out of this list still compiles and can be assigned, but it has no name:
    // EnumArgument would then render GooglePlayPayAgent as StagePayAgent.2.
    return std::to_array<platform::EnumMember<StagePayAgent>>({
        {AndroidPayAgent, "AndroidPayAgent"}, {EmptyPayAgent, "EmptyPayAgent"},
        {GooglePlayPayAgent, "GooglePlayPayAgent"}, {BiliBiliPayAgent, "BiliBiliPayAgent"},
        {StageIAPAgent, "StageIAPAgent"}, {Game4399PayAgent, "Game4399PayAgent"},
        {PingXXPayAgent, "PingXXPayAgent"}, {SteamPayAgent, "SteamPayAgent"},
        {ZedazEvaPayAgent, "ZedazEvaPayAgent"}, {UCPayAgent, "UCPayAgent"},
        {Game7723PayAgent, "Game7723PayAgent"}, {ByteDancePayAgent, "ByteDancePayAgent"},
        {KuaiShouPayAgent, "KuaiShouPayAgent"}, {PayerMaxPayAgent, "PayerMaxPayAgent"},
        {BaiDuPayAgent, "BaiDuPayAgent"}, {GlobalAggregationAgent, "GlobalAggregationAgent"},
    });
}

// The numbers do not group the ad families: the TradPlus members are 2, 3 and 10, with ToBid at 4
// to 7 in between. A range test on the value therefore cannot tell the families apart.
enum class StageAdAgent : std::int32_t {
    AndroidAdAgent = 0, EmptyAdAgent = 1, TradPlusIOSAdAgent = 2, TradPlusGooglePlayAdAgent = 3,
    ToBidIOSAdAgent = 4, ToBidAndroidAdAgent = 5, ToBidGooglePlayAdAgent = 6, ToBidIOSGlobalAdAgent = 7,
    ZedazEvaAdAgent = 8, Game4399AdAgent = 9, TradPlusAndroidAdAgent = 10,
};
constexpr auto EnumMembers(StageAdAgent) {
    using enum StageAdAgent;
    return std::to_array<platform::EnumMember<StageAdAgent>>({
        {AndroidAdAgent, "AndroidAdAgent"}, {EmptyAdAgent, "EmptyAdAgent"},
        {TradPlusIOSAdAgent, "TradPlusIOSAdAgent"}, {TradPlusGooglePlayAdAgent, "TradPlusGooglePlayAdAgent"},
        {ToBidIOSAdAgent, "ToBidIOSAdAgent"}, {ToBidAndroidAdAgent, "ToBidAndroidAdAgent"},
        {ToBidGooglePlayAdAgent, "ToBidGooglePlayAdAgent"}, {ToBidIOSGlobalAdAgent, "ToBidIOSGlobalAdAgent"},
        {ZedazEvaAdAgent, "ZedazEvaAdAgent"}, {Game4399AdAgent, "Game4399AdAgent"},
        {TradPlusAndroidAdAgent, "TradPlusAndroidAdAgent"},
    });
}

// iOSSpecialAgent starts with a lower-case i, unlike IOSAccountAgent. Since the name doubles as a
// class name, member, text and class must keep the same spelling.
enum class StageSpecialAgent : std::int32_t {
    AndroidSpecialAgent = 0, EmptySpecialAgent = 1, iOSSpecialAgent = 2, GooglePlaySpecialAgent = 3,
};
constexpr auto EnumMembers(StageSpecialAgent) {
    using enum StageSpecialAgent;
    return std::to_array<platform::EnumMember<StageSpecialAgent>>({
        {AndroidSpecialAgent, "AndroidSpecialAgent"}, {EmptySpecialAgent, "EmptySpecialAgent"},
        {iOSSpecialAgent, "iOSSpecialAgent"}, {GooglePlaySpecialAgent, "GooglePlaySpecialAgent"},
    });
}

// Dividing by one hundred gives the block and the remainder gives the kind: 1302 is block 13, kind
// 2, Game4399Pay. The remainder alone does not settle ad or special, since SamSung and HuaWeiOVS
// have ad at 3 and special at 4, while Game4399 has them the other way round. Compare with the
// named members where that difference matters.
enum class AndroidAgentType : std::int32_t {
    // IOS at 100 and GamePop at 900 sit on the base of their block, so their remainder is 0 and
    // names no kind. Block 3 is shared: PingXXPay is 302, between TapTapAccount and TapTapSpecial.
    None = 0, IOS = 100, GoogleAccount = 201, GooglePlayPay = 202, GooglePlaySpecial = 203,
    TapTapAccount = 301, PingXXPay = 302, TapTapSpecial = 303, KuaiShouAccount = 701, KuaiShouPay = 702,
    KuaiShouSpecial = 703, BiliBiliAccount = 801, BiliBiliPay = 802, BiliBiliSpecial = 803, GamePop = 900,
    SamSungAccount = 1001, SamSungPay = 1002, SamSungAd = 1003, SamSungSpecial = 1004, GourdAccount = 1101,
    GourdPay = 1102, GourdSpecial = 1103, ZedazEvaAccount = 1201, ZedazEvaPay = 1202, ZedazEvaSpecial = 1203,
    ZedazEvaAd = 1204, Game4399Account = 1301, Game4399Pay = 1302, Game4399Special = 1303, Game4399Ad = 1304,
    HuaWeiOVSAccount = 1401, HuaWeiOVSPay = 1402, HuaWeiOVSAd = 1403, HuaWeiOVSSpecial = 1404,
    LianYun233Account = 1501, LianYun233Pay = 1502, LianYun233Special = 1503, MoMoYuAccount = 1601,
    MoMoYuPay = 1602, MoMoYuSpecial = 1603, XiaoMiAccount = 1701, XiaoMiPay = 1702, XiaoMiSpecial = 1703,
    XiaoMiAd = 1704, HeZi4399Account = 1801, HeZi4399Pay = 1802, HeZi4399Special = 1803, HeZi4399Ad = 1804,
    UCAccount = 1901, UCPay = 1902, UCSpecial = 1903, UCAd = 1904, ByteDanceAccount = 2001,
    ByteDancePay = 2002, Game7723Account = 2101, Game7723Pay = 2102, Game7723Special = 2103,
    BaiDuAccount = 2201, BaiDuPay = 2202, BaiDuSpecial = 2203,
};
constexpr auto EnumMembers(AndroidAgentType) {
    using enum AndroidAgentType;
    // None has a pair of its own, so it renders as AndroidAgentType.None and not as
    // AndroidAgentType.0.
    return std::to_array<platform::EnumMember<AndroidAgentType>>({
        {None, "None"}, {IOS, "IOS"}, {GoogleAccount, "GoogleAccount"}, {GooglePlayPay, "GooglePlayPay"},
        {GooglePlaySpecial, "GooglePlaySpecial"}, {TapTapAccount, "TapTapAccount"}, {PingXXPay, "PingXXPay"},
        {TapTapSpecial, "TapTapSpecial"}, {KuaiShouAccount, "KuaiShouAccount"}, {KuaiShouPay, "KuaiShouPay"},
        {KuaiShouSpecial, "KuaiShouSpecial"}, {BiliBiliAccount, "BiliBiliAccount"},
        {BiliBiliPay, "BiliBiliPay"}, {BiliBiliSpecial, "BiliBiliSpecial"}, {GamePop, "GamePop"},
        {SamSungAccount, "SamSungAccount"}, {SamSungPay, "SamSungPay"}, {SamSungAd, "SamSungAd"},
        {SamSungSpecial, "SamSungSpecial"}, {GourdAccount, "GourdAccount"}, {GourdPay, "GourdPay"},
        {GourdSpecial, "GourdSpecial"}, {ZedazEvaAccount, "ZedazEvaAccount"}, {ZedazEvaPay, "ZedazEvaPay"},
        {ZedazEvaSpecial, "ZedazEvaSpecial"}, {ZedazEvaAd, "ZedazEvaAd"},
        {Game4399Account, "Game4399Account"}, {Game4399Pay, "Game4399Pay"},
        {Game4399Special, "Game4399Special"}, {Game4399Ad, "Game4399Ad"},
        {HuaWeiOVSAccount, "HuaWeiOVSAccount"}, {HuaWeiOVSPay, "HuaWeiOVSPay"}, {HuaWeiOVSAd, "HuaWeiOVSAd"},
        {HuaWeiOVSSpecial, "HuaWeiOVSSpecial"}, {LianYun233Account, "LianYun233Account"},
        {LianYun233Pay, "LianYun233Pay"}, {LianYun233Special, "LianYun233Special"},
        {MoMoYuAccount, "MoMoYuAccount"}, {MoMoYuPay, "MoMoYuPay"}, {MoMoYuSpecial, "MoMoYuSpecial"},
        {XiaoMiAccount, "XiaoMiAccount"}, {XiaoMiPay, "XiaoMiPay"}, {XiaoMiSpecial, "XiaoMiSpecial"},
        {XiaoMiAd, "XiaoMiAd"}, {HeZi4399Account, "HeZi4399Account"}, {HeZi4399Pay, "HeZi4399Pay"},
        {HeZi4399Special, "HeZi4399Special"}, {HeZi4399Ad, "HeZi4399Ad"}, {UCAccount, "UCAccount"},
        {UCPay, "UCPay"}, {UCSpecial, "UCSpecial"}, {UCAd, "UCAd"}, {ByteDanceAccount, "ByteDanceAccount"},
        {ByteDancePay, "ByteDancePay"}, {Game7723Account, "Game7723Account"}, {Game7723Pay, "Game7723Pay"},
        {Game7723Special, "Game7723Special"}, {BaiDuAccount, "BaiDuAccount"}, {BaiDuPay, "BaiDuPay"},
        {BaiDuSpecial, "BaiDuSpecial"},
    });
}

// Engine-side SDK packages a build can include (the members whose values the build configuration names).
enum class StageSdkType : std::int32_t {
    // The numbers 1, 8, 9 and 17 belong to no member; a value cast from 8 has no name and renders
    // as StageSdkType.8. FaceBookAgent and FaceBook are two separate packages, so requiring one
    // does not imply the other.
    None = 0, TradPlusGooglePlay = 2, StageIAP = 3, GooglePlayGames = 4, IOSAccount = 5, TradPlusAndroid = 6,
    TradPlusIOS = 7, ToBidAndroidCN = 10, ToBidAndroidGlobal = 11, ToBidiOS = 12, TapTap = 13,
    SteamAccount = 14, SteamPay = 15, NewPrivacy = 16, PDNS = 18, AndroidOAID = 19, ToBidiOSGlobal = 20,
    UMP = 21, FaceBookAgent = 22, FaceBook = 23,
};
constexpr auto EnumMembers(StageSdkType) {
    using enum StageSdkType;
    return std::to_array<platform::EnumMember<StageSdkType>>({
        {None, "None"}, {TradPlusGooglePlay, "TradPlusGooglePlay"}, {StageIAP, "StageIAP"},
        {GooglePlayGames, "GooglePlayGames"}, {IOSAccount, "IOSAccount"},
        {TradPlusAndroid, "TradPlusAndroid"}, {TradPlusIOS, "TradPlusIOS"},
        {ToBidAndroidCN, "ToBidAndroidCN"}, {ToBidAndroidGlobal, "ToBidAndroidGlobal"},
        {ToBidiOS, "ToBidiOS"}, {TapTap, "TapTap"}, {SteamAccount, "SteamAccount"}, {SteamPay, "SteamPay"},
        {NewPrivacy, "NewPrivacy"}, {PDNS, "PDNS"}, {AndroidOAID, "AndroidOAID"},
        {ToBidiOSGlobal, "ToBidiOSGlobal"}, {UMP, "UMP"}, {FaceBookAgent, "FaceBookAgent"},
        {FaceBook, "FaceBook"},
    });
}

}  // namespace CoreKit::Config
