#pragma once

// A one-field text input. Its text shows in its text component (masked by asterisks, one per
// UTF-16 unit, for password input), and the placeholder graphic is enabled exactly while the text
// is empty. A character limit above 0 cuts any new text to that many UTF-16 units. Setting a
// different text raises onValueChanged; Type() is the player typing, which reaches the field only
// while it has the focus (a tap gives it; losing the selection or being disabled ends it) and is
// refused while read-only or not interactable.

#include <string>

#include "ui/Selectable.h"
#include "ui/Text.h"
#include "ui/UiEvent.h"

namespace platform {

class InputField : public engine::Cloneable<InputField, Selectable>, public IPointerClickHandler {
public:
    enum class ContentType { Standard, Autocorrected, IntegerNumber, DecimalNumber, Alphanumeric, Name, EmailAddress, Password, Pin, Custom };
    enum class InputType { Standard, AutoCorrect, Password };

    UiEventT<const std::string&> onValueChanged;
    UiEventT<const std::string&> onEndEdit;

    const std::string& text() const { return text_; }
    void SetText(std::string text);
    void SetTextWithoutNotify(std::string text);
    // Appends as typed input (within the limit) while focused; raises onValueChanged.
    void Type(const std::string& typed);
    // Ends editing: unfocuses and raises onEndEdit.
    void DeactivateInputField();

    const engine::Ref<Text>& textComponent() const { return textComponent_; }
    void SetTextComponent(engine::Ref<Text> text);
    const engine::Ref<Graphic>& placeholder() const { return placeholder_; }
    void SetPlaceholder(engine::Ref<Graphic> placeholder);

    // Setting a content type also sets the input type it implies (Password and Pin: password).
    ContentType contentType() const { return contentType_; }
    void SetContentType(ContentType type);
    InputType inputType() const { return inputType_; }
    void SetInputType(InputType type);
    int characterLimit() const { return characterLimit_; }
    void SetCharacterLimit(int limit);
    bool readOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool isFocused() const { return focused_; }

    // Rewrites the shown text (and the placeholder's state) now.
    void ForceLabelUpdate();

    void OnPointerClick(PointerEventData& data) override;
    void OnDeselect(PointerEventData& data) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    std::string Limited(std::string text) const;

    std::string text_;
    engine::Ref<Text> textComponent_;
    engine::Ref<Graphic> placeholder_;
    ContentType contentType_ = ContentType::Standard;
    InputType inputType_ = InputType::Standard;
    int characterLimit_ = 0;
    bool readOnly_ = false;
    bool focused_ = false;
};

}  // namespace platform
