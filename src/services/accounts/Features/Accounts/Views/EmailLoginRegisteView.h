/*
 * Declares a single view that holds an e-mail login panel and a register panel, each with its own
 * input fields, privacy toggle and pair of show/hide password buttons. The overrides of InitView,
 * ShowView, HideView and OnDestroy tie it into the BaseUIView life cycle. The Click methods take
 * no arguments, so each can serve directly as a button listener. The two private coroutines
 * receive the view as a parameter instead of using this.
 */
#pragma once

// The e-mail-only login panel and its register panel, which replace each other in one view.

#include <string>

#include "engine/RectTransform.h"
#include "services/accounts/Features/Accounts/AccountResults.h"
#include "services/accounts/Features/Accounts/Views/AccountDropdown.h"
#include "services/accounts/Utils/UI/BaseUIView.h"
#include "services/accounts/Utils/UI/LongTouch.h"
#include "task/Task.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/InputField.h"
#include "ui/Text.h"
#include "ui/Toggle.h"

namespace Tandelle::Services::Accounts {

class EmailLoginRegisteView : public Utils::UI::BaseUIView {
public:
    // The override compiles only because the base destructor is virtual, so deleting the view
    // through a BaseUIView pointer runs this destructor too.
    ~EmailLoginRegisteView() override;

    engine::Ref<platform::Image> T3Logo;
    engine::Ref<platform::Text> TitleText;
    engine::Ref<platform::Button> ExitBtn;
    engine::Ref<engine::Transform> FirstInfoView;
    engine::Ref<engine::Transform> LoginView;
    engine::Ref<engine::Transform> RegisteView;
    engine::Ref<platform::Button> RegisteViewBtn;
    engine::Ref<platform::InputField> LoginEmailInputField;
    engine::Ref<platform::InputField> LoginPasswordInputField;
    engine::Ref<platform::Button> LoginBtn;
    engine::Ref<platform::Button> GotoChangePasswordBtn;
    engine::Ref<platform::Button> RegisteBtn;
    engine::Ref<platform::InputField> RegisteEmailInputField;
    engine::Ref<platform::InputField> RegistePasswordInputField;
    engine::Ref<platform::InputField> RegisteConfirmPasswordInputField;
    engine::Ref<platform::Button> RegistePasswordSeeBtn;
    engine::Ref<platform::Button> RegistePasswordNotSeeBtn;
    engine::Ref<platform::Button> LoginPasswordSeeBtn;
    engine::Ref<platform::Button> LoginPasswordNotSeeBtn;
    engine::Ref<AccountDropdown> accountDropdown;
    engine::Ref<engine::GameObject> PasswordDiffGa;
    engine::Ref<engine::GameObject> ConfirmPasswordDiffGa;
    engine::Ref<platform::Text> ExplainText;
    engine::Ref<Utils::UI::LongTouch> InfoBtn;
    engine::Ref<platform::Toggle> LoginPrivacyPolicyToggle;
    engine::Ref<platform::Button> LoginShowPrivacyPolicyButton;
    engine::Ref<platform::Toggle> RegistePrivacyPolicyToggle;
    engine::Ref<platform::Button> RegisteShowPrivacyPolicyButton;
    std::string suggestRegisteAccount;
    // Views::TwinkleRedStroke returns at once when the flag it is handed is already true, so a
    // flag of this kind has to start out false.
    bool bShake = false;

    void ShowView(const Utils::UI::ViewObjects& objects) override;
    void HideView(const Utils::UI::ViewObjects& objects) override;
    void SetAccount(const std::string& account);
    void AddUsedAccounts(const std::string& account);
    void SetRegisteViewAccount(const std::string& account);
    void PasswordDiffAction();
    void OnLoginResult(const AccountGenericResult& result);
    void ExplainTextLongTouchAction(bool isLongTouch);

    void ClickExitBtn();
    void ClickRegisteViewBtn1();
    void ClickLoginViewBtn2();
    void InitInputField();
    // There are two red marks and two toggles in this view, so the caller has to say which panel
    // is meant; the phone view has one of each and needs no argument.
    void TwinkleRedStroke(bool isLoginView);
    void ClickLoginBtn();
    void ClickGotoChangePasswordBtn();
    void ClickLoginPasswordSeeBtn();
    void ClickLoginPasswordNotSeeBtn();
    void ClickRegistePasswordSeeBtn();
    void ClickRegistePasswordNotSeeBtn();
    void ClickRegisteBtn();

    void OnDestroy() override;

protected:
    void InitView() override;

private:
    // The Ref is passed by value and so lives in the coroutine frame, where a bare this could
    // dangle across a co_await. Code that resumes after a wait should test it before using the
    // view.
    static platform::Task<void> Login(engine::Ref<EmailLoginRegisteView> self);
    static platform::Task<void> Registe(engine::Ref<EmailLoginRegisteView> self);
    void SeePair(bool login, bool reveal);
    engine::Ref<engine::GameObject> loginRedMark_;
    engine::Ref<engine::GameObject> registeRedMark_;
    bool subscribed_ = false;
};

}  // namespace Tandelle::Services::Accounts
