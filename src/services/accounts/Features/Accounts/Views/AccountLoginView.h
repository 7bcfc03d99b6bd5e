/*
 * Declares a panel that AccountSdkUIFacade shows, hides and feeds with account names whenever its
 * GetLoginView picks this one over the e-mail panel. The facade passes a single account to fill in
 * through SetAccount and remembered ones through AddUsedAccounts. The public references are the
 * panel's controls, and the Click methods take no arguments, so they can serve as plain button
 * handlers.
 */
#pragma once

// The phone-or-e-mail password login panel of the login window.

#include <string>

#include "engine/RectTransform.h"
#include "services/accounts/Features/Accounts/Views/AccountDropdown.h"
#include "services/accounts/Utils/UI/BaseUIView.h"
#include "task/Task.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/InputField.h"
#include "ui/Toggle.h"

namespace Tandelle::Services::Accounts {

class AccountLoginView : public Utils::UI::BaseUIView {
public:
    engine::Ref<platform::InputField> AccountInputField;
    engine::Ref<platform::InputField> PasswordInputField;
    engine::Ref<platform::Button> LoginBtn;
    engine::Ref<platform::Button> GotoPhoneRegisteViewBtn;
    engine::Ref<platform::Button> GotoChangePasswordViewBtn;
    engine::Ref<platform::Button> ExitBtn;
    engine::Ref<platform::Button> PasswordSeeBtn;
    engine::Ref<platform::Button> PasswordNotSeeBtn;
    engine::Ref<platform::Image> PhoneLoginSprite;
    engine::Ref<platform::Image> PhoneOrEmailLoginSprite;
    engine::Ref<AccountDropdown> accountDropdown;
    engine::Ref<platform::Toggle> PrivacyPolicyToggle;
    engine::Ref<platform::Button> ShowPrivacyPolicyButton;
    engine::Ref<engine::RectTransform> content;
    bool bShake = false;

    void ShowView(const Utils::UI::ViewObjects& objects) override;
    void HideView(const Utils::UI::ViewObjects& objects) override;
    void AddUsedAccounts(const std::string& account);
    void SetAccount(const std::string& account);

    void ClickLoginBtn();
    void ClickGotoPhoneRegisteViewBtn();
    void ClickGotoChangePasswordViewBtn();
    void ClickExitBtn();
    void ClickPasswordSeeBtn();
    void ClickPasswordNotSeeBtn();
    void TwinkleRedStroke();

    // Also the drop-down's, when that never ran its own.
    void OnDestroy() override;

protected:
    void InitView() override;

private:
    // Static, with the view passed by value: the coroutine frame then holds its own Ref across
    // suspensions instead of depending on a bare this pointer.
    static platform::Task<void> Login(engine::Ref<AccountLoginView> self);
    engine::Ref<engine::GameObject> redMark_;
};

}  // namespace Tandelle::Services::Accounts
