/*
 * Defines three separate numberings of channels, one for the whole system, one for logins and one
 * for payments, each with a table that pairs its values with their names. The numbers do not carry
 * over between the enums, so a cast from one to another can land on a different channel. Each
 * EnumMembers overload is picked by the type of its unnamed argument, whose value is not used, and
 * can be evaluated at compile time.
 */
#pragma once

// The numeric identity of a login or pay channel used across the whole system, and the names a
// configured grant type or pay type may carry. UniversalSdkType travels by name.

#include <array>
#include <cstdint>

#include "json/EnumNames.h"

namespace CoreKit::Config {

// The numbers skip 7 and jump from 30 to 1000, so they cannot serve as an index into the table
// below.
enum class UniversalSdkType : std::int32_t {
    Unknown = 0, AccountName = 1, Phone = 2, Email = 3, Carrier = 4, SMS = 5, HuLuXia = 6, Google = 8,
    AppleGameCenter = 9, Steam = 10, Guest = 11, Apple = 12, BiliBili = 13, ZedazEva = 14, Game4399 = 15,
    GooglePlay = 16, TapTap = 17, SamSung = 18, LianYun233 = 19, MoMoYu = 20, KuaiShou = 21, XiaoMi = 22,
    UC = 23, HeZi4399 = 24, ByteDance = 25, Game7723 = 26, BaiDu = 27, GlobalAggregation = 28, FaceBook = 29,
    HuaWeiOVS = 30, Pingxx = 1000, PayerMax = 1001,
};
constexpr auto EnumMembers(UniversalSdkType) {
    using enum UniversalSdkType;
    // to_array takes the length from the list, so a new enumerator needs just one more row here;
    // without it the value has no name in the table.
    return std::to_array<platform::EnumMember<UniversalSdkType>>({
        {Unknown, "Unknown"}, {AccountName, "AccountName"}, {Phone, "Phone"}, {Email, "Email"},
        {Carrier, "Carrier"}, {SMS, "SMS"}, {HuLuXia, "HuLuXia"}, {Google, "Google"},
        {AppleGameCenter, "AppleGameCenter"}, {Steam, "Steam"}, {Guest, "Guest"}, {Apple, "Apple"},
        {BiliBili, "BiliBili"}, {ZedazEva, "ZedazEva"}, {Game4399, "Game4399"}, {GooglePlay, "GooglePlay"},
        {TapTap, "TapTap"}, {SamSung, "SamSung"}, {LianYun233, "LianYun233"}, {MoMoYu, "MoMoYu"},
        {KuaiShou, "KuaiShou"}, {XiaoMi, "XiaoMi"}, {UC, "UC"}, {HeZi4399, "HeZi4399"},
        {ByteDance, "ByteDance"}, {Game7723, "Game7723"}, {BaiDu, "BaiDu"},
        {GlobalAggregation, "GlobalAggregation"}, {FaceBook, "FaceBook"}, {HuaWeiOVS, "HuaWeiOVS"},
        {Pingxx, "Pingxx"}, {PayerMax, "PayerMax"},
    });
}

// Matches UniversalSdkType from 0 to 27, then shifts: there is no GlobalAggregation here, so
// FaceBook is 28 and HuaWeiOVS 29, where UniversalSdkType has 29 and 30. Casting 28 across would
// turn FaceBook into GlobalAggregation.
enum class LoginType : std::int32_t {
    Unknown = 0, AccountName = 1, Phone = 2, Email = 3, Carrier = 4, Sms = 5, HuLuXia = 6, Google = 8,
    AppleGameCenter = 9, Steam = 10, Guest = 11, Apple = 12, BiliBili = 13, ZedazEva = 14, Game4399 = 15,
    GooglePlay = 16, TapTap = 17, SamSung = 18, LianYun233 = 19, MoMoYu = 20, KuaiShou = 21, XiaoMi = 22,
    UC = 23, HeZi4399 = 24, ByteDance = 25, Game7723 = 26, BaiDu = 27, FaceBook = 28, HuaWeiOVS = 29,
};
constexpr auto EnumMembers(LoginType) {
    using enum LoginType;
    // Sms is spelled SMS in the UniversalSdkType table, so an exact comparison of names across the
    // two fails there.
    return std::to_array<platform::EnumMember<LoginType>>({
        {Unknown, "Unknown"}, {AccountName, "AccountName"}, {Phone, "Phone"}, {Email, "Email"},
        {Carrier, "Carrier"}, {Sms, "Sms"}, {HuLuXia, "HuLuXia"}, {Google, "Google"},
        {AppleGameCenter, "AppleGameCenter"}, {Steam, "Steam"}, {Guest, "Guest"}, {Apple, "Apple"},
        {BiliBili, "BiliBili"}, {ZedazEva, "ZedazEva"}, {Game4399, "Game4399"}, {GooglePlay, "GooglePlay"},
        {TapTap, "TapTap"}, {SamSung, "SamSung"}, {LianYun233, "LianYun233"}, {MoMoYu, "MoMoYu"},
        {KuaiShou, "KuaiShou"}, {XiaoMi, "XiaoMi"}, {UC, "UC"}, {HeZi4399, "HeZi4399"},
        {ByteDance, "ByteDance"}, {Game7723, "Game7723"}, {BaiDu, "BaiDu"}, {FaceBook, "FaceBook"},
        {HuaWeiOVS, "HuaWeiOVS"},
    });
}

// Numbered on its own, without gaps from 0 to 21: Steam is 3 here and 10 in UniversalSdkType,
// GooglePlay 6 and 16.
enum class PayType : std::int32_t {
    Unknown = 0, PingXX = 1, HuLuXia = 2, Steam = 3, Game4399 = 4, ZedazEva = 5, GooglePlay = 6, AppleIAP = 7,
    BiliBili = 8, SamSung = 9, LianYun233 = 10, MoMoYu = 11, KuaiShou = 12, XiaoMi = 13, HeZi4399 = 14,
    UC = 15, ByteDance = 16, Game7723 = 17, BaiDu = 18, PayerMax = 19, GlobalAggregation = 20, HuaWeiOVS = 21,
};
constexpr auto EnumMembers(PayType) {
    using enum PayType;
    // PingXX differs in case from Pingxx in UniversalSdkType, and AppleIAP has no namesake there,
    // so names do not carry over either.
    return std::to_array<platform::EnumMember<PayType>>({
        {Unknown, "Unknown"}, {PingXX, "PingXX"}, {HuLuXia, "HuLuXia"}, {Steam, "Steam"},
        {Game4399, "Game4399"}, {ZedazEva, "ZedazEva"}, {GooglePlay, "GooglePlay"}, {AppleIAP, "AppleIAP"},
        {BiliBili, "BiliBili"}, {SamSung, "SamSung"}, {LianYun233, "LianYun233"}, {MoMoYu, "MoMoYu"},
        {KuaiShou, "KuaiShou"}, {XiaoMi, "XiaoMi"}, {HeZi4399, "HeZi4399"}, {UC, "UC"},
        {ByteDance, "ByteDance"}, {Game7723, "Game7723"}, {BaiDu, "BaiDu"}, {PayerMax, "PayerMax"},
        {GlobalAggregation, "GlobalAggregation"}, {HuaWeiOVS, "HuaWeiOVS"},
    });
}

}  // namespace CoreKit::Config
