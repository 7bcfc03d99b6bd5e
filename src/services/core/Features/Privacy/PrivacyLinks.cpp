/*
 * Builds the link markup of the privacy texts and checks addresses, working on plain strings.
 * MakeAgreementLinks scans the source once and writes an anchor wherever an agreement name starts;
 * MakeBookTitleLinks first picks the agreements whose titles occur in the text and hands that
 * shorter list to the same scan. Anchor cleans the address and the name differently, because each
 * stands in a different place of the markup. ProcessLink and IsOpenableLink serve the other end,
 * an address about to be opened.
 */
#include "services/core/Features/Privacy/PrivacyLinks.h"

#include <algorithm>
#include <unordered_set>

#include "engine/Debug.h"
#include "text/Ascii.h"
#include "text/Regex.h"
#include "text/Utf16.h"

namespace Tandelle::Privacy {
namespace {

// Quotes go (a clicked address loses them anyway); reserved URL characters and escapes already
// made stay as they are.
std::string MarkupSafeUrl(std::string_view url) {
    // A quote left in would end the href attribute that Anchor opens.
    std::string unquoted;
    for (char c : url)
        if (c != '"') unquoted += c;
    return platform::PercentEncode(unquoted, ":/?#[]@!$&'()*+,;=", true);
}

// A zero-width space after '<' keeps a name from opening or closing a tag of the markup.
std::string MarkupSafeName(std::string_view name) {
    std::string out;
    for (char c : name) {
        out += c;
        if (c == '<') out += "\u200B";
    }
    return out;
}

std::string Anchor(const AgreementLink& a) {
    return "<a href=\"" + MarkupSafeUrl(a.url) + "\">" + MarkupSafeName(a.name) + "</a>";
}

}  // namespace

std::string MakeAgreementLinks(std::string_view src, const std::vector<AgreementLink>& agreements) {
    std::string out;
    std::size_t i = 0;
    while (i < src.size()) {
        const AgreementLink* hit = nullptr;
        // List order decides between overlapping names: with "A" before "AB", the text "AB"
        // becomes a link for A followed by a plain B.
        for (const auto& a : agreements)
            if (!a.name.empty() && src.substr(i).starts_with(a.name)) {
                hit = &a;
                break;
            }
        if (hit) {
            out += Anchor(*hit);
            // Moves past the whole name; an empty one, which the test above excludes, would leave
            // i in place and never end the loop.
            i += hit->name.size();
        } else {
            out += src[i++];
        }
    }
    return out;
}

std::string MakeBookTitleLinks(std::string_view src, const std::vector<AgreementLink>& agreements,
                               std::string_view agreementsJson) {
    static const platform::Regex bookTitle("《[^》]+》");
    std::vector<AgreementLink> linked;
    // The views point into src, which outlives the set.
    std::unordered_set<std::string_view> seen;
    std::string quotedJson;  // made once: every unknown title quotes the same document
    for (const auto& m : bookTitle.FindAll(src)) {
        const std::string_view run = src.substr(m.groups[0].index, m.groups[0].length);
        // A run that occurs twice is handled once: its first handling covers every occurrence.
        if (!seen.insert(run).second) continue;
        const auto it = std::find_if(agreements.begin(), agreements.end(), [&](const AgreementLink& a) { return a.name == run; });
        if (it == agreements.end()) {
            if (quotedJson.empty()) quotedJson = platform::QuotedInput(agreementsJson);
            engine::Debug::LogWarning("在jsonAsset中，未找到" + std::string(run) + "的相关配置，jsonAsset为" + quotedJson);
        } else if (it->isAuthorized) {
            // Only these agreements reach the final scan, so a title that is unknown or not
            // authorised gets no link of its own.
            linked.push_back(*it);
        } else {
            engine::Debug::Log("出现在授权展示弹窗中的" + std::string(run) + "的isAuthorized属性被设置为了false,请检查");
        }
    }
    return MakeAgreementLinks(src, linked);
}

std::string ProcessLink(std::string_view linkStr) {
    if (linkStr.empty()) {
        engine::Debug::LogError("错误，链接为空");
        return std::string(linkStr);
    }
    std::string out;
    for (char c : linkStr)
        if (c != '"') out += c;
    return out;
}

bool IsOpenableLink(std::string_view url) {
    const auto colon = url.find(':');
    // Without a colon the scheme is empty and the address is refused; "HTTPS" passes because it is
    // lowered first.
    const std::string scheme = colon == std::string_view::npos ? std::string() : platform::AsciiToLower(url.substr(0, colon));
    if (scheme == "http" || scheme == "https") return true;
    engine::Debug::LogError("隐私 拒绝打开非http(s)链接, scheme:" + platform::QuotedInput(scheme, 16));
    return false;
}

std::string JoinAuthorisedNames(const std::vector<std::string>& names) {
    std::string line;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i + 1 == names.size() && names.size() == 2) line += "和";
        else if (i + 1 == names.size() && names.size() > 2) line += "以及";
        line += names[i];
    }
    return line;
}

}  // namespace Tandelle::Privacy
