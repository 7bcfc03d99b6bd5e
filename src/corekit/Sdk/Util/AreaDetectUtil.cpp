/*
 * Answers where the device seems to be by comparing one signal with fixed or given values: the
 * engine's system language, the current culture name, or the country code that NativeUtil reads
 * from Java. The two China checks choose the signal from their strategy argument, while the Detect
 * overloads choose it by parameter types. Nothing is cached, so a changed setting shows in the
 * next call, and Java errors from the native signal pass through to the caller.
 */
#include "corekit/Sdk/Util/AreaDetectUtil.h"

#include "corekit/Sdk/Util/NativeUtil.h"
#include "engine/Debug.h"
#include "text/Utf16.h"

namespace CoreKit::Util {

namespace {

// Lower-cases both sides before comparing, so "cn" equals "CN".
bool EqualsIgnoringCase(std::string_view a, std::string_view b) { return platform::AsciiToLower(a) == platform::AsciiToLower(b); }

}  // namespace

bool AreaDetectUtil::IsChina(CountryDetectionStrategy strategy) {
    using engine::SystemLanguage;
    switch (strategy) {
        case CountryDetectionStrategy::SystemLanguage: {
            const auto language = engine::Application::systemLanguage();
            return language == SystemLanguage::Chinese || language == SystemLanguage::ChineseSimplified ||
                   language == SystemLanguage::ChineseTraditional;
        }
        // The hyphen belongs to the prefix: "zh-TW" and "zh-Hans" match, a bare "zh" does not.
        case CountryDetectionStrategy::CultureInfo: return engine::Application::currentCultureName().starts_with("zh-");
        case CountryDetectionStrategy::Native: {
            const std::string code = NativeUtil::GetCountryCode();
            engine::Debug::Log("IsChinaByNativeAndroid:" + code);
            return code == "CN" || code == "HK" || code == "MO" || code == "TW";
        }
    }
    // Reached only by a value outside the three enumerators, such as one cast from an integer.
    return false;
}

bool AreaDetectUtil::IsChinaMainLand(CountryDetectionStrategy strategy) {
    using engine::SystemLanguage;
    switch (strategy) {
        case CountryDetectionStrategy::SystemLanguage: {
            const auto language = engine::Application::systemLanguage();
            return language == SystemLanguage::Chinese || language == SystemLanguage::ChineseSimplified;
        }
        case CountryDetectionStrategy::CultureInfo: return engine::Application::currentCultureName() == "zh-CN";
        case CountryDetectionStrategy::Native: {
            const std::string code = NativeUtil::GetCountryCode();
            engine::Debug::Log("IsChinaMainLandByNativeAndroid:" + code);
            return code == "CN";
        }
    }
    return false;
}

bool AreaDetectUtil::Detect(engine::SystemLanguage systemLanguage) {
    return engine::Application::systemLanguage() == systemLanguage;
}

bool AreaDetectUtil::Detect(std::string_view cultureInfoName) { return engine::Application::currentCultureName() == cultureInfoName; }

bool AreaDetectUtil::Detect(std::string_view nativeCountryCode, bool needLocalIdenfier, std::string_view localIdenfier) {
    const std::string code = NativeUtil::GetCountryCode();
    // Case counts here: "cn" does not equal "CN".
    if (!needLocalIdenfier) return code == nativeCountryCode;
    // The locale identifier is compared only when the country codes differ, since || stops at the
    // first match.
    return EqualsIgnoringCase(code, nativeCountryCode) || EqualsIgnoringCase(NativeUtil::GetLocaleIdentifier(), localIdenfier);
}

}  // namespace CoreKit::Util
