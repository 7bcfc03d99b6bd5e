/*
 * Relays account UI events to their subscribers and runs the countdown on a button that must not
 * be pressed again too soon. Most raisers go through RaiseUntilThrow with an error text of their
 * own. ShowIntervalBtnText starts IntervalRoutine on the button, which disables it, counts down
 * frame by frame and enables it again.
 */
#include "services/accounts/Utils/UI/CloudSaveUiUtil.h"

#include <cmath>

#include "engine/Routine.h"
#include "engine/Time.h"
#include "services/accounts/Features/Accounts/RaiseEach.h"
#include "services/accounts/Features/Localize/Localization.h"
#include "text/Format.h"
#include "ui/Image.h"

namespace Tandelle::Services::Accounts::Utils {

void CloudSaveUiUtil::OnAddAccountViewAction(const std::string& account) {
    RaiseUntilThrow(AddAccountViewAction, "AddAccountViewAction Get Err:{0}", account);
}
void CloudSaveUiUtil::OnOpenBindPhoneViewAction(const Action& callback) {
    RaiseUntilThrow(OpenBindPhoneViewAction, "OpenBindPhoneViewAction Get Err:{0}", callback);
}
void CloudSaveUiUtil::OnSetRegisteViewAccountAction(const std::string& account) {
    RaiseUntilThrow(SetRegisteViewAccountAction, "SetRegisteViewAccountAction Get Err:{0}", account);
}
void CloudSaveUiUtil::OnOpenLoginViewAction() { RaiseUntilThrow(OpenLoginViewAction, "OpenLoginViewAction Get Err:{0}"); }
void CloudSaveUiUtil::OnPasswordDiffAction() { RaiseUntilThrow(PasswordDiffAction, "PasswordDiffAction Get Err:{0}"); }
// Walks a snapshot of the handlers and catches nothing: an exception ends the walk and reaches the
// caller.
void CloudSaveUiUtil::AddLocalize(const engine::Ref<platform::Text>& text, const std::string& term) {
    for (const auto& handler : AddLocalizeAction.Snapshot()) (*handler)(text, term);
}

namespace {

// Parameters are taken by value because the coroutine outlives the call that starts it; references
// would dangle after the first suspension.
engine::Routine IntervalRoutine(float seconds, engine::Ref<platform::Button> button, engine::Ref<platform::Text> given,
                                std::shared_ptr<engine::Sprite> usable, std::shared_ptr<engine::Sprite> waiting) {
    auto& l10n = Localization::Instance();
    if (waiting)
        if (auto* image = button->image()) image->SetSprite(waiting);
    button->SetInteractable(false);
    float remaining = seconds;
    // Decides the ending: a label passed in is hidden again, while the button's own label stays
    // visible and gets the send text.
    const bool hasIntervalText = static_cast<bool>(given);
    engine::Ref<platform::Text> text = hasIntervalText ? given : button->GetComponentInChildren<platform::Text>(true);
    if (text) text->gameObject().SetActive(true);
    int shown = static_cast<int>(std::trunc(remaining)) + 1;
    while (remaining > 0) {
        const float before = std::trunc(remaining);
        remaining -= engine::Time::deltaTime();
        // The text changes only when a whole second is crossed, not every frame. Starting at 60,
        // the first short frame leaves 59.98, which truncates to 59 and shows 60; the last second
        // shows 1.
        if (std::trunc(remaining) < before) {
            shown = static_cast<int>(std::trunc(remaining)) + 1;
            if (text) text->SetText(platform::Format(l10n.GetNetLocalization("cloudsave/reget_sms", "({0})秒后重新获取"), shown));
        }
        if (!button) co_return;
        co_await engine::NextFrame{};
        // The button can be destroyed while the routine waits for the next frame, so it is tested
        // again before any further use.
        if (!button) co_return;
    }
    if (usable)
        if (auto* image = button->image()) image->SetSprite(usable);
    button->SetInteractable(true);
    if (hasIntervalText) {
        if (text) text->gameObject().SetActive(false);
    } else if (text) {
        text->SetText(platform::Format(l10n.GetNetLocalization("cloudsave/send_sms", "获取验证码"), shown));
    }
}

}  // namespace

void CloudSaveUiUtil::ShowIntervalBtnText(float seconds, const engine::Ref<platform::Button>& button,
                                          const engine::Ref<platform::Text>& intervalText,
                                          std::shared_ptr<engine::Sprite> usableSprite,
                                          std::shared_ptr<engine::Sprite> waitingSprite) {
    // Only the button is required; without a label or sprites, the routine skips the steps that
    // need them.
    if (!button) return;
    button->StartCoroutine(IntervalRoutine(seconds, button, intervalText, std::move(usableSprite), std::move(waitingSprite)));
}

}  // namespace Tandelle::Services::Accounts::Utils
