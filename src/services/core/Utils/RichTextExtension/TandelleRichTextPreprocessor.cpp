#include "services/core/Utils/RichTextExtension/TandelleRichTextPreprocessor.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

#include "engine/Debug.h"
#include "text/Regex.h"

namespace Tandelle::Utils::RichTextExtension {
namespace {

const platform::Regex& LinkRegex() {
    static const platform::Regex regex(TandelleRichTextPreprocessor::LinkPattern, platform::Regex::Multiline);
    return regex;
}

const platform::Regex& HandWrittenLinkRegex() {
    static const platform::Regex regex("<link\\s*=\\s*(.*?)\\s*>(.*?)(?=<link|</link|$)", platform::Regex::Multiline);
    return regex;
}

const platform::Regex& ClosingTagRegex() {
    static const platform::Regex regex("</a[^>]*>|</tdlink[^>]*>", platform::Regex::Multiline);
    return regex;
}

std::string_view Group(std::string_view text, const platform::Regex::Match& m, std::size_t i) {
    if (i >= m.groups.size() || !m.groups[i].matched) return {};
    return text.substr(m.groups[i].index, m.groups[i].length);
}

struct Rewrite {
    std::size_t at = 0;      // the match in the source text
    std::size_t length = 0;
    std::string tag;
};

void ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
    if (what.empty()) return;
    std::string out;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(what, from)) != std::string::npos; from = at + what.size()) {
        out.append(text, from, at - from);
        out.append(with);
    }
    if (from == 0) return;
    out.append(text, from);
    text = std::move(out);
}

// Whether the matches cannot meet while they are replaced one after another: no link starts
// inside a match, and no match's text is a prefix of another's. Then the places of a match's
// text are exactly the matches with that text.
bool Independent(std::string_view text, const std::vector<Rewrite>& rewrites) {
    std::vector<std::string_view> texts;
    texts.reserve(rewrites.size());
    for (const Rewrite& r : rewrites) {
        const std::string_view inner = text.substr(r.at + 1, r.length - 1);
        if (inner.find("<a href") != std::string_view::npos || inner.find("<tdlink") != std::string_view::npos) return false;
        texts.push_back(text.substr(r.at, r.length));
    }
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    // In sorted order a text that is a prefix of another one is a prefix of its successor.
    for (std::size_t i = 1; i < texts.size(); ++i)
        if (texts[i].starts_with(texts[i - 1])) return false;
    return true;
}

// Every occurrence of each match's text becomes that match's tag, match by match, as if each
// replacement ran over the whole text; one pass where the matches cannot meet.
std::string ReplaceMatches(const std::string& text, const std::vector<Rewrite>& rewrites) {
    if (!Independent(text, rewrites)) {
        std::string built = text;
        for (const Rewrite& r : rewrites) ReplaceAll(built, std::string_view(text).substr(r.at, r.length), r.tag);
        return built;
    }
    // A text seen again was already replaced, with the tag of its first match.
    std::unordered_map<std::string_view, const std::string*> first;
    std::string built;
    built.reserve(text.size());
    std::size_t from = 0;
    for (const Rewrite& r : rewrites) {
        const auto it = first.try_emplace(std::string_view(text).substr(r.at, r.length), &r.tag).first;
        built.append(text, from, r.at - from);
        built.append(*it->second);
        from = r.at + r.length;
    }
    built.append(text, from);
    return built;
}

std::string RemoveMatches(std::string_view text, const platform::Regex& regex) {
    std::string out;
    std::size_t from = 0;
    for (const auto& m : regex.FindAll(text)) {
        out.append(text.substr(from, m.groups[0].index - from));
        from = m.groups[0].index + m.groups[0].length;
    }
    out.append(text.substr(from));
    return out;
}

}  // namespace

std::string TandelleRichTextPreprocessor::RemoveQuotes(std::string_view text) {
    static constexpr std::array<std::string_view, 4> leading = {"\"", "'", "\u201C", "\u2018"};
    static constexpr std::array<std::string_view, 4> trailing = {"\"", "'", "\u201D", "\u2019"};
    for (std::string_view q : leading)
        if (text.starts_with(q)) {
            text.remove_prefix(q.size());
            break;
        }
    for (std::string_view q : trailing)
        if (text.ends_with(q)) {
            text.remove_suffix(q.size());
            break;
        }
    return std::string(text);
}

std::string TandelleRichTextPreprocessor::PreprocessText(const std::string& text) {
    if (text.empty()) {
        linkDict.clear();
        return text;
    }
    for (const auto& m : HandWrittenLinkRegex().FindAll(text)) {
        if (RemoveQuotes(Group(text, m, 1)).starts_with(PreFix)) {
            engine::Debug::LogError(
                "[中台]link标签的id不能以tdlink_开头(例如<link=\"tdlink_xx\">)，否则超链接可能出现异常");
        }
    }

    linkDict.clear();
    count = 0;
    std::vector<Rewrite> rewrites;
    for (const auto& m : LinkRegex().FindAll(text)) {
        std::string_view url = Group(text, m, 1);
        if (url.empty()) url = Group(text, m, 4);
        std::string_view linkText = Group(text, m, 2);
        if (linkText.empty()) linkText = Group(text, m, 5);
        std::string cleanUrl(url);
        if (!url.empty()) {
            cleanUrl = RemoveQuotes(url);
            engine::Debug::Log("移除双引号的:" + cleanUrl);
        }
        const std::string id = std::string(PreFix) + std::to_string(count);
        linkDict[id] = cleanUrl;
        rewrites.push_back({m.groups[0].index, m.groups[0].length, "<link=\"" + id + "\">" + std::string(linkText) + "</link>"});
        ++count;
    }
    return RemoveMatches(ReplaceMatches(text, rewrites), ClosingTagRegex());
}

std::optional<std::string> TandelleRichTextPreprocessor::GetLinkInfoByLinkId(std::string_view linkId) const {
    if (linkId.empty()) return std::string();
    const auto it = linkDict.find(linkId);
    if (it == linkDict.end()) return std::nullopt;
    return it->second;
}

}  // namespace Tandelle::Utils::RichTextExtension
