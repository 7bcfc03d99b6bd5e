/*
 * Shows, re-arms and removes a loading window under a given parent, and forwards dialog requests
 * to the dialog class. No reference to the loading window is kept: showing and hiding both find it
 * again by its name among the parent's children. That name is therefore the only link between the
 * two calls.
 */
#include "services/accounts/Utils/UI/UiUtil.h"

#include "engine/Object.h"
#include "services/accounts/Utils/UI/AccountServiceAutoDestroy.h"
#include "services/accounts/Utils/UI/ResourcesHelper.h"
#include "services/accounts/Utils/UI/UIWindowDialog.h"

namespace Tandelle::Services::Accounts::Utils {

namespace {

// A window already being destroyed does not count: it would vanish with the new timer on it.
engine::Ref<engine::GameObject> LiveLoadingChild(engine::Transform& parent) {
    // Looks at direct children only and answers the first match, so a window nested deeper is not
    // found.
    for (const auto& child : parent.children())
        if (child && !child->gameObject().IsDestroyed() && child->gameObject().name() == UiUtil::uiLoadingName)
            return engine::Ref<engine::GameObject>(child->gameObject());
    return {};
}

void Rearm(engine::GameObject& window, float destroyTime) {
    auto timer = window.GetComponent<UI::AccountServiceAutoDestroy>();
    if (!timer) timer = window.AddComponent<UI::AccountServiceAutoDestroy>();
    // The old countdown is cancelled before the new time is set, and OnTaken comes last so that
    // the new time is already in place when it runs.
    timer->CancelDestroy();
    timer->d_time = destroyTime;
    timer->OnTaken();
}

}  // namespace

void UiUtil::ShowLoadingWindow(const engine::Ref<engine::Transform>& parent, float destroyTime) {
    if (!parent) return;
    if (const auto existing = LiveLoadingChild(*parent)) {
        // Only the timer changes; the window keeps its place among its siblings.
        Rearm(*existing, destroyTime);
        return;
    }
    const auto templ = ResourcesHelper::Instance().Load<engine::GameObject>(uiLoadingPath);
    if (!templ) return;
    const auto window = engine::Object::Instantiate(templ, parent);
    Rearm(*window, destroyTime);
    // LiveLoadingChild compares against exactly this name. Without it the next show would add a
    // second window and HideLoadingWindow would find none.
    window->SetName(std::string(uiLoadingName));
    window->transform().SetParent(parent, false);
    window->transform().SetAsLastSibling();
}

void UiUtil::HideLoadingWindow(const engine::Ref<engine::Transform>& parent) {
    if (!parent) return;
    // With no live window this does nothing, so hiding twice is harmless.
    if (const auto existing = LiveLoadingChild(*parent)) engine::Object::Destroy(existing);
}

engine::Ref<UI::UIWindowDialog> UiUtil::ShowDialogWindow(const engine::Ref<engine::Transform>& parent,
                                                         const std::string& title, const std::string& content,
                                                         CommonUiUtil::Action onConfirm, CommonUiUtil::Action onCancel,
                                                         CommonUiUtil::DialogOption hideConfirmOrCancel) {
    // This overload leaves the template's button labels alone and chooses the visible buttons by
    // the option.
    return UI::UIWindowDialog::ShowDialog(parent, title, content, std::move(onConfirm), std::move(onCancel),
                                          hideConfirmOrCancel);
}

engine::Ref<UI::UIWindowDialog> UiUtil::ShowDialogWindow(const engine::Ref<engine::Transform>& parent,
                                                         const std::string& title, const std::string& content,
                                                         const CommonUiUtil::LabelledAction& onConfirm,
                                                         const CommonUiUtil::LabelledAction& onCancel) {
    // Here the labels decide: each is written on its button, and an empty one hides it.
    return UI::UIWindowDialog::ShowNewDialog(parent, title, content, onConfirm, onCancel);
}

}  // namespace Tandelle::Services::Accounts::Utils
