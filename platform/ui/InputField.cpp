/*
 * Keeps one string and passes changes on to the label and the placeholder, and from SetText() also
 * to the listeners. Text set by code or typed goes through Limited() before it is stored, and the
 * label is rewritten before onValueChanged is raised. A left click gives the focus that Type()
 * needs; deselecting or disabling the field takes it away and raises onEndEdit.
 */
#include "ui/InputField.h"

#include "text/Utf16.h"

namespace platform {

std::string InputField::Limited(std::string text) const {
    if (characterLimit_ > 0 && Utf16Length(text) > static_cast<std::size_t>(characterLimit_))
        return Utf16Truncate(text, static_cast<std::size_t>(characterLimit_));
    return text;
}

void InputField::SetText(std::string text) {
    text = Limited(std::move(text));
    if (text == text_) return;
    text_ = std::move(text);
    ForceLabelUpdate();
    onValueChanged.Invoke(text_);
}

void InputField::SetTextWithoutNotify(std::string text) {
    text_ = Limited(std::move(text));
    ForceLabelUpdate();
}

void InputField::Type(const std::string& typed) {
    if (!focused_ || readOnly_ || !IsActive() || !IsInteractable()) return;
    // At a limit of 5, "abcde" plus "f" is cut back to "abcde"; SetText then sees no change and
    // raises nothing.
    SetText(text_ + typed);
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    // Cleared before the event, so a listener that ends editing again stops at the check above and
    // onEndEdit is raised once per focus.
    focused_ = false;
    onEndEdit.Invoke(text_);
}

void InputField::SetTextComponent(engine::Ref<Text> text) {
    textComponent_ = std::move(text);
    ForceLabelUpdate();
}

void InputField::SetPlaceholder(engine::Ref<Graphic> placeholder) {
    placeholder_ = std::move(placeholder);
    ForceLabelUpdate();
}

void InputField::SetContentType(ContentType type) {
    contentType_ = type;
    switch (type) {
        case ContentType::Password:
        case ContentType::Pin: inputType_ = InputType::Password; break;
        case ContentType::Autocorrected: inputType_ = InputType::AutoCorrect; break;
        // Custom implies no input type, so the one already set stays.
        case ContentType::Custom: break;
        default: inputType_ = InputType::Standard; break;
    }
    ForceLabelUpdate();
}

void InputField::SetInputType(InputType type) {
    inputType_ = type;
    ForceLabelUpdate();
}

void InputField::SetCharacterLimit(int limit) {
    characterLimit_ = limit < 0 ? 0 : limit;
    // Runs the present text through the new limit; if that shortens it, onValueChanged is raised.
    SetText(text_);
}

void InputField::ForceLabelUpdate() {
    if (textComponent_) {
        const bool masked = inputType_ == InputType::Password;
        textComponent_->SetText(masked ? std::string(Utf16Length(text_), '*') : text_);
        textComponent_->SetVerticesDirty();
    }
    if (placeholder_) placeholder_->SetEnabled(text_.empty());
}

void InputField::OnPointerClick(PointerEventData& data) {
    if (data.button != PointerEventData::InputButton::Left || !IsActive() || !IsInteractable()) return;
    focused_ = true;
}

void InputField::OnDeselect(PointerEventData& data) {
    Selectable::OnDeselect(data);
    DeactivateInputField();
}

void InputField::OnEnable() {
    Selectable::OnEnable();
    ForceLabelUpdate();
}

void InputField::OnDisable() {
    DeactivateInputField();
    Selectable::OnDisable();
}

void InputField::OnCloned(const engine::CloneMap& map) {
    Selectable::OnCloned(map);
    textComponent_ = map.Remap(textComponent_);
    placeholder_ = map.Remap(placeholder_);
}

}  // namespace platform
