/*
 * Builds a dialog from a packaged template, finds its widgets by path, fills in texts and
 * callbacks, and returns it so that setters can be chained on it. Both public entry points share
 * one opening step and differ in how they choose the visible buttons and their labels. Widgets
 * must be bound before anything is written to them, and a widget the template lacks stays null and
 * is skipped. A button press runs the stored callback and then destroys the dialog's object.
 */
#include "services/accounts/Utils/UI/UIWindowDialog.h"

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/RectTransform.h"
#include "services/accounts/Utils/UI/ResourcesHelper.h"
#include "text/Utf16.h"

namespace Tandelle::Services::Accounts::Utils::UI {

namespace {

// The two characters backslash and "n", as texts from configuration carry them, become breaks.
std::string WithBreaks(std::string text) {
    // The search resumes just after the inserted break. For the four characters a, backslash, n, b
    // the match is at 1, the text shrinks to three characters and the search goes on at 2, the b.
    for (std::size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 1))
        text.replace(at, 2, "\n");
    return text;
}

// Null when either the path or the component on it is missing, so callers test the result.
template <class T>
engine::Ref<T> At(engine::Transform& root, std::string_view path) {
    engine::Transform* t = root.Find(path);
    return t ? t->GetComponent<T>() : engine::Ref<T>();
}

void SetLabel(const engine::Ref<platform::Button>& button, const std::string& label) {
    if (!button) return;
    if (auto text = button->GetComponentInChildren<platform::Text>(true)) text->SetText(label);
}

void ShowButton(const engine::Ref<platform::Button>& button, bool shown) {
    if (button) button->gameObject().SetActive(shown);
}

}  // namespace

void UIWindowDialog::Bind() {
    // Both Awake and Open call this. The flag keeps the listeners from being added twice, which
    // would run a callback twice for one click; OnCloned clears it so that a copy looks up its own
    // widgets.
    if (bound_) return;
    bound_ = true;
    auto& root = transform();
    Background = At<platform::Image>(root, "DialogContent");
    titleText = At<platform::Text>(root, "DialogContent/Title");
    titleImage = At<platform::Image>(root, "DialogContent/Title/Image");
    contentText = At<platform::Text>(root, "DialogContent/Content");
    AgreeBtn = At<platform::Button>(root, "DialogContent/Btns/AgreeBtn");
    DisAgreeBtn = At<platform::Button>(root, "DialogContent/Btns/DisAgreeBtn");
    // The listeners go through Confirm and Cancel, which read the callbacks at click time, so Open
    // can store them after binding.
    if (AgreeBtn) AgreeBtn->onClick.AddListener([this] { Confirm(); });
    if (DisAgreeBtn) DisAgreeBtn->onClick.AddListener([this] { Cancel(); });
}

engine::Ref<UIWindowDialog> UIWindowDialog::Open(const engine::Ref<engine::Transform>& parent, const std::string& title,
                                                 const std::string& content, CommonUiUtil::Action confirm,
                                                 CommonUiUtil::Action cancel) {
    const auto templ = ResourcesHelper::Instance().Load<engine::GameObject>(windowDialogPath);
    if (!templ) return {};
    const auto object = engine::Object::Instantiate(templ, parent);
    object->transform().SetAsLastSibling();
    auto dialog = object->GetComponent<UIWindowDialog>();
    // A template whose root lacks the component still works, since the widgets are found by path
    // and not stored in the template.
    if (!dialog) dialog = object->AddComponent<UIWindowDialog>();
    dialog->Bind();

    const std::string shownContent = WithBreaks(content);
    if (dialog->titleText) dialog->titleText->SetText(WithBreaks(title));
    if (dialog->contentText) {
        dialog->contentText->SetText(shownContent);
        // Counted in UTF-16 units after the breaks are converted: up to 28 is centred, 29 or more
        // is left-aligned. 27 letters plus one written break are 29 units as passed in but 28
        // here, so they are centred.
        dialog->contentText->SetAlignment(platform::Utf16Length(shownContent) < 29 ? platform::TextAnchor::MiddleCenter
                                                                                    : platform::TextAnchor::MiddleLeft);
    }
    dialog->onConfirm = std::move(confirm);
    dialog->onCancel = std::move(cancel);
    // Replaces whatever offset and scale the copy got from the template or its parent.
    object->transform().SetLocalPosition(engine::Vector3::zero());
    object->transform().SetLocalScale(engine::Vector3::one());
    return dialog;
}

engine::Ref<UIWindowDialog> UIWindowDialog::ShowDialog(const engine::Ref<engine::Transform>& parent,
                                                       const std::string& title, const std::string& content,
                                                       CommonUiUtil::Action onConfirm, CommonUiUtil::Action onCancel,
                                                       CommonUiUtil::DialogOption hideConfirmOrCancel) {
    auto dialog = Open(parent, title, content, std::move(onConfirm), std::move(onCancel));
    if (!dialog) return dialog;
    using Option = CommonUiUtil::DialogOption;
    // Each button is hidden only by the option that names the other one; any other value shows
    // both.
    ShowButton(dialog->AgreeBtn, hideConfirmOrCancel != Option::OnlyDisAgreeBtn);
    ShowButton(dialog->DisAgreeBtn, hideConfirmOrCancel != Option::OnlyAgreeBtn);
    return dialog;
}

engine::Ref<UIWindowDialog> UIWindowDialog::ShowNewDialog(const engine::Ref<engine::Transform>& parent,
                                                          const std::string& title, const std::string& content,
                                                          const CommonUiUtil::LabelledAction& onConfirm,
                                                          const CommonUiUtil::LabelledAction& onCancel) {
    // In each pair the first member is the label and the second the callback. The callback is
    // stored even when an empty label hides its button, so a direct call to Confirm or Cancel
    // still runs it.
    auto dialog = Open(parent, title, content, onConfirm.second, onCancel.second);
    if (!dialog) return dialog;
    SetLabel(dialog->AgreeBtn, onConfirm.first);
    SetLabel(dialog->DisAgreeBtn, onCancel.first);
    ShowButton(dialog->AgreeBtn, !onConfirm.first.empty());
    ShowButton(dialog->DisAgreeBtn, !onCancel.first.empty());
    return dialog;
}

UIWindowDialog& UIWindowDialog::SetTitleImage(std::shared_ptr<engine::Sprite> sprite, bool imageActive) {
    if (titleImage) {
        titleImage->SetSprite(std::move(sprite));
        titleImage->gameObject().SetActive(imageActive);
    }
    return *this;
}

UIWindowDialog& UIWindowDialog::SetBackground(std::shared_ptr<engine::Sprite> sprite) {
    if (Background) Background->SetSprite(std::move(sprite));
    return *this;
}

UIWindowDialog& UIWindowDialog::SetTitleActive(bool imageActive) {
    if (titleText) titleText->gameObject().SetActive(imageActive);
    return *this;
}

// Takes the text as it is: unlike the opening step, it does not turn a written backslash and n
// into a break.
UIWindowDialog& UIWindowDialog::SetTitleText(const std::string& text, float lineSpace) {
    if (titleText) {
        titleText->SetText(text);
        titleText->SetLineSpacing(lineSpace);
    }
    return *this;
}

// Leaves the alignment chosen at opening from the first content's length; use SetContentAnchor
// when the new text needs another one. Written breaks are not converted here either.
UIWindowDialog& UIWindowDialog::SetContentText(const std::string& text, float lineSpace) {
    if (contentText) {
        contentText->SetText(text);
        contentText->SetLineSpacing(lineSpace);
    }
    return *this;
}

UIWindowDialog& UIWindowDialog::SetContentAnchor(platform::TextAnchor anchor) {
    if (contentText) contentText->SetAlignment(anchor);
    return *this;
}

UIWindowDialog& UIWindowDialog::SetBgWidth(float width) {
    // Only the width changes; the current height is read back and kept.
    if (Background)
        if (auto* rect = dynamic_cast<engine::RectTransform*>(&Background->transform()))
            rect->SetSizeDelta({width, rect->sizeDelta().y});
    return *this;
}

void UIWindowDialog::Confirm() {
    // The callback runs before the destroy request, so it can still use the dialog.
    if (onConfirm) onConfirm();
    engine::Object::Destroy(&gameObject());
}

void UIWindowDialog::Cancel() {
    if (onCancel) onCancel();
    engine::Object::Destroy(&gameObject());
}

}  // namespace Tandelle::Services::Accounts::Utils::UI
