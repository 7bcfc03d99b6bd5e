/*
 * Shows a two-button panel, holds back the agree answer while seconds are counted down, and
 * reports the answer through two events. ShowDelayConfirm fills in texts, actions and delay, then
 * activates the object; OnEnable copies the delay into _checkTime and starts Countdown, which
 * rewrites the agree label after each second. The label and the agree click both read _checkTime,
 * so they agree on when the wait is over.
 */
#include "services/accounts/Utils/UI/DelayConfirm.h"

#include "engine/GameObject.h"
#include "text/Format.h"

namespace Tandelle::Services::Accounts::Utils::UI {

namespace {

void SetLabel(const engine::Ref<platform::Button>& button, const std::string& label) {
    if (!button) return;
    if (auto text = button->GetComponentInChildren<platform::Text>(true)) text->SetText(label);
}

}  // namespace

// The events, _checkTime and the coroutine handle are left out, so a clone starts without its
// source's listeners or running count.
DelayConfirm::DelayConfirm(const DelayConfirm& other)
    : Cloneable(other),
      NeedDealyTime(other.NeedDealyTime),
      DelayTime(other.DelayTime),
      DefaultAgreeBtnString(other.DefaultAgreeBtnString),
      DefaultDisAgreeBtnString(other.DefaultDisAgreeBtnString),
      ContentText(other.ContentText),
      ConfirmText(other.ConfirmText),
      AgreeButton(other.AgreeButton),
      DisagreeButton(other.DisagreeButton) {}

// The copied references still point at the source's parts. Remapping swaps them for the clone's
// own, without which the clone would write to and listen on the original's buttons.
void DelayConfirm::OnCloned(const engine::CloneMap& map) {
    ContentText = map.Remap(ContentText);
    ConfirmText = map.Remap(ConfirmText);
    AgreeButton = map.Remap(AgreeButton);
    DisagreeButton = map.Remap(DisagreeButton);
}

void DelayConfirm::Start() {
    if (AgreeButton) AgreeButton->onClick.AddListener([this] { OnClickAgree(); });
    if (DisagreeButton) DisagreeButton->onClick.AddListener([this] { OnClickDisagree(); });
    // Only the disagree label is set here: the countdown owns the agree label and may already have
    // put a number in it.
    SetLabel(DisagreeButton, DefaultDisAgreeBtnString);
}

void DelayConfirm::OnEnable() {
    if (NeedDealyTime && DelayTime > 0) {
        _checkTime = DelayTime;
        countdown_ = StartCoroutine(Countdown());
    }
}

void DelayConfirm::OnDisable() {
    if (NeedDealyTime) StopCoroutine(countdown_);
}

// With DelayTime 3 and the label "OK" the button reads OK(3), OK(2), OK(1), then OK once
// _checkTime reaches 0, about three seconds later.
engine::Routine DelayConfirm::Countdown() {
    UpdateAgreeLabel();
    while (_checkTime > 0) {
        co_await engine::WaitForSecondsRealtime{1};
        --_checkTime;
        UpdateAgreeLabel();
    }
}

void DelayConfirm::UpdateAgreeLabel() {
    SetLabel(AgreeButton, _checkTime <= 0 ? DefaultAgreeBtnString
                                          : platform::Format("{0}({1})", DefaultAgreeBtnString, _checkTime));
}

void DelayConfirm::OnClickAgree() {
    // The button is not disabled during the count; a press is just ignored and the panel stays
    // open. Disagreeing has no such wait.
    if (_checkTime > 0) return;
    // Hidden before the event is raised, so the action finds the panel closed and a panel it opens
    // is not hidden afterwards.
    gameObject().SetActive(false);
    afterAgreeClick.Invoke();
}

void DelayConfirm::OnClickDisagree() {
    gameObject().SetActive(false);
    afterDisagreeClick.Invoke();
}

void DelayConfirm::ShowDelayConfirm(const std::string& desc, const std::string& confirmContent,
                                    std::function<void()> agreeAction, std::function<void()> disagreeAction,
                                    int delaySeconds, const std::string& agreeBtnString,
                                    const std::string& disagreeBtnString) {
    DelayTime = delaySeconds;
    if (ContentText) ContentText->SetText(desc);
    if (ConfirmText) ConfirmText->SetText(confirmContent);
    if (AgreeButton) {
        // Drops the action of the previous showing, which would otherwise run along with the new
        // one.
        afterAgreeClick.RemoveAllListeners();
        // Calling an empty std::function throws, so the wrapper tests it; with no action given,
        // the button simply closes the panel.
        afterAgreeClick.AddListener([action = std::move(agreeAction)] {
            if (action) action();
        });
    }
    if (DisagreeButton) {
        afterDisagreeClick.RemoveAllListeners();
        afterDisagreeClick.AddListener([action = std::move(disagreeAction)] {
            if (action) action();
        });
    }
    DefaultAgreeBtnString = agreeBtnString;
    DefaultDisAgreeBtnString = disagreeBtnString;
    SetLabel(AgreeButton, DefaultAgreeBtnString);
    SetLabel(DisagreeButton, DefaultDisAgreeBtnString);
    // Comes last because activation can start the countdown, which needs the delay and the agree
    // label set above.
    gameObject().SetActive(true);
}

}  // namespace Tandelle::Services::Accounts::Utils::UI
