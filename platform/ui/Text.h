#pragma once

// A text graphic laid out by TextGenerator (see there for the glyph rules). Its preferred width is
// the widest line unwrapped, its preferred height the wrapped lines at its current width.

#include <string>
#include <string_view>

#include "ui/Graphic.h"
#include "ui/LayoutElement.h"
#include "ui/TextGenerator.h"

namespace platform {

class Text : public engine::Cloneable<Text, Graphic>, public ILayoutElement {
public:
    const std::string& text() const { return text_; }
    // Marks layout and vertices dirty when the text changes.
    void SetText(std::string text);

    int fontSize() const { return fontSize_; }
    void SetFontSize(int size);
    float lineSpacing() const { return lineSpacing_; }
    void SetLineSpacing(float spacing);
    TextAnchor alignment() const { return alignment_; }
    void SetAlignment(TextAnchor alignment);
    bool supportRichText() const { return richText_; }
    void SetSupportRichText(bool rich);
    HorizontalWrapMode horizontalOverflow() const { return horizontalOverflow_; }
    void SetHorizontalOverflow(HorizontalWrapMode mode);
    VerticalWrapMode verticalOverflow() const { return verticalOverflow_; }
    void SetVerticalOverflow(VerticalWrapMode mode);

    // Settings for laying out within `extents` (its rectangle's size for the mesh).
    TextGenerationSettings GetGenerationSettings(engine::Vector2 extents) const;
    // The layout of the last mesh build.
    const TextGenerator& cachedTextGenerator() const { return generator_; }

    float preferredWidth() const override;
    float preferredHeight() const override;

protected:
    void OnPopulateMesh(VertexHelper& vh) override { PopulateText(vh, text_); }
    // Lays out `text` (in place of the component's own) into `vh`.
    void PopulateText(VertexHelper& vh, std::string_view text);

private:

    std::string text_;
    int fontSize_ = 14;
    float lineSpacing_ = 1;
    TextAnchor alignment_ = TextAnchor::UpperLeft;
    bool richText_ = true;
    HorizontalWrapMode horizontalOverflow_ = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow_ = VerticalWrapMode::Truncate;
    TextGenerator generator_;
};

}  // namespace platform
