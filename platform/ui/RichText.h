#pragma once

// The rich-text graphic: link tags (<link=id>...</link>), a visible-character limit, a text
// preprocessor run over every new text before layout, and a "which link is under this screen
// point" query. Layout as Text (TextGenerator), with word wrapping on or off.

#include <memory>
#include <string>
#include <vector>

#include "ui/Graphic.h"
#include "ui/LayoutElement.h"
#include "ui/TextGenerator.h"

namespace platform {

class ITextPreprocessor {
public:
    virtual ~ITextPreprocessor() = default;
    virtual std::string PreprocessText(const std::string& text) = 0;
};

class RichText : public engine::Cloneable<RichText, Graphic>, public ILayoutElement {
public:
    const std::string& text() const { return text_; }
    void SetText(std::string text);
    // The text as laid out: the preprocessor's output (the text itself without one).
    const std::string& processedText() const { return processed_; }
    const std::shared_ptr<ITextPreprocessor>& textPreprocessor() const { return preprocessor_; }
    // Runs the new preprocessor over the current text.
    void SetTextPreprocessor(std::shared_ptr<ITextPreprocessor> preprocessor);

    int fontSize() const { return fontSize_; }
    void SetFontSize(int size);
    TextAnchor alignment() const { return alignment_; }
    void SetAlignment(TextAnchor alignment);
    bool enableWordWrapping() const { return wrap_; }
    void SetEnableWordWrapping(bool wrap);
    // Characters past this many (tags aside) are not drawn. Large by default.
    int maxVisibleCharacters() const { return maxVisible_; }
    void SetMaxVisibleCharacters(int count);

    // Links of the processed text, in order, and the characters (tags aside).
    std::vector<TextLink> linkInfo() const;
    int characterCount() const;
    // Index into linkInfo() of the link with a drawn character under the point, or -1.
    int FindIntersectingLink(engine::Vector2 screenPoint, const engine::Camera* camera) const;

    float preferredWidth() const override;
    float preferredHeight() const override;

protected:
    void OnPopulateMesh(VertexHelper& vh) override;

private:
    TextGenerationSettings Settings(engine::Vector2 extents) const;
    TextGenerator Layout() const;
    void Reprocess();

    std::string text_;
    std::string processed_;
    std::shared_ptr<ITextPreprocessor> preprocessor_;
    int fontSize_ = 36;
    TextAnchor alignment_ = TextAnchor::UpperLeft;
    bool wrap_ = true;
    int maxVisible_ = 99999;
};

}  // namespace platform
