#pragma once

// The deterministic text layout behind Text and RichText (no fonts): every UTF-16 unit is one
// character of fixed advance fontSize, every line is fontSize * lineSpacing high, and a glyph's box
// is fontSize square. Spaces, tabs and line breaks take their place but make no quad; every other
// character makes one quad of four vertices: top-left, top-right, bottom-right, bottom-left.
//
// With rich text on, the tags b, i, size, material and color (#RGB, #RRGGBB, #RRGGBBAA or a colour
// name) are read and make no characters; color tints the characters it wraps. With link tags on,
// <link=id>...</link> marks links (quotes around the id are dropped). Any other "<...>" is text.
//
// Lines break at explicit line breaks and, when wrapping, before a word that would cross the
// width (a word longer than a line breaks between characters). Truncating drops the lines that do
// not fit the height. Lines are placed by the alignment inside the rectangle of `extents` around
// `pivot`. A visible-character limit stops making quads after that many characters (tags aside).

#include <string>
#include <string_view>
#include <vector>

#include "engine/Color.h"
#include "engine/Rect.h"
#include "engine/Vector.h"
#include "ui/TextAnchor.h"
#include "ui/VertexHelper.h"

namespace platform {

enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

struct TextGenerationSettings {
    int fontSize = 14;
    float lineSpacing = 1;
    TextAnchor textAnchor = TextAnchor::UpperLeft;
    bool richText = true;
    bool linkTags = false;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    engine::Vector2 generationExtents;
    engine::Vector2 pivot{0.5f, 0.5f};
    engine::Color color = engine::Color::white();
    // Multiplies every vertex colour (the graphic's overlay colour).
    engine::Color tint = engine::Color::white();
    // Negative: no limit.
    int maxVisibleCharacters = -1;
};

struct TextCharacter {
    char16_t unit = 0;
    int line = -1;          // -1 when truncated away
    engine::Rect box;       // in the rectangle's local space
    int quad = -1;          // index of its quad in the vertex list / 4, or -1
    int link = -1;          // index into links(), or -1
};

struct TextLink {
    std::string id;
    std::string text;       // the visible text inside the link
    int firstCharacter = 0;
    int characterCount = 0;
};

class TextGenerator {
public:
    void Populate(std::string_view text, const TextGenerationSettings& settings);

    const std::vector<UIVertex>& verts() const { return verts_; }
    const std::vector<TextCharacter>& characters() const { return chars_; }
    const std::vector<TextLink>& links() const { return links_; }
    // Lines laid out (after truncation).
    int lineCount() const { return lineCount_; }
    // The text without the tags that were read.
    std::u16string visibleText() const;

    // Widest line without wrapping, times the advance.
    static float GetPreferredWidth(std::string_view text, const TextGenerationSettings& settings);
    // Every line (wrapped at the extents' width when wrapping), untruncated.
    static float GetPreferredHeight(std::string_view text, const TextGenerationSettings& settings);

private:
    std::vector<UIVertex> verts_;
    std::vector<TextCharacter> chars_;
    std::vector<TextLink> links_;
    int lineCount_ = 0;
};

}  // namespace platform
