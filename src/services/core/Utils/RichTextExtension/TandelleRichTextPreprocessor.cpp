#include "services/core/Utils/RichTextExtension/TandelleRichTextPreprocessor.h"

#include <array>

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
    std::string built = text;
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
        const std::string tag = "<link=\"" + id + "\">" + std::string(linkText) + "</link>";
        ReplaceAll(built, Group(text, m, 0), tag);
        ++count;
    }
    return RemoveMatches(built, ClosingTagRegex());
}

std::optional<std::string> TandelleRichTextPreprocessor::GetLinkInfoByLinkId(std::string_view linkId) const {
    if (linkId.empty()) return std::string();
    const auto it = linkDict.find(linkId);
    if (it == linkDict.end()) return std::nullopt;
    return it->second;
}

}  // namespace Tandelle::Utils::RichTextExtension
