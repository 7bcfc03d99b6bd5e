/*
 * Keeps the parts, texts and callback of one consent dialog together. Awake fills the part
 * references, and Start then runs InitViewWithData, which writes to them; run any earlier, it
 * would find no parts to fill. The public click handlers are the ones Awake connects to the
 * buttons.
 */
#pragma once

// The in-engine consent window: the document's dialog configuration with its agreements made into
// links, and either agree and refuse or cancel and reset buttons by the local grant state. Built
// hidden from the packaged template "Prefabs/PrivacyPopWindow". Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/Color.h"
#include "engine/Component.h"
#include "services/core/Utils/RichTextExtension/TandelleHyperlinkText.h"
#include "task/Task.h"
#include "ui/Button.h"
#include "ui/Canvas.h"
#include "ui/Text.h"

namespace Tandelle::Privacy {

class PrivacyPopWindow : public engine::Cloneable<PrivacyPopWindow> {
public:
    static constexpr std::string_view PREFAB_PATH = "Prefabs/PrivacyPopWindow";

    static engine::Ref<PrivacyPopWindow> Instance();

    void Show(engine::Transform* parent, int sortingOrder, std::function<void()> cb);
    void SetHyperLinkColor(engine::Color color);

    void InitViewWithData();
    std::string ParseTextToHyperLinkText(std::string_view src) const;
    std::string ParseTextToHyperLinkTextOld(std::string_view src) const;
    static std::string ProcessLink(std::string_view linkStr);
    void OnHyperlinkTextInfo(const TandelleHyperlinkText::HyperlinkInfo& hyperlinkInfo);
    platform::Task<std::optional<std::string>> GetHTMLString(std::string url);

    void OnAgreeBtnClick();
    void OnRefuseBtnClick();
    void OnCancelClick();
    void OnResetClick();

    // Filled by Awake and tested before use, so a null part is left out rather than followed.
    engine::Ref<platform::Text> m_titleText, m_buttonRefuseText, m_buttonAgreeText, m_buttonCancelText,
        m_buttonResetText;
    engine::Ref<platform::Button> m_buttonRefuse, m_buttonAgree, m_buttonCancel, m_buttonReset;
    engine::Ref<TandelleHyperlinkText> m_contenText;
    engine::Ref<platform::Canvas> m_Canvas;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override { InitViewWithData(); }
    void OnDestroy() override;

private:
    std::string ModalText(std::string_view name) const;
    void Subscribe();
    void Unsubscribe();

    // A separate object made from the document by InitViewWithData; null until then.
    std::shared_ptr<const nlohmann::ordered_json> modalConfigJObject;
    // Shared with PrivacyViewManager, hence const: the window must not change it.
    std::shared_ptr<const nlohmann::ordered_json> assetJObject;
    // Run by cancel and reset, not by agree or refuse; may be empty.
    std::function<void()> closeCb;
    // The token needed to remove the href listener; 0 while there is none.
    std::uint64_t hrefToken_ = 0;
};

}  // namespace Tandelle::Privacy
