/*
 * Keeps the request identity as strings and mirrors them into the default headers of an attached
 * HTTP client. Setters store first and then write the header, so values set before a client exists
 * are not lost: PrepareHttpClient writes them all later. The language headers are the derived
 * part, combining the game language with the culture the device reports. Header writes go through
 * ReplaceHeader, except for the "Accept-Language" list and the removal of "Authorization".
 */
#include "services/core/State/SdkContext.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/Application.h"
#include "json/EnumNames.h"
#include "services/core/State/LanguageIdTransformer.h"
#include "services/core/State/NativeAdapter.h"

namespace Tandelle::Services::Core {

namespace {

using Libs::Localization::ClientLanguage;
using Libs::Localization::LanguageIdTransformer;

constexpr std::string_view kAcceptLanguage = "Accept-Language";
constexpr std::string_view kGameLang = "x-game-lang";
constexpr std::string_view kAuthorization = "Authorization";

// True for an empty text as well, so Parse checks the length before it relies on this or on
// IsDigits.
bool IsAlpha(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalpha(c) != 0; });
}
bool IsDigits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// A culture name ("zh-Hans-CN", "en_US", "zh-Hans") as its language ("zh") and region ("CN", or
// empty for a neutral culture) subtags.
struct Culture {
    std::string language;
    std::string region;

    // "zh-Hans-CN" splits into "zh", "Hans" and "CN"; "Hans" has four letters and is passed over,
    // so the region is "CN". "es-419" gives the region "419". An empty name gives two empty
    // fields.
    static Culture Parse(std::string_view name) {
        std::vector<std::string_view> parts;
        while (!name.empty()) {
            const auto cut = name.find_first_of("-_");
            parts.push_back(name.substr(0, cut));
            if (cut == std::string_view::npos) break;
            name.remove_prefix(cut + 1);
        }
        Culture culture;
        if (parts.empty()) return culture;
        // The loop variable is unsigned char because std::tolower is undefined for negative values
        // other than EOF.
        for (unsigned char c : parts.front()) culture.language += static_cast<char>(std::tolower(c));
        // Starts after the language subtag; otherwise the "en" of "en-US" would itself pass as a
        // two-letter region.
        for (std::size_t i = 1; i < parts.size(); ++i) {
            const auto part = parts[i];
            if ((part.size() == 2 && IsAlpha(part)) || (part.size() == 3 && IsDigits(part))) {
                for (unsigned char c : part) culture.region += static_cast<char>(std::toupper(c));
                break;
            }
        }
        return culture;
    }

    // Reads the culture name anew on each call, so a changed device culture shows up the next time
    // the headers are rebuilt.
    static Culture Device() { return Parse(engine::Application::currentCultureName()); }

    // "<head>-<region>", or `head` alone when the device names no region.
    std::string Join(std::string_view head) const {
        return region.empty() ? std::string(head) : std::string(head) + "-" + region;
    }
};

// A language tag the header accepts: letters, digits and "-" only.
bool IsLanguageTag(std::string_view tag) {
    // The empty check is needed because all_of is true for an empty range.
    return !tag.empty() && std::all_of(tag.begin(), tag.end(), [](unsigned char c) { return std::isalnum(c) || c == '-'; });
}

// "zh-Hans" has no region part and is neutral; "fa-IR" has "IR" and is not.
bool IsNeutral(std::string_view languageId) { return Culture::Parse(languageId).region.empty(); }

}  // namespace

// No client is attached yet, so these setters store without writing headers. The locale keeps
// language and region but drops the script: "zh-Hans-CN" becomes "zh-CN". GetUniqueId may call
// into Java when nothing is cached.
SdkContext SdkContext::From(std::string distroId, std::string gameLang, std::string version, std::string gameId) {
    SdkContext context;
    context.SetGameLang(std::move(gameLang));
    const Culture culture = Culture::Device();
    context.SetLocale(culture.Join(culture.language));
    context.SetDistroId(std::move(distroId));
    context.SetUniqueId(NativeAdapter::GetUniqueId());
    context.SetSDKVersion(std::string(ModuleVersion));
    context.SetGameVersion(std::move(version));
    context.SetGameId(std::move(gameId));
    return context;
}

std::shared_ptr<platform::HttpClient> SdkContext::PrepareHttpClient(std::shared_ptr<platform::HttpClient> httpClient) {
    // Copied, not moved, because the same pointer is returned below. Passing null detaches the
    // former client, after which setters go back to storing values.
    httpClient_ = httpClient;
    if (!httpClient_) return httpClient;
    ReplaceHeader("x-distro-id", _distroId);
    ReplaceHeader("x-unique-id", _uniqueId);
    ReplaceHeader("x-locale", _locale);
    ReplaceHeader("x-game-version", _gameVersion);
    ReplaceHeader(kGameLang, _gameLang);
    ReplaceHeader("x-game-id", _gameId);
    ReplaceHeader("x-sdk-version", _sdkVersion);
    SettingAcceptLanguage();
    ApplyToken();
    return httpClient;
}

void SdkContext::SetGameLang(std::string value) {
    _gameLang = std::move(value);
    // This call also writes "x-game-lang", which is why the setter has no ReplaceHeader of its
    // own.
    SettingAcceptLanguage();
}

void SdkContext::SetToken(std::string value) {
    _token = std::move(value);
    ApplyToken();
}

void SdkContext::SetLocale(std::string value) {
    _locale = std::move(value);
    ReplaceHeader("x-locale", _locale);
}

void SdkContext::SetDistroId(std::string value) {
    _distroId = std::move(value);
    ReplaceHeader("x-distro-id", _distroId);
}

void SdkContext::SetUniqueId(std::string value) {
    _uniqueId = std::move(value);
    ReplaceHeader("x-unique-id", _uniqueId);
}

void SdkContext::SetGameVersion(std::string value) {
    _gameVersion = std::move(value);
    ReplaceHeader("x-game-version", _gameVersion);
}

void SdkContext::SetGameId(std::string value) {
    _gameId = std::move(value);
    ReplaceHeader("x-game-id", _gameId);
}

void SdkContext::SetSDKVersion(std::string value) {
    _sdkVersion = std::move(value);
    ReplaceHeader("x-sdk-version", _sdkVersion);
}

// A value the header refuses (a line break, a control character) leaves the header out.
void SdkContext::ReplaceHeader(std::string_view name, const std::string& value) {
    if (!httpClient_) return;
    try {
        // One step: a send running meanwhile sees the old value or the new one.
        httpClient_->DefaultRequestHeaders().Replace(name, value);
    } catch (const std::invalid_argument&) {
    }
}

// Removing the header on an empty token keeps a logged-out context from sending the former token
// or a bare "Bearer ".
void SdkContext::ApplyToken() {
    if (!httpClient_) return;
    if (_token.empty()) {
        httpClient_->DefaultRequestHeaders().Remove(kAuthorization);
        return;
    }
    ReplaceHeader(kAuthorization, "Bearer " + _token);
}

void SdkContext::SettingAcceptLanguage() {
    if (!httpClient_) return;
    const Culture culture = Culture::Device();
    std::vector<std::string> values;
    // With game language "Chinese" on an "en-US" device the list becomes "zh-Hans-US", "en-US";
    // with "ArabicEgypt" it becomes "ar-EG", "en-US". A text that matches no language leaves the
    // device culture alone in the list.
    if (const auto language = platform::EnumParse<ClientLanguage>(_gameLang, false)) {
        const auto& table = LanguageIdTransformer::ClientLanguageToLanguageId;
        if (const auto found = table.find(*language); found != table.end())
            values.push_back(IsNeutral(found->second) ? culture.Join(found->second) : found->second);
    }
    values.push_back(culture.Join(culture.language));
    // The Replace below lies outside the catch that ReplaceHeader provides, so values with other
    // characters are dropped first. This also drops the empty entry that comes from a device with
    // no culture name.
    std::erase_if(values, [](const std::string& value) { return !IsLanguageTag(value); });
    httpClient_->DefaultRequestHeaders().Replace(kAcceptLanguage, values);
    ReplaceHeader(kGameLang, _gameLang);
}

}  // namespace Tandelle::Services::Core
