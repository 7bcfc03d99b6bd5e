/*
 * Shows anchors as coloured text and finds which link a click falls on. SetVerticesDirty runs
 * GetDealedText, which returns the coloured string and records each link's vertex range in
 * hrefInfos; OnPopulateMesh builds the mesh from that string and turns the ranges into glyph
 * boxes; OnPointerClick tests the boxes and invokes the event. The ranges are computed, not
 * measured: they rest on tags and the blanks ahead of a link making no vertices and each counted
 * UTF-16 unit making four.
 */
#include "services/core/Utils/RichTextExtension/TandelleHyperlinkText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "engine/RectTransform.h"
#include "text/Utf16.h"
#include "ui/RectTransformUtility.h"

namespace {

const platform::Regex& s_HrefRegex() {
    static const platform::Regex regex(TandelleHyperlinkText::pattern, platform::Regex::Singleline);
    return regex;
}

const platform::Regex& otherRegex() {
    static const platform::Regex regex(TandelleHyperlinkText::otherPattern, platform::Regex::Singleline);
    return regex;
}

const platform::Regex& whitespaceRegex() {
    static const platform::Regex regex("\\s");
    return regex;
}

// Scratch buffer of GetDealedText; one per thread so two texts never share it mid-rewrite.
thread_local std::string textRebuild;

// Lengths are UTF-16 units, not bytes: a Chinese character of three UTF-8 bytes counts 1, most
// emoji count 2. Signed, because the callers negate and subtract them.
std::int64_t Units(std::string_view text) { return static_cast<std::int64_t>(platform::Utf16Length(text)); }

// Every match of the two patterns ends with `last`: cutting the text after its last occurrence
// changes no match, and spares a lazy scan to the end from every tag left open (quadratic).
std::string_view UpToLast(std::string_view text, std::string_view last) {
    const auto at = text.rfind(last);
    return at == std::string_view::npos ? std::string_view{} : text.substr(0, at + last.size());
}

std::int64_t MatchedUnits(const platform::Regex& regex, std::string_view text) {
    std::int64_t sum = 0;
    for (const auto& m : regex.FindAll(text)) sum += Units(text.substr(m.groups[0].index, m.groups[0].length));
    return sum;
}

std::string_view Group(std::string_view text, const platform::Regex::Group& g) {
    return g.matched ? text.substr(g.index, g.length) : std::string_view{};
}

// Vertex indices of absurdly long texts saturate instead of overflowing.
int ToIndex(std::int64_t glyphs) {
    const std::int64_t v = glyphs * TandelleHyperlinkText::perCharVerCount;
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int Channel(float c) {
    if (std::isnan(c)) c = 0;  // a NaN channel would make an undefined conversion
    // The clamp keeps the result within 0 to 255, which SetHyperLinkColorHtml needs for two hex
    // digits per channel; 0.5 gives 127.5, rounded to 128, hex 80.
    return static_cast<int>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

TandelleHyperlinkText::TandelleHyperlinkText() : onHrefClickCB(std::make_shared<HrefClickEvent>()) {}

TandelleHyperlinkText::TandelleHyperlinkText(const TandelleHyperlinkText& other)
    : Cloneable(other),
      platform::IPointerClickHandler(),
      colorStartStr(other.colorStartStr),
      colorAddedStr(other.colorAddedStr),
      hrefInfos(other.hrefInfos),
      onHrefClickCB(std::make_shared<HrefClickEvent>()) {}

// A null event is replaced by an empty one, so onHrefClick() can dereference the pointer without a
// check.
void TandelleHyperlinkText::SetOnHrefClick(std::shared_ptr<HrefClickEvent> event) {
    onHrefClickCB = event ? std::move(event) : std::make_shared<HrefClickEvent>();
}

void TandelleHyperlinkText::SetHyperLinkColorHtml(engine::Color color) {
    char hex[7];
    std::snprintf(hex, sizeof hex, "%02X%02X%02X", Channel(color.r), Channel(color.g), Channel(color.b));
    colorStartStr = std::string("<color=#") + hex + ">";
}

// Uses two measures: start is a byte offset into source, while sum counts the glyphs expected so
// far. Take "Hi you ", a link "go", " or " and a link "up": the first part compacts from 7 units
// to 5, so "go" spans vertices 20 to 28 (end excluded) and sum becomes 7; " or " adds 2, so "up"
// spans 36 to 44.
std::string TandelleHyperlinkText::GetDealedText(std::string_view source) {
    textRebuild.clear();
    hrefInfos.clear();
    std::size_t start = 0;
    std::int64_t sum = 0;
    for (const auto& m : s_HrefRegex().FindAll(UpToLast(source, "</a>"))) {
        const auto& whole = m.groups[0];
        const std::string_view before = source.substr(start, whole.index - start);
        const std::int64_t compact = Units(before) - MatchedUnits(whitespaceRegex(), before);
        const std::string_view url = Group(source, m.groups[1]);
        const std::string_view linkText = Group(source, m.groups[2]);
        const std::int64_t linkUnits = Units(linkText);

        textRebuild.append(before);
        textRebuild.append(colorStartStr);
        // Tags count as negative units because they draw nothing: "go" inside a pair of bold tags
        // has 9 units, 7 of them tags, so b is -7 and the link covers 2 glyphs.
        const std::int64_t a = -MatchedUnits(otherRegex(), UpToLast(before, ">"));
        const std::int64_t b = -MatchedUnits(otherRegex(), UpToLast(linkText, ">"));
        const std::int64_t n = compact + a + sum;

        HyperlinkInfo info;
        info.startIndex = ToIndex(n);
        info.endIndex = ToIndex(n + b + linkUnits);
        info.linkUrl = std::string(url);
        info.linkText = std::string(linkText);
        hrefInfos.push_back(std::move(info));

        textRebuild.append(linkText);
        textRebuild.append(colorEndStr);
        start = whole.index + whole.length;
        sum += a + b + compact + linkUnits;
    }
    textRebuild.append(source.substr(start));
    return textRebuild;
}

void TandelleHyperlinkText::SetVerticesDirty() {
    Text::SetVerticesDirty();
    // Rewritten from text(), which still holds the anchors; colorAddedStr has lost them and could
    // not yield the links again.
    colorAddedStr = GetDealedText(text());
}

void TandelleHyperlinkText::OnPopulateMesh(platform::VertexHelper& vh) {
    PopulateText(vh, colorAddedStr);
    const int count = vh.currentVertCount();
    for (HyperlinkInfo& info : hrefInfos) {
        info.clickAreas.clear();
        info.linefeedIndexList.clear();
        // A negative start comes from tags with blanks ahead of the link; it has no glyphs to box.
        if (info.startIndex < 0 || info.startIndex >= count) continue;
        info.linefeedIndexList.push_back(info.startIndex);
        ClickAreas box;
        // The mesh can hold fewer vertices than the range predicts; a glyph cut off before its
        // fourth vertex gets no box.
        const int end = std::min(info.endIndex, count);
        int corner = 0;
        for (int i = info.startIndex; i < end; ++i) {
            platform::UIVertex v;
            vh.PopulateUIVertex(v, i);
            // Corners 0 and 2 lie opposite each other and fix the box; corner 3 stores it and
            // restarts the count. Vertices 20 to 27 thus give two boxes.
            if (corner == 0) {
                box.xMin = v.position.x;
                box.yMax = v.position.y;
            } else if (corner == 2) {
                box.xMax = v.position.x;
                box.yMin = v.position.y;
            } else if (corner == 3) {
                info.clickAreas.push_back(box);
                corner = -1;
            }
            ++corner;
        }
    }
}

void TandelleHyperlinkText::OnPointerClick(platform::PointerEventData& eventData) {
    engine::Vector2 local{0, 0};
    if (engine::RectTransform* rt = rectTransform())
        if (auto p = platform::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, eventData.position,
                                                                                         eventData.pressEventCamera.get()))
            local = *p;
    // Snapshot: a listener may change the text, which rebuilds hrefInfos.
    const std::vector<HyperlinkInfo> infos = hrefInfos;
    // Held by its own pointer, since a listener may call SetOnHrefClick and release the event
    // while it is running.
    const std::shared_ptr<HrefClickEvent> event = onHrefClickCB;
    for (const HyperlinkInfo& info : infos) {
        // A link reports at most once per click, however many of its boxes contain the point; a
        // point exactly on an edge is outside.
        const bool hit = std::any_of(info.clickAreas.begin(), info.clickAreas.end(), [&](const ClickAreas& a) {
            return a.xMin < local.x && local.x < a.xMax && a.yMin < local.y && local.y < a.yMax;
        });
        if (hit) event->Invoke(info);
    }
}
