#pragma once

// The pop-up window on the root of the window template: a title, a text and one or two buttons.
// A click on either button runs its callback (when there is one) and then destroys the window.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/Component.h"
#include "ui/Button.h"
#include "ui/Text.h"

namespace CoreKit::Module {

enum class PopWindowType : std::int32_t { SingleOption = 0, DoubleOption = 1 };

class TDPopWindowView : public engine::Cloneable<TDPopWindowView> {
public:
    using Callback = std::function<void()>;

    // Where the single button goes, horizontally, in a SingleOption window.
    static constexpr float kSingleButtonX = -135;

    PopWindowType type = PopWindowType::SingleOption;

    void Init(const std::string& title, const std::string& content, const std::string& confirmText,
              const std::string& cancelText, PopWindowType type, Callback confirmCallbcak, Callback cancelCallback);
    void SetTitle(const std::string& title);
    void SetContent(const std::string& content);

    const engine::Ref<platform::Button>& confirmButton() const { return m_confirmBtn; }
    const engine::Ref<platform::Button>& cancelButton() const { return m_cancelBtn; }

protected:
    void Awake() override;
    void Start() override;

private:
    void OnButton(const Callback& callback);

    engine::Ref<platform::Text> m_titletext;
    engine::Ref<platform::Text> m_content;
    engine::Ref<platform::Button> m_confirmBtn;
    engine::Ref<platform::Text> m_confirmText;
    engine::Ref<platform::Button> m_cancelBtn;
    engine::Ref<platform::Text> m_cancelText;
    Callback m_oncConfirmClick;
    Callback m_onCancelClick;
    // A second click before the window is gone (destruction waits for the frame's end) does nothing.
    bool closing_ = false;
};

}  // namespace CoreKit::Module
