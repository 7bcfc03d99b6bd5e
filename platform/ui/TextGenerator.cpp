/*
 * Turns marked-up text into positioned quads in three passes. Parse strips the tags it reads and
 * yields units with their final colour and link; BreakLines groups unit indices into lines;
 * Populate places those lines in the rectangle and emits vertices. The preferred-size functions
 * share the first two passes, so measuring and drawing break lines by the same rules. Units,
 * characters and link ranges all use one index space, the text after tag removal.
 */
#include "ui/TextGenerator.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "text/Utf16.h"

namespace platform {

using engine::Color;

namespace {

struct Unit {
    char16_t c;
    Color color;
    int link;
};

struct Parsed {
    std::vector<Unit> units;
    std::vector<TextLink> links;
};

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == 0x3000 || c == 0xA0; }

std::string Lower(std::u16string_view s) { return AsciiToLower(FromUtf16(s)); }

std::string Unquote(std::string v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) return v.substr(1, v.size() - 2);
    return v;
}

// Takes lower-case digits only; ParseColor lowers its input first.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<Color> ParseColor(std::string v) {
    v = AsciiToLower(Unquote(v));
    static const std::pair<const char*, Color> named[] = {
        {"white", Color::white()}, {"black", Color::black()}, {"red", Color::red()}, {"green", {0, 0.5f, 0, 1}},
        {"blue", Color::blue()}, {"yellow", {1, 1, 0, 1}}, {"cyan", {0, 1, 1, 1}}, {"magenta", {1, 0, 1, 1}},
        {"grey", Color::gray()}, {"gray", Color::gray()}, {"orange", {1, 0.647f, 0, 1}}, {"clear", Color::clear()}};
    for (const auto& [name, color] : named)
        if (v == name) return color;
    if (v.empty() || v[0] != '#') return std::nullopt;
    std::string hex = v.substr(1);
    // Short forms double each digit: #f80 becomes ff8800, giving 1, 136/255 (about 0.533) and 0.
    if (hex.size() == 3 || hex.size() == 4) {
        std::string full;
        for (char c : hex) full += std::string(2, c);
        hex = full;
    }
    if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
    // Alpha stays 1 when only six digits are given.
    float channels[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        channels[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return Color(channels[0], channels[1], channels[2], channels[3]);
}

// A tag that is not read falls through to the plain-character path, so its '<' becomes a unit and
// scanning resumes right after it.
Parsed Parse(std::u16string_view text, const TextGenerationSettings& s) {
    Parsed out;
    // The bottom entry is the base colour and is never popped, so colors.back() is valid even
    // after a stray closing tag.
    std::vector<Color> colors{s.color};
    int openLink = -1;
    std::u16string linkText;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'<' && s.richText) {
            const std::size_t close = text.find(u'>', i + 1);
            if (close != std::u16string_view::npos) {
                const std::u16string_view tag = text.substr(i + 1, close - i - 1);
                const std::string lower = Lower(tag);
                const std::size_t eq = lower.find('=');
                const std::string name = lower.substr(0, eq);
                // The value is cut from the original tag, not the lowered copy, so link ids keep
                // their case.
                const std::string value = eq == std::string::npos ? std::string() : FromUtf16(tag.substr(eq + 1));
                bool read = false;
                if (name == "b" || name == "/b" || name == "i" || name == "/i" || name == "/size" || name == "/material") {
                    read = eq == std::string::npos;
                } else if ((name == "size" || name == "material") && eq != std::string::npos) {
                    read = true;
                } else if (name == "color" && eq != std::string::npos) {
                    if (auto color = ParseColor(value)) {
                        colors.push_back(*color);
                        read = true;
                    }
                } else if (name == "/color" && eq == std::string::npos) {
                    if (colors.size() > 1) colors.pop_back();
                    read = true;
                } else if (s.linkTags && name == "link") {
                    // Links do not nest: opening one while another is open ends the earlier one
                    // and stores its text.
                    if (openLink >= 0) out.links[static_cast<std::size_t>(openLink)].text = FromUtf16(linkText);
                    out.links.push_back({Unquote(value), {}, static_cast<int>(out.units.size()), 0});
                    openLink = static_cast<int>(out.links.size()) - 1;
                    linkText.clear();
                    read = true;
                } else if (s.linkTags && name == "/link" && eq == std::string::npos) {
                    if (openLink >= 0) out.links[static_cast<std::size_t>(openLink)].text = FromUtf16(linkText);
                    openLink = -1;
                    read = true;
                }
                if (read) {
                    i = close;
                    continue;
                }
            }
        }
        // Dropping carriage returns makes a CR LF pair count as one line break.
        if (c == u'\r') continue;
        const Color tinted = colors.back() * s.tint;
        out.units.push_back({c, tinted, openLink});
        if (openLink >= 0) {
            out.links[static_cast<std::size_t>(openLink)].characterCount++;
            linkText += c;
        }
    }
    // A link that is still open at the end of the text runs to the last unit.
    if (openLink >= 0) out.links[static_cast<std::size_t>(openLink)].text = FromUtf16(linkText);
    return out;
}

// Indices of units per line; line breaks belong to no line.
std::vector<std::vector<int>> BreakLines(const std::vector<Unit>& units, const TextGenerationSettings& s, bool wrap) {
    // Starting with one line means "a\n" gives two lines, the second empty; empty text is reset to
    // no lines at the end.
    std::vector<std::vector<int>> lines(1);
    const float advance = static_cast<float>(std::max(s.fontSize, 1));
    int perLine = 0;
    if (wrap) {
        // The small slack keeps a width that is an exact multiple of the advance from losing a
        // character to float rounding. Width 100 at size 14 gives 7.14, so 7 per line. The cap
        // comes before the cast because converting an out-of-range float to int is undefined.
        const float fit = std::floor(s.generationExtents.x / advance + 1e-3f);
        perLine = std::max(1, fit > 1e6f ? 1000000 : static_cast<int>(fit));
    }
    for (int i = 0; i < static_cast<int>(units.size()); ++i) {
        const char16_t c = units[static_cast<std::size_t>(i)].c;
        if (c == u'\n') {
            lines.emplace_back();
            continue;
        }
        auto& line = lines.back();
        // Spaces are added even to a full line, so they hang past the width instead of starting
        // the next line.
        if (!wrap || static_cast<int>(line.size()) < perLine || IsSpace(c)) {
            line.push_back(i);
            continue;
        }
        // Move the word being cut to a new line; the space before it stays behind.
        auto space = std::find_if(line.rbegin(), line.rend(), [&](int k) { return IsSpace(units[static_cast<std::size_t>(k)].c); });
        std::vector<int> next;
        if (space != line.rend()) {
            // base() points just after the space. With 5 per line, "ab cde" is full at "ab cd"
            // when e arrives: "ab " stays and "cd" moves down to be joined by e. Without a space
            // nothing moves and the unit alone starts the new line.
            const auto cut = space.base();
            next.assign(cut, line.end());
            line.erase(cut, line.end());
        }
        next.push_back(i);
        lines.push_back(std::move(next));
    }
    if (units.empty()) lines.clear();
    return lines;
}

// A zero width counts as no wrapping; otherwise the minimum of one unit per line would stack the
// text in a column.
bool Wraps(const TextGenerationSettings& s) {
    return s.horizontalOverflow == HorizontalWrapMode::Wrap && s.generationExtents.x > 0;
}

}  // namespace

void TextGenerator::Populate(std::string_view text, const TextGenerationSettings& s) {
    verts_.clear();
    chars_.clear();
    const std::u16string u16 = ToUtf16(text);
    Parsed parsed = Parse(u16, s);
    links_ = std::move(parsed.links);
    const auto lines = BreakLines(parsed.units, s, Wraps(s));
    const float advance = static_cast<float>(std::max(s.fontSize, 1));
    const float glyph = static_cast<float>(std::max(s.fontSize, 0));
    const float lineHeight = glyph * s.lineSpacing;
    int shown = static_cast<int>(lines.size());
    if (s.verticalOverflow == VerticalWrapMode::Truncate) {
        // Only whole lines count: height 40 with 14-high lines gives 2.86, so 2 are shown. A line
        // height of zero or less shows none.
        const float fit = lineHeight > 0 ? std::floor(s.generationExtents.y / lineHeight + 1e-3f) : 0.0f;
        shown = std::min(shown, fit <= 0 ? 0 : (fit > 1e6f ? 1000000 : static_cast<int>(fit)));
    }
    lineCount_ = shown;

    // The pivot is the local origin: pivot 0.5, 0.5 with extents 100 by 40 puts the corner at -50,
    // -20.
    const engine::Rect rect(-engine::Vector2::Scale(s.pivot, s.generationExtents), s.generationExtents);
    const float fx = AnchorFractionX(s.textAnchor), fy = AnchorFractionY(s.textAnchor);
    // y grows upwards. Two 14-high lines in height 40 leave 12 spare; middle alignment takes half,
    // so the first top is 20 - 6 = 14.
    const float top0 = rect.yMax() - (rect.height - lineHeight * static_cast<float>(shown)) * fy;

    // Every unit gets an entry, shown or not, so link ranges stay valid as indices. Line breaks
    // and truncated units keep line -1 and quad -1.
    chars_.resize(parsed.units.size());
    for (std::size_t i = 0; i < parsed.units.size(); ++i) {
        chars_[i].unit = parsed.units[i].c;
        chars_[i].link = parsed.units[i].link;
    }
    for (int l = 0; l < shown; ++l) {
        const auto& line = lines[static_cast<std::size_t>(l)];
        // Trailing spaces are left out of the aligned length, so a hanging space does not shift
        // centred or right-aligned text; leading spaces do count.
        int visibleLength = 0;
        for (int k = 0; k < static_cast<int>(line.size()); ++k)
            if (!IsSpace(parsed.units[static_cast<std::size_t>(line[static_cast<std::size_t>(k)])].c)) visibleLength = k + 1;
        const float x0 = rect.xMin() + (rect.width - advance * static_cast<float>(visibleLength)) * fx;
        const float top = top0 - lineHeight * static_cast<float>(l);
        for (int k = 0; k < static_cast<int>(line.size()); ++k) {
            const int index = line[static_cast<std::size_t>(k)];
            auto& ch = chars_[static_cast<std::size_t>(index)];
            const Unit& u = parsed.units[static_cast<std::size_t>(index)];
            const float x = x0 + advance * static_cast<float>(k);
            ch.line = l;
            ch.box = engine::Rect(x, top - glyph, advance, glyph);
            // The limit compares unit indices, so spaces and line breaks use it up too. Line and
            // box are already set, and a hidden character still has its place.
            if (IsSpace(u.c) || (s.maxVisibleCharacters >= 0 && index >= s.maxVisibleCharacters)) continue;
            // Taken before the four pushes, so the vertices of this quad start at quad * 4.
            ch.quad = static_cast<int>(verts_.size() / 4);
            verts_.push_back({{x, top, 0}, u.color, {0, 1}});
            verts_.push_back({{x + advance, top, 0}, u.color, {1, 1}});
            verts_.push_back({{x + advance, top - glyph, 0}, u.color, {1, 0}});
            verts_.push_back({{x, top - glyph, 0}, u.color, {0, 0}});
        }
    }
}

std::u16string TextGenerator::visibleText() const {
    std::u16string out;
    for (const auto& c : chars_) out += c.unit;
    return out;
}

float TextGenerator::GetPreferredWidth(std::string_view text, const TextGenerationSettings& s) {
    const Parsed parsed = Parse(ToUtf16(text), s);
    const auto lines = BreakLines(parsed.units, s, false);
    std::size_t widest = 0;
    // Trailing spaces count here, unlike in alignment: "ab " at size 14 measures 42.
    for (const auto& line : lines) widest = std::max(widest, line.size());
    return static_cast<float>(widest) * static_cast<float>(std::max(s.fontSize, 1));
}

float TextGenerator::GetPreferredHeight(std::string_view text, const TextGenerationSettings& s) {
    const Parsed parsed = Parse(ToUtf16(text), s);
    const auto lines = BreakLines(parsed.units, s, Wraps(s));
    // Empty text has no lines and so height 0.
    return static_cast<float>(lines.size()) * static_cast<float>(std::max(s.fontSize, 0)) * s.lineSpacing;
}

}  // namespace platform
