/*
 * Turns source text into processed text, and that into quads, links and hit tests. No layout is
 * kept: each query lays the processed text out again with the current settings, so callers should
 * hold on to a result rather than ask repeatedly. Whatever changes the text or the preprocessor
 * must call Reprocess before marking the graphic dirty.
 */
#include "ui/RichText.h"

#include "ui/RectTransformUtility.h"

namespace platform {

void RichText::Reprocess() { processed_ = preprocessor_ ? preprocessor_->PreprocessText(text_) : text_; }

void RichText::SetText(std::string text) {
    // Compares the source text, not the processed text, so setting the same string does not run
    // the preprocessor again.
    if (text == text_) return;
    text_ = std::move(text);
    Reprocess();
    SetVerticesDirty();
    SetLayoutDirty();
}

void RichText::SetTextPreprocessor(std::shared_ptr<ITextPreprocessor> preprocessor) {
    // There is no equality check here, so passing the current preprocessor again refreshes its
    // output. Null restores the plain text.
    preprocessor_ = std::move(preprocessor);
    Reprocess();
    SetVerticesDirty();
    SetLayoutDirty();
}

void RichText::SetFontSize(int size) { Set(fontSize_, size); }
void RichText::SetAlignment(TextAnchor alignment) { Set(alignment_, alignment); }
void RichText::SetEnableWordWrapping(bool wrap) { Set(wrap_, wrap); }
void RichText::SetMaxVisibleCharacters(int count) {
    if (count == maxVisible_) return;
    maxVisible_ = count;
    // Only the vertices are marked, so revealing text step by step asks for no layout rebuild.
    SetVerticesDirty();
}

TextGenerationSettings RichText::Settings(engine::Vector2 extents) const {
    TextGenerationSettings s;
    s.fontSize = fontSize_;
    s.textAnchor = alignment_;
    s.linkTags = true;
    s.horizontalOverflow = wrap_ ? HorizontalWrapMode::Wrap : HorizontalWrapMode::Overflow;
    s.verticalOverflow = VerticalWrapMode::Overflow;
    s.generationExtents = extents;
    if (engine::RectTransform* rt = rectTransform()) s.pivot = rt->pivot();
    s.color = color();
    s.tint = overlayColor();
    // A negative limit is laid out as 0, though the getter still returns the number that was set.
    s.maxVisibleCharacters = maxVisible_ < 0 ? 0 : maxVisible_;
    return s;
}

TextGenerator RichText::Layout() const {
    TextGenerator g;
    engine::RectTransform* rt = rectTransform();
    g.Populate(processed_, Settings(rt ? rt->rect().size() : engine::Vector2::zero()));
    return g;
}

void RichText::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    vh.AddQuads(Layout().verts());
}

std::vector<TextLink> RichText::linkInfo() const { return Layout().links(); }
int RichText::characterCount() const { return static_cast<int>(Layout().characters().size()); }

int RichText::FindIntersectingLink(engine::Vector2 screenPoint, const engine::Camera* camera) const {
    engine::RectTransform* rt = rectTransform();
    if (!rt) return -1;
    const auto local = RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, screenPoint, camera);
    if (!local) return -1;
    const TextGenerator g = Layout();
    for (const auto& c : g.characters()) {
        // Characters outside a link, or without a quad, cannot be hit.
        if (c.link < 0 || c.quad < 0) continue;
        const engine::Rect& b = c.box;
        // All four edges count as inside. On an edge shared by two boxes, the earlier character
        // wins.
        if (local->x >= b.xMin() && local->x <= b.xMax() && local->y >= b.yMin() && local->y <= b.yMax()) return c.link;
    }
    return -1;
}

float RichText::preferredWidth() const { return TextGenerator::GetPreferredWidth(processed_, Settings({})); }

float RichText::preferredHeight() const {
    engine::RectTransform* rt = rectTransform();
    // Height depends on the current width through wrapping, so the width must be settled first;
    // the rebuild's horizontal passes come before the vertical ones.
    return TextGenerator::GetPreferredHeight(processed_, Settings({rt ? rt->rect().width : 0, 0}));
}

}  // namespace platform
