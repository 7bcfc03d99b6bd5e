/*
 * Declares the panel's surface: the controls are public members, while the click handlers and the
 * two operations that have to wait stay private. Other code drives it through ShowView, HideView
 * and OnDestroy; InitView is open only to this class and classes derived from it. Confirming and
 * sending the SMS code are coroutines, so a click handler can return before either of them has
 * finished.
 */
#pragma once

// The reset-password panel: the account, for a phone number its SMS code, and the new password twice.

#include <memory>

#include "render/Sprite.h"
#include "services/accounts/Utils/UI/BaseUIView.h"
#include "task/Task.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/InputField.h"

namespace Tandelle::Services::Accounts {

class AccountChangePasswordView : public Utils::UI::BaseUIView {
public:
    ~AccountChangePasswordView() override;

    engine::Ref<platform::Image> T3Logo;
    engine::Ref<platform::Button> ExitBtn;
    engine::Ref<platform::Button> ConfirmChangePasswordBtn;
    engine::Ref<platform::InputField> AccountInputField;
    engine::Ref<engine::GameObject> SendSmsContentGa;
    engine::Ref<platform::InputField> SendSmsInputField;
    engine::Ref<platform::Button> SendSmsBtn;
    engine::Ref<platform::InputField> PasswordInputField;
    engine::Ref<platform::InputField> ConfirmPasswordInputField;
    engine::Ref<platform::Button> PasswordSeeBtn;
    engine::Ref<platform::Button> PasswordNotSeeBtn;
    engine::Ref<engine::GameObject> PasswordDiffGa;
    engine::Ref<engine::GameObject> ConfirmPasswordDiffGa;
    // Shared ownership: a sprite stays alive for as long as this panel holds it.
    std::shared_ptr<engine::Sprite> NormalSprite;
    std::shared_ptr<engine::Sprite> HideSprite;

    void ShowView(const Utils::UI::ViewObjects& objects) override;
    void HideView(const Utils::UI::ViewObjects& objects) override;
    void OnDestroy() override;

protected:
    void InitView() override;

private:
    void ClickExitBtn();
    void ClickConfirmChangePasswordBtn();
    void ClickSendSmsBtn();
    void ClickPasswordSeeBtn();
    void ClickPasswordNotSeeBtn();
    void AccountValueChange(const std::string& value);
    void ShowSmsIntervalText(float seconds);
    void PasswordDiffAction();
    // Both coroutines are static and take the view as a Ref by value, so the frame has a handle of
    // its own and no hidden this pointer.
    static platform::Task<void> Confirm(engine::Ref<AccountChangePasswordView> self);
    static platform::Task<void> SendSms(engine::Ref<AccountChangePasswordView> self);
    bool subscribed_ = false;
};

}  // namespace Tandelle::Services::Accounts
