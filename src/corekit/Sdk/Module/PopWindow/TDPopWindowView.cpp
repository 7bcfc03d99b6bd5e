/*
 * Runs a pop-up window with one or two buttons that closes on the first click. Awake finds the
 * parts and binds the buttons, Init fills in texts, callbacks and type, and Start arranges the
 * buttons for that type. The order matters: Init writes through the references from Awake, and
 * Start reads the type from Init. Either button ends in OnButton, which runs its callback and
 * destroys the window.
 */
#include "corekit/Sdk/Module/PopWindow/TDPopWindowView.h"

#include <exception>

#include "corekit/Sdk/Module/UiParts.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/Transform.h"

namespace CoreKit::Module {

void TDPopWindowView::Awake() {
    const engine::Transform& root = transform();
    m_titletext = FindPart<platform::Text>(root, "title");
    m_content = FindPart<platform::Text>(root, "content/Text");
    m_confirmBtn = FindPart<platform::Button>(root, "content/confirmButton");
    m_confirmText = FindPart<platform::Text>(root, "content/confirmButton/Text");
    m_cancelBtn = FindPart<platform::Button>(root, "content/cancelButton");
    m_cancelText = FindPart<platform::Text>(root, "content/cancelButton/Text");

    // The handlers read the callback members at the time of the click, so they can be bound here
    // before Init has set them.
    const engine::Ref<TDPopWindowView> self(this);
    if (m_confirmBtn)
        m_confirmBtn->onClick.AddListener([self] {
            if (self) self->OnButton(self->m_oncConfirmClick);
        });
    if (m_cancelBtn)
        m_cancelBtn->onClick.AddListener([self] {
            if (self) self->OnButton(self->m_onCancelClick);
        });
}

void TDPopWindowView::Start() {
    if (type != PopWindowType::SingleOption) return;
    if (m_cancelBtn) m_cancelBtn->gameObject().SetActive(false);
    if (m_confirmBtn)
        if (auto* rect = dynamic_cast<engine::RectTransform*>(&m_confirmBtn->transform()))
            rect->SetAnchoredPosition({kSingleButtonX, rect->anchoredPosition().y});
}

void TDPopWindowView::Init(const std::string& title, const std::string& content, const std::string& confirmText,
                           const std::string& cancelText, PopWindowType windowType, Callback confirmCallbcak,
                           Callback cancelCallback) {
    SetPartText(m_titletext, title);
    SetPartText(m_content, content);
    SetPartText(m_confirmText, confirmText);
    SetPartText(m_cancelText, cancelText);
    m_oncConfirmClick = std::move(confirmCallbcak);
    m_onCancelClick = std::move(cancelCallback);
    type = windowType;
}

void TDPopWindowView::SetTitle(const std::string& title) { SetPartText(m_titletext, title); }

void TDPopWindowView::SetContent(const std::string& content) { SetPartText(m_content, content); }

void TDPopWindowView::OnButton(const Callback& callback) {
    if (closing_) return;
    // Set before the callback runs, so that a click on either button during it, or before the
    // object is gone, is ignored.
    closing_ = true;
    // The window goes even when the callback throws; the callback may have destroyed it already.
    const engine::Ref<engine::GameObject> window(&gameObject());
    // The parameter refers to a member of this view. The copy keeps the function alive if the
    // callback destroys the window or calls Init again while it runs.
    const Callback run = callback;
    if (run) {
        try {
            run();
        } catch (...) {
            engine::Debug::LogException(std::current_exception());
        }
    }
    engine::Object::Destroy(window);
}

}  // namespace CoreKit::Module
