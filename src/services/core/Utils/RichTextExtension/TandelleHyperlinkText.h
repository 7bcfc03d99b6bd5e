#pragma once

// A UI text that shows <a href=URL>text</a> runs as coloured link texts and reports a click on a
// link's glyphs. The rewrite runs whenever the geometry is marked dirty; the glyph boxes are taken
// at every mesh build, so a click between the two finds no link. Main thread only.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Color.h"
#include "text/Regex.h"
#include "ui/PointerEventData.h"
#include "ui/Text.h"
#include "ui/UiEvent.h"

class TandelleHyperlinkText : public engine::Cloneable<TandelleHyperlinkText, platform::Text>,
                              public platform::IPointerClickHandler {
public:
    static constexpr std::string_view pattern = "<a href=([^>\\n\\s]+)>(.*?)(</a>)";
    static constexpr std::string_view otherPattern = "<.+?>";
    static constexpr std::string_view colorEndStr = "</color>";
    static constexpr int perCharVerCount = 4;

    struct ClickAreas {
        float xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    };

    struct HyperlinkInfo {
        int startIndex = 0;  // first vertex of the link's first glyph
        int endIndex = 0;    // one past the link's last vertex
        std::string linkText;
        std::string linkUrl;
        std::vector<ClickAreas> clickAreas;
        std::vector<int> linefeedIndexList;
    };

    using HrefClickEvent = platform::UiEventT<const HyperlinkInfo&>;

    TandelleHyperlinkText();
    // A copy gets its own, empty click event: listeners are bound by code, not copied.
    TandelleHyperlinkText(const TandelleHyperlinkText& other);

    HrefClickEvent& onHrefClick() const { return *onHrefClickCB; }
    void SetOnHrefClick(std::shared_ptr<HrefClickEvent> event);

    void SetHyperLinkColorHtml(engine::Color color);
    const std::string& colorStart() const { return colorStartStr; }

    // Rewrites `text` (anchors to colour runs) and rebuilds the link records.
    virtual std::string GetDealedText(std::string_view text);

    const std::vector<HyperlinkInfo>& HrefInfos() const { return hrefInfos; }
    const std::string& ColorAddedText() const { return colorAddedStr; }

    void SetVerticesDirty() override;
    void OnPointerClick(platform::PointerEventData& eventData) override;

protected:
    void OnPopulateMesh(platform::VertexHelper& vh) override;

private:
    std::string colorStartStr = "<color=#4376e2>";
    std::string colorAddedStr;
    std::vector<HyperlinkInfo> hrefInfos;
    std::shared_ptr<HrefClickEvent> onHrefClickCB;
};
