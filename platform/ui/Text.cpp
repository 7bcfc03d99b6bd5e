/*
 * Holds the text and style fields and hands them, packed as TextGenerationSettings, to
 * TextGenerator. Mesh building keeps its result in generator_, while the preferred sizes use the
 * generator's static functions and leave that cached layout alone.
 */
#include "ui/Text.h"

namespace platform {

void Text::SetText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    SetVerticesDirty();
    SetLayoutDirty();
}

void Text::SetFontSize(int size) { Set(fontSize_, size); }
void Text::SetLineSpacing(float spacing) { Set(lineSpacing_, spacing); }
void Text::SetAlignment(TextAnchor alignment) { Set(alignment_, alignment); }
void Text::SetSupportRichText(bool rich) { Set(richText_, rich); }
void Text::SetHorizontalOverflow(HorizontalWrapMode mode) { Set(horizontalOverflow_, mode); }
void Text::SetVerticalOverflow(VerticalWrapMode mode) { Set(verticalOverflow_, mode); }

TextGenerationSettings Text::GetGenerationSettings(engine::Vector2 extents) const {
    TextGenerationSettings s;
    s.fontSize = fontSize_;
    s.lineSpacing = lineSpacing_;
    s.textAnchor = alignment_;
    s.richText = richText_;
    s.horizontalOverflow = horizontalOverflow_;
    s.verticalOverflow = verticalOverflow_;
    s.generationExtents = extents;
    // Without a RectTransform the pivot stays at the settings' default of 0.5, 0.5.
    if (engine::RectTransform* rt = rectTransform()) s.pivot = rt->pivot();
    s.color = color();
    s.tint = overlayColor();
    return s;
}

void Text::PopulateText(VertexHelper& vh, std::string_view text) {
    vh.Clear();
    engine::RectTransform* rt = rectTransform();
    generator_.Populate(text, GetGenerationSettings(rt ? rt->rect().size() : engine::Vector2::zero()));
    vh.AddQuads(generator_.verts());
}

float Text::preferredWidth() const {
    // Zero extents do no harm: the width is measured unwrapped and never reads them.
    return TextGenerator::GetPreferredWidth(text_, GetGenerationSettings(engine::Vector2::zero()));
}

float Text::preferredHeight() const {
    engine::RectTransform* rt = rectTransform();
    // Height 0 truncates nothing, as the measurement ignores vertical overflow; width 0 turns
    // wrapping off.
    return TextGenerator::GetPreferredHeight(text_, GetGenerationSettings({rt ? rt->rect().width : 0, 0}));
}

}  // namespace platform
