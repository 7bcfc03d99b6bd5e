/*
 * Runs the panel where a player resets a password, with a code row that appears only for phone
 * accounts. InitView finds the controls and must run before the other methods, which use them
 * unchecked. ShowView fills in the account, the buttons start the SendSms and Confirm coroutines
 * through AccountSdkController, and HideView wipes the inputs. Leaving by exit or by a successful
 * reset goes through Leave, which picks the next panel from the login state. The resend countdown
 * and the mismatch marks arrive through class-wide lists that hold this view until OnDestroy.
 */
#include "services/accounts/Features/Accounts/Views/AccountChangePasswordView.h"

#include "engine/Debug.h"
#include "services/accounts/Features/Accounts/AccountSdkController.h"
#include "services/accounts/Features/Accounts/Views/AccountSdkUIFacade.h"
#include "services/accounts/Features/Accounts/Views/ViewSupport.h"
#include "services/accounts/Utils/EventSystem.h"
#include "services/accounts/Utils/RegexUtil.h"
#include "services/accounts/Utils/UI/CloudSaveUiUtil.h"
#include "services/accounts/Utils/UI/CommonUiUtil.h"
#include "services/accounts/Utils/UI/UiUtil.h"
#include "task/MainThreadDispatcher.h"
#include "ui/Text.h"

namespace Tandelle::Services::Accounts {

using Utils::CloudSaveUiUtil;
using Utils::CommonUiUtil;
using Utils::EventSystem;
using Utils::NewUIEventEnum;
using Utils::UiUtil;
using Views::Child;

namespace {

// A missing manager counts as not logged in, and so does an account still in Registing, so in both
// cases Leave opens the login panel.
bool BeforeLogin() {
    const auto manager = Views::Manager();
    if (!manager) return true;
    const auto status = manager->State->Status;
    return status == LoginStatus::UnLogin || status == LoginStatus::Registing;
}

// Without a manager the answer is false, and the panel is then set up for e-mail accounts only.
bool AcceptsPhoneLogin() {
    const auto manager = Views::Manager();
    return manager && manager->AcceptLoginType(CoreKit::Config::UniversalSdkType::Phone);
}

// Back to where the player came from: the login panel before a login, the account data after.
void Leave(const std::string& account) {
    // The account travels with the event: Confirm passes the one just reset, the exit button an
    // empty string.
    if (BeforeLogin()) {
        EventSystem::Broadcast<std::string>(NewUIEventEnum::OpenLoginView, account, false);
        return;
    }
    // With no facade there is no panel to open, and the player is left with this one closed.
    if (auto facade = AccountSdkUIFacade::GetAccountSdkUIFacade()) facade->ClickDataBtn();
}

}  // namespace

// Covers a view destroyed without an earlier OnDestroy call; when there was one, subscribed_ is
// already false and this does nothing.
AccountChangePasswordView::~AccountChangePasswordView() { OnDestroy(); }

// Finds the controls, wires them, subscribes to the shared lists and sets the labels. The base
// InitView runs last, once the controls are ready.
void AccountChangePasswordView::InitView() {
    auto& root = transform();
    T3Logo = Child<platform::Image>(root, "Title/vn_cp_icon");
    ExitBtn = Child<platform::Button>(root, "Title/ExitBtn");
    ConfirmChangePasswordBtn = Child<platform::Button>(root, "Content/ConfirmChangePasswordBtn");
    AccountInputField = Child<platform::InputField>(root, "Content/AccountInputField");
    SendSmsContentGa = Child<engine::GameObject>(root, "Content/SendSmsContent");
    SendSmsInputField = Child<platform::InputField>(SendSmsContentGa->transform(), "SmsInputField");
    SendSmsBtn = Child<platform::Button>(SendSmsContentGa->transform(), "SendSmsBtn");
    PasswordInputField = Child<platform::InputField>(root, "Content/PasswordContent/PasswordInputField");
    ConfirmPasswordInputField = Child<platform::InputField>(root, "Content/ConfirmPasswordInputField");
    PasswordSeeBtn = Child<platform::Button>(root, "Content/PasswordContent/See");
    PasswordNotSeeBtn = Child<platform::Button>(root, "Content/PasswordContent/NotSee");
    // Both password fields have a child named DiffImage, so the search starts at the field itself
    // and not at the root.
    PasswordDiffGa = Child<engine::GameObject>(PasswordInputField->transform(), "DiffImage");
    ConfirmPasswordDiffGa = Child<engine::GameObject>(ConfirmPasswordInputField->transform(), "DiffImage");

    const auto manager = Views::Manager();
    // A missing manager, config, profile or VNLogo entry ends in a hidden logo; only an entry
    // marked Required shows it.
    const auto& profiles = manager && manager->Config ? manager->Config->Distro.Profiles : std::nullopt;
    T3Logo->gameObject().SetActive(profiles && profiles->VNLogo && profiles->VNLogo->Required);

    // Both sprites are read before ResumeResendWait is called below, because it takes them as
    // arguments.
    if (auto* image = SendSmsBtn->image()) NormalSprite = image->sprite();
    HideSprite = Child<platform::Image>(SendSmsBtn->transform(), "DisableImage")->sprite();

    // Without phone login the listener is never added, so the code row hidden below stays hidden
    // and the placeholder asks for an e-mail address only.
    const bool phoneLogin = AcceptsPhoneLogin();
    if (phoneLogin)
        AccountInputField->onValueChanged.AddListener([this](const std::string& value) { AccountValueChange(value); });
    ExitBtn->onClick.AddListener([this] { ClickExitBtn(); });
    ConfirmChangePasswordBtn->onClick.AddListener([this] { ClickConfirmChangePasswordBtn(); });
    SendSmsBtn->onClick.AddListener([this] { ClickSendSmsBtn(); });
    PasswordSeeBtn->onClick.AddListener([this] { ClickPasswordSeeBtn(); });
    PasswordNotSeeBtn->onClick.AddListener([this] { ClickPasswordNotSeeBtn(); });

    SendSmsContentGa->SetActive(false);
    // These lists outlive the view and keep its pointer, so both entries must be removed before it
    // goes. The flag is set after both are added and tells OnDestroy that there is something to
    // remove.
    CommonUiUtil::WaitSmsTextAction.Add(this, &AccountChangePasswordView::ShowSmsIntervalText);
    CloudSaveUiUtil::PasswordDiffAction.Add(this, &AccountChangePasswordView::PasswordDiffAction);
    subscribed_ = true;
    PasswordDiffGa->SetActive(false);
    ConfirmPasswordDiffGa->SetActive(false);

    Views::ResumeResendWait(SendSmsBtn, NormalSprite, HideSprite);

    CloudSaveUiUtil::AddLocalize(Child<platform::Text>(root, "Title/Text"), "cloudsave/reset_password");
    CloudSaveUiUtil::AddLocalize(Child<platform::Text>(AccountInputField->transform(), "Placeholder"),
                                 phoneLogin ? "cloudsave/cell_number_or_email" : "cloudsave/email");
    CloudSaveUiUtil::AddLocalize(Child<platform::Text>(SendSmsInputField->transform(), "Placeholder"),
                                 "cloudsave/enter_verification_code");
    CloudSaveUiUtil::AddLocalize(Child<platform::Text>(SendSmsBtn->transform(), "Text"), "cloudsave/send_sms");
    CloudSaveUiUtil::AddLocalize(Child<platform::Text>(PasswordInputField->transform(), "Placeholder"),
                                 "cloudsave/password");
    CloudSaveUiUtil::AddLocalize(Child<platform::Text>(ConfirmPasswordInputField->transform(), "Placeholder"),
                                 "cloudsave/re_enter_password");
    CloudSaveUiUtil::AddLocalize(Child<platform::Text>(ConfirmChangePasswordBtn->transform(), "Text"),
                                 "cloudsave/reset_password");

    SendSmsInputField->onValueChanged.AddListener(
        [this](const std::string& text) { UiUtil::LimitInputFieldLength(*SendSmsInputField, text, 6); });
    ClickPasswordSeeBtn();  // masked, whatever the template showed
    BaseUIView::InitView();
}

// Does nothing when InitView never ran or the entries are already gone, so repeated calls are
// harmless.
void AccountChangePasswordView::OnDestroy() {
    if (!subscribed_) return;
    CommonUiUtil::WaitSmsTextAction.Remove(this, &AccountChangePasswordView::ShowSmsIntervalText);
    CloudSaveUiUtil::PasswordDiffAction.Remove(this, &AccountChangePasswordView::PasswordDiffAction);
    subscribed_ = false;
}

// The first object, if present, is the account to prefill.
void AccountChangePasswordView::ShowView(const Utils::UI::ViewObjects& objects) {
    BaseUIView::ShowView(objects);
    for (const auto& field : {AccountInputField, SendSmsInputField, PasswordInputField, ConfirmPasswordInputField})
        field->ForceLabelUpdate();
    // The pointer form of any_cast gives null on a type mismatch instead of throwing. Only an
    // exact std::string is accepted: a string literal stored in the object would leave the field
    // empty.
    const auto* account = objects.empty() ? nullptr : std::any_cast<std::string>(&objects.front());
    AccountInputField->SetText(account ? *account : std::string());
    const auto manager = Views::Manager();
    // Set again on every show, since the login state can change in between. A logged-in player
    // can't edit the account and so resets the password of the one passed in.
    AccountInputField->SetReadOnly(manager && manager->HasLoggedIn());
    // The countdown lives on the button and stops while the panel is hidden: take it up again.
    Views::ResumeResendWait(SendSmsBtn, NormalSprite, HideSprite);
}

// Clears the passwords and the code so that they don't reappear at the next show. Callers that
// still need a field's text must read it first, as Confirm does.
void AccountChangePasswordView::HideView(const Utils::UI::ViewObjects& objects) {
    BaseUIView::HideView(objects);
    for (const auto& field : {AccountInputField, SendSmsInputField, PasswordInputField, ConfirmPasswordInputField})
        field->SetText("");
}

// Follows the text as it changes: a phone number shows the code row, an e-mail address hides it
// again.
void AccountChangePasswordView::AccountValueChange(const std::string& value) {
    SendSmsContentGa->SetActive(Utils::RegexUtil::IsPhoneNumber(value));
}

// The task is dropped and nobody awaits it, which is why SendSms catches its own exceptions.
void AccountChangePasswordView::ClickSendSmsBtn() { (void)SendSms(engine::Ref<AccountChangePasswordView>(this)); }

// Static, with the view taken by value: the coroutine frame then owns its own reference across the
// await, where a plain this could dangle. The result pair is ignored because the controller shows
// the messages.
platform::Task<void> AccountChangePasswordView::SendSms(engine::Ref<AccountChangePasswordView> self) {
    try {
        (void)co_await AccountSdkController::SendSmsCode(self->AccountInputField->text());
    } catch (...) {
        engine::Debug::LogException(std::current_exception());
    }
}

void AccountChangePasswordView::ClickConfirmChangePasswordBtn() {
    (void)Confirm(engine::Ref<AccountChangePasswordView>(this));
}

// Submits the reset and, on success, closes the panel and moves on. On a refusal the panel stays
// open with its inputs, so the player can correct them.
platform::Task<void> AccountChangePasswordView::Confirm(engine::Ref<AccountChangePasswordView> self) {
    try {
        const AccountPair result = co_await AccountSdkController::CommonChangePassword(
            self->AccountInputField->text(), self->PasswordInputField->text(), self->ConfirmPasswordInputField->text(),
            self->SendSmsInputField->text());
        // The controls below may be touched on the main thread only, and the await above may
        // resume elsewhere.
        co_await platform::OnMainThread();
        // The view can be destroyed while the request runs, so the reference is tested before any
        // field is used.
        if (!self || !result.first) co_return;
        // Copied before HideView empties the field; read afterwards, it would hand Leave an empty
        // account.
        const std::string account = self->AccountInputField->text();
        self->HideView({});
        Leave(account);
    } catch (...) {
        engine::Debug::LogException(std::current_exception());
    }
}

void AccountChangePasswordView::ClickExitBtn() {
    HideView({});
    Leave("");
}

// Masks both password fields together and swaps the buttons, so that one of the two is showing at
// a time. InitView relies on this for the starting state.
void AccountChangePasswordView::ClickPasswordSeeBtn() {
    UiUtil::SetInputFieldInvisible(*PasswordInputField);
    UiUtil::SetInputFieldInvisible(*ConfirmPasswordInputField);
    PasswordSeeBtn->gameObject().SetActive(false);
    PasswordNotSeeBtn->gameObject().SetActive(true);
}

void AccountChangePasswordView::ClickPasswordNotSeeBtn() {
    UiUtil::SetInputFieldVisible(*PasswordInputField);
    UiUtil::SetInputFieldVisible(*ConfirmPasswordInputField);
    PasswordSeeBtn->gameObject().SetActive(true);
    PasswordNotSeeBtn->gameObject().SetActive(false);
}

// Has no Active() test, unlike PasswordDiffAction, so the button is updated on a hidden panel too.
void AccountChangePasswordView::ShowSmsIntervalText(float seconds) {
    CloudSaveUiUtil::ShowIntervalBtnText(seconds, SendSmsBtn, {}, NormalSprite, HideSprite);
}

// The list is class-wide and also reaches this panel while it is hidden; the marks flash only when
// it is active.
void AccountChangePasswordView::PasswordDiffAction() {
    if (Active()) Views::FlashMismatchMarks(*this, PasswordDiffGa, ConfirmPasswordDiffGa);
}

}  // namespace Tandelle::Services::Accounts
