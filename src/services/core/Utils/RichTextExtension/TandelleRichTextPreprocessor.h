#pragma once

// Rewrites anchor tags (<a href=URL>text) and tdlink tags (<tdlink=URL>text) into the rich-text
// renderer's link tags with generated ids "tdlink_<n>", and remembers each id's URL for the click
// handler. Ids and URLs are those of the last text processed; every text numbers from 0 again.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "ui/RichText.h"

namespace Tandelle::Utils::RichTextExtension {

class TandelleRichTextPreprocessor : public platform::ITextPreprocessor {
public:
    static constexpr std::string_view LinkPattern =
        "<a href\\s*=\\s*(.*?)\\s*>(.*?)(?=<a|</a|$)|<tdlink\\s*(=\\s*)?(.*?)\\s*>(.*?)(?=<tdlink|</tdlink|$)";
    static constexpr std::string_view PreFix = "tdlink_";

    std::string PreprocessText(const std::string& text) override;

    // "" for an empty id; none for an id the last text did not produce.
    std::optional<std::string> GetLinkInfoByLinkId(std::string_view linkId) const;

    // One leading and one trailing quotation mark (straight or typographic) removed.
    static std::string RemoveQuotes(std::string_view text);

private:
    std::map<std::string, std::string, std::less<>> linkDict;
    int count = 0;
};

}  // namespace Tandelle::Utils::RichTextExtension
