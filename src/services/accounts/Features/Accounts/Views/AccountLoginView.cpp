/*
 * Runs the account and password login form. InitView binds the widgets and adapts them to the
 * login and registration types the manager accepts; ShowView then prepares each opening and may
 * start a login from stored credentials without a click. A press on the login button passes the
 * privacy check before the Login coroutine calls the controller, and success hides the form, which
 * also wipes the password. Moves to other forms and the closing of this one are announced as UI
 * events.
 */
#include "services/accounts/Features/Accounts/Views/AccountLoginView.h"

#include "engine/Debug.h"
#include "services/accounts/Features/Accounts/AccountSdkController.h"
#include "services/accounts/Features/Accounts/Views/ViewSupport.h"
#include "services/accounts/Utils/EventSystem.h"
#include "services/accounts/Utils/UI/CloudSaveUiUtil.h"
#include "services/accounts/Utils/UI/UiUtil.h"
#include "task/MainThreadDispatcher.h"
#include "text/Format.h"

namespace Tandelle::Services::Accounts {

using Utils::CloudSaveUiUtil;
using Utils::EventSystem;
using Utils::NewUIEventEnum;
using Utils::UiUtil;
using Views::Child;

void AccountLoginView::InitView() {
    auto& root = transform();
    AccountInputField = Child<platform::InputField>(root, "AccountLoginContent/AccountContent/AccountInputField");
    PasswordInputField = Child<platform::InputField>(root, "AccountLoginContent/PasswordContent/PasswordInputField");
    LoginBtn = Child<platform::Button>(root, "AccountLoginContent/LoginBtn");
    GotoPhoneRegisteViewBtn = Child<platform::Button>(root, "AccountLoginContent/SundryContent/GotoPhoneRegisteViewBtn");
    GotoChangePasswordViewBtn =
        Child<platform::Button>(root, "AccountLoginContent/SundryContent/GotoChangePasswordViewBtn");
    ExitBtn = Child<platform::Button>(root, "Title/ExitBtn");
    PasswordSeeBtn = Child<platform::Button>(root, "AccountLoginContent/PasswordContent/PasswordSeeBtn");
    PasswordNotSeeBtn = Child<platform::Button>(root, "AccountLoginContent/PasswordContent/PasswordNotSeeBtn");
    PhoneLoginSprite = Child<platform::Image>(AccountInputField->transform(), "PhoneOnlyImage");
    PhoneOrEmailLoginSprite = Child<platform::Image>(AccountInputField->transform(), "Image");
    // The template supplies the node, and the component is added if it is not there yet. The
    // dropdown and the input field are linked both ways below: a chosen account is copied into the
    // field, and the dropdown knows which field it serves.
    accountDropdown = UiUtil::GetOrAddComponent<AccountDropdown>(
        *Child<engine::Transform>(root, "AccountLoginContent/AccountContent/AccountDropdown"));
    PrivacyPolicyToggle = Child<platform::Toggle>(root, "AccountLoginContent/PrivacyTog");
    ShowPrivacyPolicyButton = Child<platform::Button>(PrivacyPolicyToggle->transform(), "Button");
    content = Child<engine::RectTransform>(root, "AccountLoginContent");
    redMark_ = Child<engine::GameObject>(*content, "PrivacyTog/Background_Red");

    accountDropdown->OnValueChange.AddListener([this](const std::string& account) { AccountInputField->SetText(account); });
    accountDropdown->TargetInputField = AccountInputField;

    const auto manager = Views::Manager();
    // A view that may not be closed loses its exit button. This is decided once, during setup, so
    // a later change of the flag does not bring the button back.
    if (manager && !manager->State->View.Closable) ExitBtn->gameObject().SetActive(false);
    // Without a manager this is false, which selects the phone-only icon. Exactly one of the two
    // icons is visible.
    const bool email = manager && manager->AcceptLoginType(UniversalSdkType::Email);
    PhoneLoginSprite->gameObject().SetActive(!email);
    PhoneOrEmailLoginSprite->gameObject().SetActive(email);

    ShowPrivacyPolicyButton->onClick.AddListener([] {
        if (const auto m = Views::Manager()) m->Events.ShowPrivacyPolicy();
    });
    // Accepting the policy removes the red warning at once; unticking does not bring it back,
    // since that is left to a refused login click.
    PrivacyPolicyToggle->onValueChanged.AddListener([this](bool on) {
        if (on && redMark_) redMark_->SetActive(false);
    });
    LoginBtn->onClick.AddListener([this] { ClickLoginBtn(); });
    GotoPhoneRegisteViewBtn->onClick.AddListener([this] { ClickGotoPhoneRegisteViewBtn(); });
    GotoChangePasswordViewBtn->onClick.AddListener([this] { ClickGotoChangePasswordViewBtn(); });
    ExitBtn->onClick.AddListener([this] { ClickExitBtn(); });
    PasswordSeeBtn->onClick.AddListener([this] { ClickPasswordSeeBtn(); });
    PasswordNotSeeBtn->onClick.AddListener([this] { ClickPasswordNotSeeBtn(); });

    CloudSaveUiUtil::AddLocalize(Child<platform::Text>(root, "Title/Text"), "cloudsave/account_login");
    const bool phoneRegister = manager && manager->AcceptRegisterType(UniversalSdkType::Phone);
    const bool emailRegister = manager && manager->AcceptRegisterType(UniversalSdkType::Email);
    // The hint names what can be registered: both types give the combined text, a single one gives
    // its own. With neither, the pointer is null and the template's text stays.
    const char* placeholder = phoneRegister && emailRegister ? "cloudsave/cell_number_or_email"
                              : phoneRegister                ? "cloudsave/cell_number"
                              : emailRegister                ? "cloudsave/email"
                                                             : nullptr;
    if (placeholder)
        CloudSaveUiUtil::AddLocalize(Child<platform::Text>(AccountInputField->transform(), "Placeholder"), placeholder);
    CloudSaveUiUtil::AddLocalize(Child<platform::Text>(PasswordInputField->transform(), "Placeholder"),
                                 "cloudsave/enter_password");
    CloudSaveUiUtil::AddLocalize(Child<platform::Text>(LoginBtn->transform(), "Text"), "cloudsave/login");
    CloudSaveUiUtil::AddLocalize(Child<platform::Text>(GotoPhoneRegisteViewBtn->transform(), "Text"),
                                 "cloudsave/cell_number_fast_registe");
    CloudSaveUiUtil::AddLocalize(Child<platform::Text>(GotoChangePasswordViewBtn->transform(), "Text"),
                                 "cloudsave/forget_password");
    ClickPasswordSeeBtn();  // masked, whatever the template showed
    BaseUIView::InitView();
}

void AccountLoginView::ShowView(const Utils::UI::ViewObjects& objects) {
    BaseUIView::ShowView(objects);
    AccountInputField->ForceLabelUpdate();
    PasswordInputField->ForceLabelUpdate();
    const bool editable = Views::PasswordEditable();
    GotoChangePasswordViewBtn->gameObject().SetActive(editable);
    engine::Debug::Log(platform::Format("set GotoChangePasswordViewBtn status: {0}", editable));
    PrivacyPolicyToggle->gameObject().SetActive(Views::ShowPrivacyPolicy());
    const auto manager = Views::Manager();
    // With OAuth as the sole login route there is nothing to type here, so the form is hidden
    // again straight away. The call names the base class and so skips this class's own HideView
    // with its password reset; the rest of this method still runs.
    if (manager && manager->OnlyLoginByOAuth() && !manager->HasLoggedIn()) BaseUIView::HideView(objects);
    // Prefills from the remembered accounts just when the field is empty, so an account that was
    // typed, or set through SetAccount, survives reopening.
    if (AccountInputField->text().empty()) accountDropdown->InvokeFirstValue();
    // Consent is asked for again on each opening, so a tick from an earlier one does not carry
    // over.
    PrivacyPolicyToggle->SetIsOn(false);
    bShake = false;
    // Both conditions are needed: an account already logged in is not logged in twice, and without
    // stored credentials the form waits for input.
    if (Views::NotLoggedIn() && Views::HasStoredLogin()) {
        // The outcome is shown to the player by the controller.
        (void)AccountSdkController::DefaultLogin();
    }
}

// The password is wiped and masked again so that it does not reappear at the next opening. The
// account name is kept on purpose for ShowView and for the password form.
void AccountLoginView::HideView(const Utils::UI::ViewObjects& objects) {
    BaseUIView::HideView(objects);
    PasswordInputField->SetText("");
    ClickPasswordSeeBtn();
}

void AccountLoginView::AddUsedAccounts(const std::string& account) { accountDropdown->AddAccounts(account); }

void AccountLoginView::SetAccount(const std::string& account) { AccountInputField->SetText(account); }

// The two buttons show the present state, not the action: PasswordSeeBtn is visible while the
// password is readable, and pressing it masks the text. Exactly one of the pair is active after
// either handler.
void AccountLoginView::ClickPasswordSeeBtn() {
    UiUtil::SetInputFieldInvisible(*PasswordInputField);
    PasswordSeeBtn->gameObject().SetActive(false);
    PasswordNotSeeBtn->gameObject().SetActive(true);
}

void AccountLoginView::ClickPasswordNotSeeBtn() {
    UiUtil::SetInputFieldVisible(*PasswordInputField);
    PasswordSeeBtn->gameObject().SetActive(true);
    PasswordNotSeeBtn->gameObject().SetActive(false);
}

void AccountLoginView::ClickLoginBtn() {
    // The tick is demanded just when the policy applies, because otherwise the toggle is hidden
    // and the player could not set it. A refusal flashes the red mark and sends nothing.
    if (Views::ShowPrivacyPolicy() && !PrivacyPolicyToggle->isOn()) {
        TwinkleRedStroke();
        return;
    }
    (void)Login(engine::Ref<AccountLoginView>(this));
}

// The inputs are read before the wait, so edits made meanwhile do not affect this attempt. The
// view may be destroyed during the call, hence the counted reference and the test after returning
// to the main thread. A failed login leaves the form open with its contents for another try.
platform::Task<void> AccountLoginView::Login(engine::Ref<AccountLoginView> self) {
    try {
        const AccountPair result =
            co_await AccountSdkController::EmailOrPhoneLogin(self->AccountInputField->text(), self->PasswordInputField->text());
        co_await platform::OnMainThread();
        if (!self) co_return;
        if (result.first) self->HideView({});
        Views::LogResult("Login result", result);
    } catch (...) {
        engine::Debug::LogException(std::current_exception());
    }
}

void AccountLoginView::ClickGotoPhoneRegisteViewBtn() {
    // When registration is refused the player stays on this form, so the check has to come before
    // hiding it.
    if (Views::RefuseClosedRegistration()) return;
    HideView({});
    EventSystem::Broadcast(NewUIEventEnum::OpenPhoneRegisteView, false);
}

void AccountLoginView::ClickGotoChangePasswordViewBtn() {
    HideView({});
    // Carries the typed account over to the password form. Reading it after HideView works because
    // hiding clears the password field alone.
    EventSystem::Broadcast<std::string>(NewUIEventEnum::OpenChangeAccountPasswordView, AccountInputField->text(), false);
}

// Announces the wish to close instead of hiding the form directly, leaving the closing to whoever
// handles the event.
void AccountLoginView::ClickExitBtn() { EventSystem::Broadcast(NewUIEventEnum::CloseLoginView, false); }

void AccountLoginView::TwinkleRedStroke() {
    // The coroutine receives the address of bShake, a member of this view, so it must not run on
    // after the view is gone. ShowView resets the flag at each opening.
    StartCoroutine(Views::TwinkleRedStroke(content, redMark_, PrivacyPolicyToggle, &bShake));
}

void AccountLoginView::OnDestroy() {
    // Passes the teardown on by hand when the dropdown exists but is not active and enabled; an
    // active one gets no call from here.
    if (accountDropdown && !accountDropdown->isActiveAndEnabled()) accountDropdown->OnDestroy();
}

}  // namespace Tandelle::Services::Accounts
