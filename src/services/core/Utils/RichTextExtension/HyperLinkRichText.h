#pragma once

// A rich text whose links (anchor and tdlink tags, rewritten by TandelleRichTextPreprocessor, or
// link tags written by hand) report their URL and text to a listener when clicked.

#include <functional>
#include <string>

#include "engine/Camera.h"
#include "engine/Object.h"
#include "task/Event.h"
#include "ui/PointerEventData.h"
#include "ui/RichText.h"

namespace Tandelle::Utils::RichTextExtension {

class HyperLinkRichText : public engine::Cloneable<HyperLinkRichText, platform::RichText>,
                          public platform::IPointerClickHandler {
public:
    struct HyperlinkInfoRichText {
        std::string linkText;
        std::string linkUrl;
    };
    using ClickEvent = platform::Event<const HyperlinkInfoRichText&>;

    HyperLinkRichText();
    // The copy gets its own preprocessor (at Awake) and no listeners.
    HyperLinkRichText(const HyperLinkRichText& other);

    // Adds the listener once (a second add of the same object and method replaces the first) and
    // makes `camera` the camera of the hit test.
    template <class T, class M>
    void AddHyperLinkClickListener(T* object, M method, engine::Ref<engine::Camera> camera) {
        onHyperLinkClick.Remove(object, method);
        onHyperLinkClick.Add(object, method);
        rederCamera = std::move(camera);
    }
    ClickEvent::Token AddHyperLinkClickListener(std::function<void(const HyperlinkInfoRichText&)> callback,
                                                engine::Ref<engine::Camera> camera);

    ClickEvent onHyperLinkClick;
    engine::Ref<engine::Camera> rederCamera;

    void OnPointerClick(platform::PointerEventData& eventData) override;

protected:
    void Awake() override;

private:
    void Report(const HyperlinkInfoRichText& info);
};

}  // namespace Tandelle::Utils::RichTextExtension
