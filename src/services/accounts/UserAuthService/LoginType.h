#pragma once

// The account service's own numbering of login kinds. It agrees with CoreKit::Config::UniversalSdkType
// only up to 17 and travels by number: never convert between the two by value.

#include <array>
#include <cstdint>

#include "json/EnumNames.h"

namespace Tandelle::Services::UserAuthService {

enum class LoginType : std::int32_t {
    Unknown = 0, AccountName = 1, Phone = 2, Email = 3, Carrier = 4, Sms = 5, HuLuXia = 6, Google = 8,
    AppleGameCenter = 9, Steam = 10, Guest = 11, Apple = 12, Bilibili = 13, ZedazEva = 14, FourThreeNineNine = 15,
    GooglePlay = 16, TapTap = 17, LianYun233 = 18, XiaoMi = 19, HeZi4399 = 20, Uc = 21, Game7723 = 22,
    ByteDance = 23, KuaiShou = 24, BaiDu = 25,
};
constexpr auto EnumMembers(LoginType) {
    using enum LoginType;
    return std::to_array<platform::EnumMember<LoginType>>({
        {Unknown, "Unknown"}, {AccountName, "AccountName"}, {Phone, "Phone"}, {Email, "Email"},
        {Carrier, "Carrier"}, {Sms, "Sms"}, {HuLuXia, "HuLuXia"}, {Google, "Google"},
        {AppleGameCenter, "AppleGameCenter"}, {Steam, "Steam"}, {Guest, "Guest"}, {Apple, "Apple"},
        {Bilibili, "Bilibili"}, {ZedazEva, "ZedazEva"}, {FourThreeNineNine, "FourThreeNineNine"},
        {GooglePlay, "GooglePlay"}, {TapTap, "TapTap"}, {LianYun233, "LianYun233"}, {XiaoMi, "XiaoMi"},
        {HeZi4399, "HeZi4399"}, {Uc, "Uc"}, {Game7723, "Game7723"}, {ByteDance, "ByteDance"},
        {KuaiShou, "KuaiShou"}, {BaiDu, "BaiDu"},
    });
}

// Where a verification code goes; travels by number and has no member 0.
enum class VerificationKind : std::int32_t { Email = 1, Phone = 2 };

}  // namespace Tandelle::Services::UserAuthService
