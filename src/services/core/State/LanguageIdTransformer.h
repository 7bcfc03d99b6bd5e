/*
 * Connects a language's enum value, its member name and its language id. SettingAcceptLanguage in
 * SdkContext.cpp parses the game language text into a ClientLanguage and looks that value up in
 * the map to get the id it sends. A value without a map entry adds no game language to the header,
 * so a new language needs its enumerator, its name and its id together.
 */
#pragma once

// The game's language names and the language ids that shape "Accept-Language".

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "json/EnumNames.h"

namespace Tandelle::Services::Core::Libs::Localization {

enum class ClientLanguage : std::int32_t {
    English = 0,
    Chinese = 1,
    ChineseTraditional = 2,
    Japanese = 3,
    Russian = 4,
    Korean = 5,
    Spanish = 6,
    Portuguese = 7,
    French = 8,
    German = 9,
    Indonesian = 10,
    Polish = 11,
    FarsiIran = 12,
    ArabicEgypt = 13,
    Vietnamese = 14,
    Thai = 15,
};

// The parameter has no name because its type alone matters: it lets overload resolution pick the
// name table of this enumeration, while its value is ignored.
constexpr auto EnumMembers(ClientLanguage) {
    using enum ClientLanguage;
    return std::to_array<platform::EnumMember<ClientLanguage>>({
        {English, "English"},
        {Chinese, "Chinese"},
        {ChineseTraditional, "ChineseTraditional"},
        {Japanese, "Japanese"},
        {Russian, "Russian"},
        {Korean, "Korean"},
        {Spanish, "Spanish"},
        {Portuguese, "Portuguese"},
        {French, "French"},
        {German, "German"},
        {Indonesian, "Indonesian"},
        {Polish, "Polish"},
        {FarsiIran, "FarsiIran"},
        {ArabicEgypt, "ArabicEgypt"},
        {Vietnamese, "Vietnamese"},
        {Thai, "Thai"},
    });
}

// The map is const, so a lookup has to use find() and handle a miss; operator[] does not compile
// on it.
class LanguageIdTransformer {
public:
    // Neutral ids ("zh-Hans") get the device's region appended in "Accept-Language"; the ones
    // that carry a region already ("fa-IR", "ar-EG") are used as they are.
    static inline const std::map<ClientLanguage, std::string> ClientLanguageToLanguageId{
        {ClientLanguage::English, "en"},
        {ClientLanguage::Chinese, "zh-Hans"},
        {ClientLanguage::ChineseTraditional, "zh-Hant"},
        {ClientLanguage::Japanese, "ja"},
        {ClientLanguage::Russian, "ru"},
        {ClientLanguage::Korean, "ko"},
        {ClientLanguage::Spanish, "es"},
        {ClientLanguage::Portuguese, "pt"},
        {ClientLanguage::French, "fr"},
        {ClientLanguage::German, "de"},
        {ClientLanguage::Indonesian, "id"},
        {ClientLanguage::Polish, "pl"},
        {ClientLanguage::FarsiIran, "fa-IR"},
        {ClientLanguage::ArabicEgypt, "ar-EG"},
        {ClientLanguage::Vietnamese, "vi"},
        {ClientLanguage::Thai, "th"},
    };
};

}  // namespace Tandelle::Services::Core::Libs::Localization
