#pragma once

// Whether the player is in China, by one of three signals.

#include <cstdint>
#include <string_view>

#include "engine/Application.h"

namespace CoreKit::Util {

class AreaDetectUtil {
public:
    enum class CountryDetectionStrategy : std::int32_t { SystemLanguage = 0, CultureInfo = 1, Native = 2 };

    AreaDetectUtil() = default;

    // Chinese, Simplified or Traditional; a culture "zh-..."; a device country CN, HK, MO or TW.
    static bool IsChina(CountryDetectionStrategy strategy);
    // Chinese or Simplified; the culture "zh-CN"; the device country CN.
    static bool IsChinaMainLand(CountryDetectionStrategy strategy);

    static bool Detect(engine::SystemLanguage systemLanguage);
    // The current culture's name, exactly.
    static bool Detect(std::string_view cultureInfoName);
    // Without needLocalIdenfier: the device country equals nativeCountryCode exactly. With it: the
    // two agree ignoring case, or else the (always empty) locale identifier equals localIdenfier
    // ignoring case.
    static bool Detect(std::string_view nativeCountryCode, bool needLocalIdenfier, std::string_view localIdenfier);
};

}  // namespace CoreKit::Util
