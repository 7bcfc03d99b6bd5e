/*
 * Runs an e-mail panel with two pages, login and registration, of which one is active at a time.
 * InitView resolves the controls and wires them; each ShowView returns to the login page, empties
 * the password fields and clears the consent toggles. The buttons start the Login and Registe
 * coroutines, which read the fields and call AccountSdkController. Login does not close the panel
 * itself: that happens in OnLoginResult, which hears of a success through the LoginResultAction
 * hook. InitView must have run before the other methods, since they use the controls unchecked.
 */
#include "services/accounts/Features/Accounts/Views/EmailLoginRegisteView.h"

#include "engine/Debug.h"
#include "services/accounts/Features/Accounts/AccountSdkController.h"
#include "services/accounts/Features/Accounts/SdkEvents.h"
#include "services/accounts/Features/Accounts/Views/ViewSupport.h"
#include "services/accounts/Features/Localize/Localization.h"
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

// OnDestroy may have run already; subscribed_ keeps the hooks from being removed twice.
EmailLoginRegisteView::~EmailLoginRegisteView() { OnDestroy(); }

void EmailLoginRegisteView::InitView() {
    auto& root = transform();
    TitleText = Child<platform::Text>(root, "Title/Text");
    ExitBtn = Child<platform::Button>(root, "Title/ExitBtn");
    const auto manager = Views::Manager();
    // The exit button is hidden only when a manager exists and says the view is not closable.
    if (manager && !manager->State->View.Closable) ExitBtn->gameObject().SetActive(false);
    T3Logo = Child<platform::Image>(root, "Title/vn_cp_icon");
    // Hidden first, then shown again only if the whole chain from manager to VNLogo is present and
    // marked Required, so a gap anywhere leaves the logo off.
    T3Logo->gameObject().SetActive(false);
    if (manager && manager->Config && manager->Config->Distro.Profiles && manager->Config->Distro.Profiles->VNLogo &&
        manager->Config->Distro.Profiles->VNLogo->Required)
        T3Logo->gameObject().SetActive(true);

    FirstInfoView = Child<engine::Transform>(root, "EmailLoginRegisteContent/FirstInfoView");
    LoginView = Child<engine::Transform>(root, "EmailLoginRegisteContent/LoginView");
    RegisteView = Child<engine::Transform>(root, "EmailLoginRegisteContent/RegisteView");
    // Controls are looked up from their own page's root, because both pages use the same child
    // names, such as PrivacyTog.
    auto& login = *LoginView;
    auto& registe = *RegisteView;
    RegisteViewBtn = Child<platform::Button>(login, "RegisteViewBtn");
    LoginEmailInputField = Child<platform::InputField>(login, "LoginEmailInputField");
    LoginPasswordInputField = Child<platform::InputField>(login, "LoginPasswordInputField");
    LoginBtn = Child<platform::Button>(login, "LoginBtn");
    GotoChangePasswordBtn = Child<platform::Button>(login, "GotoChangePasswordBtn");
    RegisteBtn = Child<platform::Button>(registe, "RegisteBtn");
    RegisteEmailInputField = Child<platform::InputField>(registe, "RegisteEmailContent/RegisteEmailInputField");
    RegistePasswordInputField = Child<platform::InputField>(registe, "RegistePasswordContent/RegistePasswordInputField");
    RegisteConfirmPasswordInputField = Child<platform::InputField>(registe, "RegisteConfirmPasswordInputField");
    RegistePasswordSeeBtn = Child<platform::Button>(registe, "RegistePasswordContent/See");
    RegistePasswordNotSeeBtn = Child<platform::Button>(registe, "RegistePasswordContent/NotSee");
    LoginPasswordSeeBtn = Child<platform::Button>(login, "See");
    LoginPasswordNotSeeBtn = Child<platform::Button>(login, "NotSee");
    accountDropdown = UiUtil::GetOrAddComponent<AccountDropdown>(*Child<engine::Transform>(login, "AccountDropdown"));
    PasswordDiffGa = Child<engine::GameObject>(RegistePasswordInputField->transform(), "DiffImage");
    ConfirmPasswordDiffGa = Child<engine::GameObject>(RegisteConfirmPasswordInputField->transform(), "DiffImage");
    ExplainText = Child<platform::Text>(registe, "RegisteEmailContent/Explain");
    InfoBtn = UiUtil::GetOrAddComponent<Utils::UI::LongTouch>(*Child<engine::Transform>(registe, "RegisteEmailContent/infoBtn"));
    LoginPrivacyPolicyToggle = Child<platform::Toggle>(login, "PrivacyTog");
    LoginShowPrivacyPolicyButton = Child<platform::Button>(LoginPrivacyPolicyToggle->transform(), "Button");
    RegistePrivacyPolicyToggle = Child<platform::Toggle>(registe, "PrivacyTog");
    RegisteShowPrivacyPolicyButton = Child<platform::Button>(RegistePrivacyPolicyToggle->transform(), "Button");
    loginRedMark_ = Child<engine::GameObject>(login, "PrivacyTog/Background_Red");
    registeRedMark_ = Child<engine::GameObject>(registe, "PrivacyTog/Background_Red");
    // Links the drop-down to the login address field only; the registration page has no account
    // list.
    accountDropdown->TargetInputField = LoginEmailInputField;

    PasswordDiffGa->SetActive(false);
    ConfirmPasswordDiffGa->SetActive(false);
    ExplainText->gameObject().SetActive(false);

    // Ticking the box clears the red mark left by TwinkleRedStroke. Unticking does not bring the
    // mark back.
    LoginPrivacyPolicyToggle->onValueChanged.AddListener([this](bool on) {
        if (on && loginRedMark_) loginRedMark_->SetActive(false);
    });
    RegistePrivacyPolicyToggle->onValueChanged.AddListener([this](bool on) {
        if (on && registeRedMark_) registeRedMark_->SetActive(false);
    });
    // ClickLoginBtn and ClickRegisteBtn test the same ShowPrivacyPolicy condition, so a toggle
    // hidden here does not block its button.
    LoginPrivacyPolicyToggle->gameObject().SetActive(Views::ShowPrivacyPolicy());
    RegistePrivacyPolicyToggle->gameObject().SetActive(Views::ShowPrivacyPolicy());
    GotoChangePasswordBtn->gameObject().SetActive(Views::PasswordEditable());

    ExitBtn->onClick.AddListener([this] { ClickExitBtn(); });
    RegisteViewBtn->onClick.AddListener([this] { ClickRegisteViewBtn1(); });
    LoginBtn->onClick.AddListener([this] { ClickLoginBtn(); });
    GotoChangePasswordBtn->onClick.AddListener([this] { ClickGotoChangePasswordBtn(); });
    LoginPasswordSeeBtn->onClick.AddListener([this] { ClickLoginPasswordSeeBtn(); });
    LoginPasswordNotSeeBtn->onClick.AddListener([this] { ClickLoginPasswordNotSeeBtn(); });
    RegistePasswordSeeBtn->onClick.AddListener([this] { ClickRegistePasswordSeeBtn(); });
    RegistePasswordNotSeeBtn->onClick.AddListener([this] { ClickRegistePasswordNotSeeBtn(); });
    RegisteBtn->onClick.AddListener([this] { ClickRegisteBtn(); });
    // A single callback slot, assigned rather than added to: true arrives while the button is held
    // and shows the explanation, false hides it.
    InfoBtn->onLongTouch = [this](bool on) { ExplainTextLongTouchAction(on); };
    accountDropdown->OnValueChange.AddListener([this](const std::string& account) { LoginEmailInputField->SetText(account); });

    // These three lists live outside the view and are given its raw pointer, so OnDestroy must
    // take the entries out again. subscribed_ records that there is something to remove.
    SdkEvents::LoginResultAction.Add(this, &EmailLoginRegisteView::OnLoginResult);
    CloudSaveUiUtil::SetRegisteViewAccountAction.Add(this, &EmailLoginRegisteView::SetRegisteViewAccount);
    CloudSaveUiUtil::PasswordDiffAction.Add(this, &EmailLoginRegisteView::PasswordDiffAction);
    subscribed_ = true;
    // Captures nothing and looks the manager up at the moment of the click, so one lambda serves
    // both pages and does nothing while there is no manager.
    const auto privacy = [] {
        if (const auto m = Views::Manager()) m->Events.ShowPrivacyPolicy();
    };
    LoginShowPrivacyPolicyButton->onClick.AddListener(privacy);
    RegisteShowPrivacyPolicyButton->onClick.AddListener(privacy);

    // Takes a path below one page and a localization key, and ties that text to the key.
    const auto localize = [](const engine::Ref<engine::Transform>& at, const char* path, const char* term) {
        CloudSaveUiUtil::AddLocalize(Child<platform::Text>(*at, path), term);
    };
    const engine::Ref<engine::Transform> loginAt(login);
    const engine::Ref<engine::Transform> registeAt(registe);
    localize(loginAt, "LoginEmailInputField/Placeholder", "cloudsave/email");
    localize(loginAt, "LoginPasswordInputField/Placeholder", "cloudsave/password");
    localize(loginAt, "GotoChangePasswordBtn/Text", "cloudsave/forget_password");
    localize(loginAt, "RegisteViewBtn/Text", "cloudsave/registe");
    localize(loginAt, "LoginBtn/Text", "cloudsave/login");
    localize(registeAt, "RegisteEmailContent/RegisteEmailInputField/Placeholder", "cloudsave/email");
    localize(registeAt, "RegistePasswordContent/RegistePasswordInputField/Placeholder", "cloudsave/password");
    localize(registeAt, "RegisteConfirmPasswordInputField/Placeholder", "cloudsave/re_enter_password");
    localize(registeAt, "RegisteBtn/Text", "cloudsave/registe");
    // Masked, whatever the template showed.
    ClickLoginPasswordSeeBtn();
    ClickRegistePasswordSeeBtn();
    BaseUIView::InitView();
}

// Can be reached from the facade, the engine and the destructor, so the hook removal is guarded to
// run once.
void EmailLoginRegisteView::OnDestroy() {
    if (subscribed_) {
        SdkEvents::LoginResultAction.Remove(this, &EmailLoginRegisteView::OnLoginResult);
        CloudSaveUiUtil::SetRegisteViewAccountAction.Remove(this, &EmailLoginRegisteView::SetRegisteViewAccount);
        CloudSaveUiUtil::PasswordDiffAction.Remove(this, &EmailLoginRegisteView::PasswordDiffAction);
        subscribed_ = false;
    }
    // The engine tears down a drop-down that is active and enabled; one that is not gets its
    // tear-down from here.
    if (accountDropdown && !accountDropdown->isActiveAndEnabled()) accountDropdown->OnDestroy();
}

void EmailLoginRegisteView::ShowView(const Utils::UI::ViewObjects& objects) {
    BaseUIView::ShowView(objects);
    for (const auto& field : {LoginEmailInputField, LoginPasswordInputField, RegisteEmailInputField,
                              RegistePasswordInputField, RegisteConfirmPasswordInputField})
        field->ForceLabelUpdate();
    const auto manager = Views::Manager();
    // In OAuth-only mode with nobody logged in, the panel just shown is hidden again. The method
    // does not return here, so the reset below still happens.
    if (manager && manager->OnlyLoginByOAuth() && !manager->HasLoggedIn()) BaseUIView::HideView(objects);
    ClickLoginViewBtn2();
    InitInputField();
    // Tried only when nobody is logged in and a stored login exists. The returned task is dropped,
    // so ShowView goes on without waiting for the outcome.
    if (Views::NotLoggedIn() && Views::HasStoredLogin()) (void)AccountSdkController::DefaultLogin();
    // Asked again on each show, as the answer may have changed since InitView.
    GotoChangePasswordBtn->gameObject().SetActive(Views::PasswordEditable());
    // Consent does not carry over: the user has to tick the box again each time the panel opens.
    LoginPrivacyPolicyToggle->SetIsOn(false);
    RegistePrivacyPolicyToggle->SetIsOn(false);
    bShake = false;
}

// The drop-down supplies the starting address through its value listener, while the passwords and
// the whole registration form start empty.
void EmailLoginRegisteView::InitInputField() {
    accountDropdown->InvokeFirstValue();
    LoginPasswordInputField->SetText("");
    RegisteEmailInputField->SetText("");
    RegistePasswordInputField->SetText("");
    RegisteConfirmPasswordInputField->SetText("");
}

// Wipes the passwords and masks their fields again, so neither is left over for the next opening.
// The e-mail fields are kept on purpose of the callers: ClickGotoChangePasswordBtn reads the
// address after hiding the panel.
void EmailLoginRegisteView::HideView(const Utils::UI::ViewObjects& objects) {
    BaseUIView::HideView(objects);
    LoginPasswordInputField->SetText("");
    RegistePasswordInputField->SetText("");
    RegisteConfirmPasswordInputField->SetText("");
    ClickLoginPasswordSeeBtn();
    ClickRegistePasswordSeeBtn();
}

void EmailLoginRegisteView::SetAccount(const std::string& account) { LoginEmailInputField->SetText(account); }
void EmailLoginRegisteView::AddUsedAccounts(const std::string& account) { accountDropdown->AddAccounts(account); }
// Only stored here; ClickRegisteViewBtn1 moves it into the registration form the next time that
// page opens.
void EmailLoginRegisteView::SetRegisteViewAccount(const std::string& account) { suggestRegisteAccount = account; }

void EmailLoginRegisteView::PasswordDiffAction() {
    // The hook reaches the panel even while it is hidden, so the marks flash only when the panel
    // is active.
    if (Active()) Views::FlashMismatchMarks(*this, PasswordDiffGa, ConfirmPasswordDiffGa);
}

void EmailLoginRegisteView::OnLoginResult(const AccountGenericResult& result) {
    // A success closes the panel whichever way the login was started. A failure leaves it open
    // with the entries intact, so the user can correct them.
    if (result.IsOk()) HideView({});
}

void EmailLoginRegisteView::ExplainTextLongTouchAction(bool isLongTouch) {
    // The text is looked up on each press rather than once in InitView, so it follows the
    // localization in force at that moment.
    if (isLongTouch)
        ExplainText->SetText(Localization::Instance().GetNetLocalization("cloudsave/email_registe_tips1",
                                                                         "账号仅支持邮箱输入，且确保为有效正确的邮箱"));
    ExplainText->gameObject().SetActive(isLongTouch);
}

void EmailLoginRegisteView::ClickLoginViewBtn2() {
    RegisteView->gameObject().SetActive(false);
    LoginView->gameObject().SetActive(true);
    TitleText->SetText(Localization::Instance().GetNetLocalization("cloudsave/login", "登录"));
}

void EmailLoginRegisteView::ClickRegisteViewBtn1() {
    // Checked before anything is switched, so a refusal leaves the login page as it was.
    if (Views::RefuseClosedRegistration()) return;
    RegisteView->gameObject().SetActive(true);
    LoginView->gameObject().SetActive(false);
    // A suggestion is used once. The first opening after SetRegisteViewAccount fills the field and
    // clears the stored value; a second opening finds it empty and leaves the field alone.
    if (!suggestRegisteAccount.empty()) {
        RegisteEmailInputField->SetText(suggestRegisteAccount);
        suggestRegisteAccount.clear();
    }
    TitleText->SetText(Localization::Instance().GetNetLocalization("cloudsave/registe", "注册"));
}

void EmailLoginRegisteView::ClickExitBtn() {
    // The button doubles as a way back. From the registration page the first press returns to the
    // login page, and only a press made there broadcasts CloseCloudSaveView, which the facade
    // answers by hiding the current login panel.
    if (!LoginView->gameObject().activeSelf()) {
        ClickLoginViewBtn2();
        return;
    }
    EventSystem::Broadcast(NewUIEventEnum::CloseCloudSaveView, false);
}

// Sets the masking and the eye buttons as one step so they cannot disagree. With login true and
// reveal false, the login password is masked, LoginPasswordSeeBtn is hidden and
// LoginPasswordNotSeeBtn is shown. On the registration page a single pair of buttons governs both
// the password and its confirmation.
void EmailLoginRegisteView::SeePair(bool login, bool reveal) {
    const auto apply = [reveal](platform::InputField& field) {
        if (reveal)
            UiUtil::SetInputFieldVisible(field);
        else
            UiUtil::SetInputFieldInvisible(field);
    };
    if (login) {
        apply(*LoginPasswordInputField);
    } else {
        apply(*RegistePasswordInputField);
        apply(*RegisteConfirmPasswordInputField);
    }
    (login ? LoginPasswordSeeBtn : RegistePasswordSeeBtn)->gameObject().SetActive(reveal);
    (login ? LoginPasswordNotSeeBtn : RegistePasswordNotSeeBtn)->gameObject().SetActive(!reveal);
}

// Each handler is named after the button pressed, not the result: the See button is visible while
// the text is readable, so pressing it masks. InitView and HideView call the See handlers for that
// effect.
void EmailLoginRegisteView::ClickLoginPasswordSeeBtn() { SeePair(true, false); }
void EmailLoginRegisteView::ClickLoginPasswordNotSeeBtn() { SeePair(true, true); }
void EmailLoginRegisteView::ClickRegistePasswordSeeBtn() { SeePair(false, false); }
void EmailLoginRegisteView::ClickRegistePasswordNotSeeBtn() { SeePair(false, true); }

void EmailLoginRegisteView::TwinkleRedStroke(bool isLoginView) {
    // The parent of LoginView is the container of both pages, so the same panel is passed
    // whichever page is open; only the red mark and the toggle differ.
    auto panel = engine::Ref<engine::Transform>(LoginView->parent()).As<engine::RectTransform>();
    StartCoroutine(Views::TwinkleRedStroke(panel, isLoginView ? loginRedMark_ : registeRedMark_,
                                           isLoginView ? LoginPrivacyPolicyToggle : RegistePrivacyPolicyToggle, &bShake));
}

void EmailLoginRegisteView::ClickLoginBtn() {
    // Without consent nothing is sent: the missing tick is pointed out and the method stops. Where
    // no policy is shown, the toggle is not consulted.
    if (Views::ShowPrivacyPolicy() && !LoginPrivacyPolicyToggle->isOn()) {
        TwinkleRedStroke(true);
        return;
    }
    (void)Login(engine::Ref<EmailLoginRegisteView>(this));
}

// Both fields are read before the first suspension, and self is not touched after it, so no check
// for a destroyed view is needed here. Success reaches the panel through OnLoginResult.
platform::Task<void> EmailLoginRegisteView::Login(engine::Ref<EmailLoginRegisteView> self) {
    try {
        const AccountPair result = co_await AccountSdkController::EmailOrPhoneLogin(
            self->LoginEmailInputField->text(), self->LoginPasswordInputField->text());
        co_await platform::OnMainThread();
        Views::LogResult("Login result", result);
    } catch (...) {
        // The caller drops the task, so an exception has to be logged here or nobody would see it.
        engine::Debug::LogException(std::current_exception());
    }
}

void EmailLoginRegisteView::ClickRegisteBtn() {
    // Asked again although ClickRegisteViewBtn1 asked before, since registration may have closed
    // while the page was open.
    if (Views::RefuseClosedRegistration()) return;
    if (Views::ShowPrivacyPolicy() && !RegistePrivacyPolicyToggle->isOn()) {
        TwinkleRedStroke(false);
        return;
    }
    (void)Registe(engine::Ref<EmailLoginRegisteView>(this));
}

platform::Task<void> EmailLoginRegisteView::Registe(engine::Ref<EmailLoginRegisteView> self) {
    try {
        // Copied before the request, so the address put on the login page later is the one that
        // was registered, even if the field is edited meanwhile.
        const std::string email = self->RegisteEmailInputField->text();
        const AccountPair result = co_await AccountSdkController::EmailRegiste(
            email, "", self->RegistePasswordInputField->text(), self->RegisteConfirmPasswordInputField->text());
        // The continuation may resume on another thread; the view's controls are touched only
        // after this switch.
        co_await platform::OnMainThread();
        // The view may have been destroyed while the request was running, so the reference is
        // tested before its controls are used.
        if (!self) co_return;
        // On success the login page returns with the new address filled in. On failure the
        // registration page stays as the user left it.
        if (result.first) {
            self->ClickLoginViewBtn2();
            self->LoginEmailInputField->SetText(email);
        }
        Views::LogResult("ClickRegisteBtn result", result);
    } catch (...) {
        engine::Debug::LogException(std::current_exception());
    }
}

void EmailLoginRegisteView::ClickGotoChangePasswordBtn() {
    HideView({});
    // The address is read after HideView, which works because hiding clears the passwords but not
    // the e-mail field. The facade passes it on to the change-password view.
    EventSystem::Broadcast<std::string>(NewUIEventEnum::OpenChangeAccountPasswordView, LoginEmailInputField->text(), false);
}

}  // namespace Tandelle::Services::Accounts
