/*
 * Defines the payment enumerations with their wire numbers and, beside each, a table pairing its
 * members with their names. The EnumMembers overloads ignore the value passed in: its type alone
 * selects the table, which generic code can find through argument-dependent lookup. A new member
 * needs both an enumerator and a table row.
 */
#pragma once

// The payment service's enumerations. All travel as their numbers.

#include <array>
#include <cstdint>

#include "json/EnumNames.h"

namespace Tandelle::Payment::V1 {

// Cached orders hold these numbers too, so renumbering would change the meaning of saved orders as
// well as of replies. The fixed underlying type can also hold a number outside the list, such as
// 7, which then has no name in the table.
enum class OrderStatus : std::int32_t { New = 0, Placed = 1, Paid = 2, Claimed = 3, Expired = 4, Canceled = 5, Refunded = 6 };

constexpr auto EnumMembers(OrderStatus) {
    using enum OrderStatus;
    return std::to_array<platform::EnumMember<OrderStatus>>({
        {New, "New"}, {Placed, "Placed"}, {Paid, "Paid"}, {Claimed, "Claimed"}, {Expired, "Expired"},
        {Canceled, "Canceled"}, {Refunded, "Refunded"},
    });
}

enum class SKUType : std::int32_t { OneTime = 0, Consumable = 1, Subscription = 2 };

constexpr auto EnumMembers(SKUType) {
    using enum SKUType;
    return std::to_array<platform::EnumMember<SKUType>>(
        {{OneTime, "OneTime"}, {Consumable, "Consumable"}, {Subscription, "Subscription"}});
}

// The payment channel of a SKU; 0 is no member (a SKU that names none reads as 0).
enum class PayType : std::int32_t {
    // An identifier cannot begin with a digit, hence the underscore in _4399, _233 and _7723,
    // which the name table repeats. _4399 (4) and HeZi4399 (12) are separate channels.
    PingXX = 1, HuluXia = 2, Steam = 3, _4399 = 4, ZedazEva = 5, GooglePlay = 6, AppleIAP = 7, BiliBili = 8, _233 = 9,
    XiaoMi = 10, MoMoYu = 11, HeZi4399 = 12, UC = 13, _7723 = 14, ByteDance = 15, KuaiShou = 16, BaiDu = 17,
    PayerMax = 18, UPay = 19, HuaWeiOVS = 20,
};

constexpr auto EnumMembers(PayType) {
    using enum PayType;
    return std::to_array<platform::EnumMember<PayType>>({
        {PingXX, "PingXX"}, {HuluXia, "HuluXia"}, {Steam, "Steam"}, {_4399, "_4399"}, {ZedazEva, "ZedazEva"},
        {GooglePlay, "GooglePlay"}, {AppleIAP, "AppleIAP"}, {BiliBili, "BiliBili"}, {_233, "_233"}, {XiaoMi, "XiaoMi"},
        {MoMoYu, "MoMoYu"}, {HeZi4399, "HeZi4399"}, {UC, "UC"}, {_7723, "_7723"}, {ByteDance, "ByteDance"},
        {KuaiShou, "KuaiShou"}, {BaiDu, "BaiDu"}, {PayerMax, "PayerMax"}, {UPay, "UPay"}, {HuaWeiOVS, "HuaWeiOVS"},
    });
}

// The service's own "error" codes in a failed reply's ErrorResponse; the client hands them on unread.
enum class PaymentErrorCodes : std::int32_t {
    // RefusalOf passes such a number on as the plain integer ServiceRefusal::code; compare it only
    // when isApi is set.
    OrderClosed = 20001, OrderNotClaimable = 20002, OrderAlreadyClaimed = 20003, PurchaseNeedLogin = 20004,
};

constexpr auto EnumMembers(PaymentErrorCodes) {
    using enum PaymentErrorCodes;
    return std::to_array<platform::EnumMember<PaymentErrorCodes>>({
        {OrderClosed, "OrderClosed"}, {OrderNotClaimable, "OrderNotClaimable"},
        {OrderAlreadyClaimed, "OrderAlreadyClaimed"}, {PurchaseNeedLogin, "PurchaseNeedLogin"},
    });
}

}  // namespace Tandelle::Payment::V1
