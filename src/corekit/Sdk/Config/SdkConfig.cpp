/*
 * Works out a channel's effective tags and trims the text settings of a configuration. FinalTags
 * merges the configured tags with the channel's defaults, and HasTag searches that result. Trim
 * rewrites the members in place, and the build class extends it to its icon fields.
 */
#include "corekit/Sdk/Config/SdkConfig.h"

#include "corekit/Utils/CommonUtils/WhiteSpace.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "text/Utf16.h"

namespace CoreKit::Config {

namespace {

void TrimInPlace(std::optional<std::string>& text) {
    if (text) *text = std::string(Util::TrimWhiteSpace(*text));
}

}  // namespace

const std::set<std::string>& SdkConfig::FinalTags() const {
    if (_finalTags && !engine::Application::isEditor()) return *_finalTags;
    // The set drops exact repeats but keeps spellings that differ in case, such as "Ads" and
    // "ads".
    std::set<std::string> tagSet(tags.begin(), tags.end());
    for (const BaseChannelTag tag : DefaultTags(channelType))
        if (const auto name = platform::EnumName(tag)) tagSet.emplace(*name);
    _finalTags = std::move(tagSet);
    return *_finalTags;
}

bool SdkConfig::HasTag(std::string_view tag) const {
    // A scan, because the set is ordered by exact text and its own lookup would miss a tag in
    // another case.
    for (const auto& finalTag : FinalTags())
        if (platform::EqualsIgnoreCase(finalTag, tag)) return true;
    return false;
}

void SdkConfig::Trim() {
    TrimInPlace(packageName);
    if (!appParams) return;
    platform::OrderedMap<std::string, std::string> trimmed;
    // Trimming can make two keys equal: " id " = 1 followed by "id" = 2 ends as "id" = 1.
    for (const auto& [key, value] : *appParams) {
        std::string newKey(Util::TrimWhiteSpace(key));
        if (trimmed.contains(newKey)) {
            // Values can be secrets: the key alone is logged.
            engine::Debug::LogError("[MT] SdkConfig Trim: appParams key \"" + platform::QuotedInput(newKey) +
                                    "\" appears more than once after trimming; the first is kept");
            continue;
        }
        trimmed.insert(std::move(newKey), std::string(Util::TrimWhiteSpace(value)));
    }
    appParams = std::move(trimmed);
}

void SdkConfigBuild::Trim() {
    SdkConfig::Trim();
    for (auto* text : {&legacyIcon, &roundIcon, &adptiveForeground, &adptiveBackground, &cornerSign}) TrimInPlace(*text);
}

}  // namespace CoreKit::Config
