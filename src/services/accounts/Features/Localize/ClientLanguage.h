/*
 * Numbers sixteen languages, 0 to 15, in two enumerations with different names, and lists those
 * names for conversion to text. The shared number links the two: 5 is Korean in one and Kr in the
 * other.
 */
#pragma once

// The game's language names and the services' short names for the same numbers.

#include <array>
#include <cstdint>

#include "json/EnumNames.h"

namespace Tandelle::Services::Accounts {

// A number changed or added here needs the same change in ServerLanguage, or the pairs no longer
// match.
enum class ClientLanguage : std::int32_t {
    English = 0, Chinese = 1, ChineseTraditional = 2, Japanese = 3, Russian = 4, Korean = 5, Spanish = 6,
    Portuguese = 7, French = 8, German = 9, Indonesian = 10, Polish = 11, FarsiIran = 12, ArabicEgypt = 13,
    Vietnamese = 14, Thai = 15,
};

// The spellings are this enumeration's own, such as Jp, Kr and Viet, so they should not be taken
// for standard language codes.
enum class ServerLanguage : std::int32_t {
    En = 0, Zh = 1, Zh_Hant = 2, Jp = 3, Ru = 4, Kr = 5, Es = 6, Pt_Br = 7, Fr = 8, De = 9, Id = 10, Po = 11,
    Fa = 12, Ar = 13, Viet = 14, Thai = 15,
};

constexpr auto EnumMembers(ClientLanguage) {
    using enum ClientLanguage;
    return std::to_array<platform::EnumMember<ClientLanguage>>({
        {English, "English"}, {Chinese, "Chinese"}, {ChineseTraditional, "ChineseTraditional"},
        {Japanese, "Japanese"}, {Russian, "Russian"}, {Korean, "Korean"}, {Spanish, "Spanish"},
        {Portuguese, "Portuguese"}, {French, "French"}, {German, "German"}, {Indonesian, "Indonesian"},
        {Polish, "Polish"}, {FarsiIran, "FarsiIran"}, {ArabicEgypt, "ArabicEgypt"}, {Vietnamese, "Vietnamese"},
        {Thai, "Thai"},
    });
}

constexpr auto EnumMembers(ServerLanguage) {
    using enum ServerLanguage;
    // Thai occurs in both enumerations; the using declaration above makes it the ServerLanguage
    // one here.
    return std::to_array<platform::EnumMember<ServerLanguage>>({
        {En, "En"}, {Zh, "Zh"}, {Zh_Hant, "Zh_Hant"}, {Jp, "Jp"}, {Ru, "Ru"}, {Kr, "Kr"}, {Es, "Es"},
        {Pt_Br, "Pt_Br"}, {Fr, "Fr"}, {De, "De"}, {Id, "Id"}, {Po, "Po"}, {Fa, "Fa"}, {Ar, "Ar"},
        {Viet, "Viet"}, {Thai, "Thai"},
    });
}

}  // namespace Tandelle::Services::Accounts
