/*
 * Declares a component that shows and hides the object it sits on, so it belongs on the panel's
 * own root. Texts and buttons are optional references: an unset one is skipped. Activating the
 * object by other means also starts the count, from the DelayTime stored at that moment.
 */
#pragma once

// A confirmation panel whose agree button only works once a countdown (real time) is over.

#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/Routine.h"
#include "ui/Button.h"
#include "ui/Text.h"
#include "ui/UiEvent.h"

namespace Tandelle::Services::Accounts::Utils::UI {

class DelayConfirm : public engine::Cloneable<DelayConfirm> {
public:
    bool NeedDealyTime = true;
    // Whole seconds; zero or less starts no count.
    int DelayTime = 0;
    std::string DefaultAgreeBtnString = "是";
    std::string DefaultDisAgreeBtnString = "不是";
    engine::Ref<platform::Text> ContentText;
    engine::Ref<platform::Text> ConfirmText;
    engine::Ref<platform::Button> AgreeButton;
    engine::Ref<platform::Button> DisagreeButton;
    // ShowDelayConfirm clears this event when AgreeButton is set, so listeners added before that
    // call are lost; the disagree event follows DisagreeButton likewise.
    platform::UiEvent afterAgreeClick;
    platform::UiEvent afterDisagreeClick;

    void ShowDelayConfirm(const std::string& desc, const std::string& confirmContent, std::function<void()> agreeAction,
                          std::function<void()> disagreeAction, int delaySeconds, const std::string& agreeBtnString,
                          const std::string& disagreeBtnString);
    void OnClickAgree();
    void OnClickDisagree();
    int CheckTime() const { return _checkTime; }

    DelayConfirm() = default;
    DelayConfirm(const DelayConfirm& other);

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    engine::Routine Countdown();
    void UpdateAgreeLabel();
    // Seconds left; agreeing is refused while this is above zero.
    int _checkTime = 0;
    engine::Coroutine countdown_;
};

}  // namespace Tandelle::Services::Accounts::Utils::UI
