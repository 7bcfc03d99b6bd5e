/*
 * Turns a click on a rich text into a URL and link text for the listeners. Awake installs the
 * preprocessor that gives rewritten links generated ids; OnPointerClick finds the clicked link and
 * either translates such an id back through that preprocessor or takes the id itself as the URL.
 * Both ways end in Report, which raises onHyperLinkClick.
 */
#include "services/core/Utils/RichTextExtension/HyperLinkRichText.h"

#include <memory>

#include "engine/Debug.h"
#include "services/core/Utils/RichTextExtension/TandelleRichTextPreprocessor.h"

namespace Tandelle::Utils::RichTextExtension {

HyperLinkRichText::HyperLinkRichText() = default;

HyperLinkRichText::HyperLinkRichText(const HyperLinkRichText& other)
    : Cloneable(other), platform::IPointerClickHandler(), rederCamera(other.rederCamera) {}

// The graphic can mark itself dirty only once it sits on an object.
void HyperLinkRichText::Awake() { SetTextPreprocessor(std::make_shared<TandelleRichTextPreprocessor>()); }

HyperLinkRichText::ClickEvent::Token HyperLinkRichText::AddHyperLinkClickListener(
    std::function<void(const HyperlinkInfoRichText&)> callback, engine::Ref<engine::Camera> camera) {
    // One camera serves the hit test for all listeners, so the last one given wins.
    rederCamera = std::move(camera);
    return onHyperLinkClick.Add(std::move(callback));
}

void HyperLinkRichText::Report(const HyperlinkInfoRichText& info) {
    onHyperLinkClick.RaiseEach([](std::exception_ptr e) { engine::Debug::LogException(e); }, info);
}

void HyperLinkRichText::OnPointerClick(platform::PointerEventData& eventData) {
    const int index = FindIntersectingLink(eventData.position, rederCamera.get());
    if (index < 0) return;
    const auto links = linkInfo();
    if (index >= static_cast<int>(links.size())) return;
    const std::string& id = links[static_cast<std::size_t>(index)].id;
    const std::string& text = links[static_cast<std::size_t>(index)].text;

    // An id without the generated prefix comes from a link tag written by hand and is itself the
    // address.
    if (id.empty() || !id.starts_with(TandelleRichTextPreprocessor::PreFix)) {
        engine::Debug::Log("[中台]parse hyper linkUrl :" + id + " linkText:" + text);
        Report({text, id});
        return;
    }
    // A generated id means nothing without the dictionary of the preprocessor that made it, so
    // under another preprocessor the click is logged and dropped.
    auto* preprocessor = dynamic_cast<TandelleRichTextPreprocessor*>(textPreprocessor().get());
    if (!preprocessor) {
        engine::Debug::LogError("[中台]HyperLinkRichText的文本预处理器不是TandelleRichTextPreprocessor");
        return;
    }
    // An id the preprocessor no longer knows reports an empty address (there is no null text).
    const std::string url = preprocessor->GetLinkInfoByLinkId(id).value_or(std::string());
    engine::Debug::Log("[中台]parse hyper linkUrl :" + url + " linkText:" + text);
    Report({text, url});
}

}  // namespace Tandelle::Utils::RichTextExtension
