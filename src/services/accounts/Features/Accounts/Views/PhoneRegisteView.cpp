/*
 * Runs phone sign-up in two steps inside one view: an SMS code confirms the number, then a
 * password completes the registration. InitView finds the widgets and wires them, ShowView resets
 * the view to the first step, and SetStep swaps the two sub-panels. Each request is a coroutine
 * that awaits AccountSdkController, returns to the main thread and checks that the view still
 * exists before updating it. The number and code that passed verification are kept in fields, and
 * the registration call uses those. Subscriptions to shared actions made in InitView are dropped
 * in OnDestroy.
 */
#include "services/accounts/Features/Accounts/Views/PhoneRegisteView.h"

#include "corekit/Sdk/Config/SdkConfigManager.h"
#include "engine/Debug.h"
#include "services/accounts/Features/Accounts/AccountSdkController.h"
#include "services/accounts/Features/Accounts/Views/ViewSupport.h"
#include "services/accounts/Features/Localize/Localization.h"
#include "services/accounts/Utils/EventSystem.h"
#include "services/accounts/Utils/FrequentCheckUtil.h"
#include "services/accounts/Utils/RegexUtil.h"
#include "services/accounts/Utils/UI/CloudSaveUiUtil.h"
#include "services/accounts/Utils/UI/CommonUiUtil.h"
#include "services/accounts/Utils/UI/UiUtil.h"
#include "task/MainThreadDispatcher.h"
#include "text/Format.h"
#include "ui/Image.h"

namespace Tandelle::Services::Accounts {

using Utils::CloudSaveUiUtil;
using Utils::CommonUiUtil;
using Utils::EventSystem;
using Utils::NewUIEventEnum;
using Utils::UiUtil;
using Views::Child;

namespace {

// Fallbacks for the localized step line. The two differ only in where the bold colour tags sit:
// around step 1 until a code has been sent, around step 2 afterwards.
constexpr const char* kStep1Default = "<b><color=#F57884>1.输入手机号</color></b>>2.输入验证码>3.设置密码";
constexpr const char* kStep2Default = "1.输入手机号><b><color=#F57884>2.输入验证码</color></b>>3.设置密码";

std::string Text(const char* key, const char* fallback) {
    return Localization::Instance().GetNetLocalization(key, fallback);
}

}  // namespace

// OnDestroy may already have run by now; subscribed_ then turns this second call into a no-op.
PhoneRegisteView::~PhoneRegisteView() { OnDestroy(); }

// Child throws std::logic_error when a path or its widget is missing, so a change to the template
// has to keep these paths. Running this twice would attach the listeners a second time; ShowView
// calls it only while hasInitView is false.
void PhoneRegisteView::InitView() {
    auto& root = transform();
    auto steps = Child<engine::Transform>(root, "TwoStepRegiste");
    ReturnBtn = Child<platform::Button>(root, "Title/ExitBtn");
    ReturnBtn->onClick.AddListener([this] { ClickReturnBtn(); });
    // The parent of both steps is switched on once here, because SetStep toggles only the two
    // children and they cannot appear under an inactive parent.
    steps->gameObject().SetActive(true);
    TwoStep1Tran = Child<engine::Transform>(root, "TwoStepRegiste/Step1");
    TwoStep2Tran = Child<engine::Transform>(root, "TwoStepRegiste/Step2");
    auto& step1 = *TwoStep1Tran;
    auto& step2 = *TwoStep2Tran;
    TwoStep1PhoneNumberInputField = Child<platform::InputField>(step1, "PhoneNumberInputField");
    TwoStep1SmsInputField = Child<platform::InputField>(step1, "SmsInputField");
    TwoStep1SendSmsBtn = Child<platform::Button>(step1, "SendSmsBtn");
    TwoStep1ConfirmSmsBtn = Child<platform::Button>(step1, "ConfirmSmsBtn");
    TwoStep1GuideText = Child<platform::Text>(step1, "StepText");
    TwoStep2PasswordInputField = Child<platform::InputField>(step2, "PasswordInputField");
    TwoStep2ConfirmPasswordInputField = Child<platform::InputField>(step2, "ConfirmPasswordInputField");
    TwoStep2PasswordSeeBtn = Child<platform::Button>(step2, "See");
    TwoStep2PasswordNotSeeBtn = Child<platform::Button>(step2, "NotSee");
    TwoStep2SetPasswordBtn = Child<platform::Button>(step2, "SetPasswordBtn");
    TwoStep2PasswordDiffGa = Child<engine::GameObject>(TwoStep2PasswordInputField->transform(), "DiffImage");
    TwoStep2ConfirmPasswordDiffGa = Child<engine::GameObject>(TwoStep2ConfirmPasswordInputField->transform(), "DiffImage");
    // image() may be null, and NormalSprite then stays empty. The disabled look comes from a child
    // of the button, and a missing child there throws.
    if (auto* image = TwoStep1SendSmsBtn->image()) NormalSprite = image->sprite();
    HideSprite = Child<platform::Image>(TwoStep1SendSmsBtn->transform(), "DisableImage")->sprite();
    PrivacyPolicyToggle = Child<platform::Toggle>(step1, "PrivacyTog");
    ShowPrivacyPolicyButton = Child<platform::Button>(PrivacyPolicyToggle->transform(), "Button");
    redMark_ = Child<engine::GameObject>(step1, "PrivacyTog/Background_Red");
    step2GuideText_ = Child<platform::Text>(step2, "GuideText");
    TwoStep2PasswordDiffGa->SetActive(false);
    TwoStep2ConfirmPasswordDiffGa->SetActive(false);

    // Ticking the box clears the mark at once, but unticking does not bring it back; only a
    // refused click does, through TwinkleRedStroke. A blink still running may show the mark again
    // until its last step settles it by the toggle.
    PrivacyPolicyToggle->onValueChanged.AddListener([this](bool on) {
        if (on && redMark_) redMark_->SetActive(false);
    });
    // When there is no policy to show, the toggle is hidden and the click handlers skip their
    // consent check as well; otherwise a toggle nobody can tick would block the sign-up.
    PrivacyPolicyToggle->gameObject().SetActive(Views::ShowPrivacyPolicy());
    ShowPrivacyPolicyButton->onClick.AddListener([] {
        if (const auto m = Views::Manager()) m->Events.ShowPrivacyPolicy();
    });

    TwoStep1SendSmsBtn->onClick.AddListener([this] { ClickTwoStep1SendSmsBtn(); });
    TwoStep1ConfirmSmsBtn->onClick.AddListener([this] { ClickTwoStep1ConfirmSmsBtn(); });
    TwoStep2PasswordSeeBtn->onClick.AddListener([this] { ClickTwoStep2PasswordSeeBtn(); });
    TwoStep2PasswordNotSeeBtn->onClick.AddListener([this] { ClickTwoStep2PasswordNotSeeBtn(); });
    TwoStep2SetPasswordBtn->onClick.AddListener([this] { ClickTwoStep2SetPasswordBtn(); });
    // These three actions are shared beyond this view and are given a plain this pointer, so each
    // Add needs its Remove in OnDestroy. They are subscribed after the widget lookups above
    // because the handlers use those widgets.
    CommonUiUtil::WaitSmsTextAction.Add(this, &PhoneRegisteView::ShowSmsIntervalText);
    CloudSaveUiUtil::SetRegisteViewAccountAction.Add(this, &PhoneRegisteView::SetRegisteViewAccount);
    CloudSaveUiUtil::PasswordDiffAction.Add(this, &PhoneRegisteView::PasswordDiffAction);
    subscribed_ = true;

    ResumeResendWait();

    CloudSaveUiUtil::AddLocalize(Child<platform::Text>(root, "Title/Text"), "cloudsave/registe");
    CloudSaveUiUtil::AddLocalize(Child<platform::Text>(TwoStep1PhoneNumberInputField->transform(), "Placeholder"),
                                 "cloudsave/enter_your_cell_phone");
    CloudSaveUiUtil::AddLocalize(Child<platform::Text>(TwoStep1SmsInputField->transform(), "Placeholder"),
                                 "cloudsave/enter_verification_code");
    CloudSaveUiUtil::AddLocalize(Child<platform::Text>(TwoStep1SendSmsBtn->transform(), "Text"), "cloudsave/send_sms");
    CloudSaveUiUtil::AddLocalize(Child<platform::Text>(TwoStep1ConfirmSmsBtn->transform(), "Text"),
                                 "cloudsave/verify_now");
    CloudSaveUiUtil::AddLocalize(Child<platform::Text>(step2, "StepText"), "cloudsave/input_phone_sms_password_step3");
    CloudSaveUiUtil::AddLocalize(Child<platform::Text>(TwoStep2SetPasswordBtn->transform(), "Text"), "cloudsave/registe");
    CloudSaveUiUtil::AddLocalize(Child<platform::Text>(TwoStep2PasswordInputField->transform(), "Placeholder"),
                                 "cloudsave/enter_password");
    CloudSaveUiUtil::AddLocalize(Child<platform::Text>(TwoStep2ConfirmPasswordInputField->transform(), "Placeholder"),
                                 "cloudsave/re_enter_password");

    TwoStep1PhoneNumberInputField->onValueChanged.AddListener(
        [this](const std::string& text) { UiUtil::LimitInputFieldLength(*TwoStep1PhoneNumberInputField, text, 11); });
    TwoStep1SmsInputField->onValueChanged.AddListener(
        [this](const std::string& text) { UiUtil::LimitInputFieldLength(*TwoStep1SmsInputField, text, 6); });
    ClickTwoStep2PasswordSeeBtn();  // masked, whatever the template showed
    BaseUIView::InitView();
}

// A resend wait started before this view was made goes on where it stands; so at every show, as
// hiding the panel stops the countdown on its button.
void PhoneRegisteView::ResumeResendWait() {
    const double left = Views::ResendWaitLeft();
    if (left > 0) engine::Debug::LogError(platform::Format("SendSmsCode remaining seconds {0}", left));
    // Called even when nothing is left, since the helper also has to re-enable a button whose
    // countdown was cut short. It works out the remaining time again for itself.
    Views::ResumeResendWait(TwoStep1SendSmsBtn, NormalSprite, HideSprite);
}

// Reached through the destructor as well as by a direct call. The flag makes a repeated call
// harmless and covers a view whose InitView never ran. A subscription added to InitView must be
// removed here too, or the shared action would call into a destroyed view.
void PhoneRegisteView::OnDestroy() {
    if (!subscribed_) return;
    CommonUiUtil::WaitSmsTextAction.Remove(this, &PhoneRegisteView::ShowSmsIntervalText);
    CloudSaveUiUtil::SetRegisteViewAccountAction.Remove(this, &PhoneRegisteView::SetRegisteViewAccount);
    CloudSaveUiUtil::PasswordDiffAction.Remove(this, &PhoneRegisteView::PasswordDiffAction);
    subscribed_ = false;
}

// Sets up the widgets on the first show and, on every show, undoes what an earlier visit left
// behind: consent, step, shake flag and guide text. The base call comes after that reset, so the
// panel does not appear in its old state.
void PhoneRegisteView::ShowView(const Utils::UI::ViewObjects& objects) {
    if (!hasInitView) InitView();
    for (const auto& field : {TwoStep1PhoneNumberInputField, TwoStep1SmsInputField, TwoStep2PasswordInputField,
                              TwoStep2ConfirmPasswordInputField})
        field->ForceLabelUpdate();
    PrivacyPolicyToggle->SetIsOn(false);
    // A shake cut short by hiding the view never reaches the line that clears its flag, and a flag
    // left true would make every later shake return at once.
    bShake = false;
    SetStep(TwoStep::VerifyCellPhone);
    const auto config = CoreKit::Config::SdkConfigManager::gameConfig();
    // If any link is missing, from the config itself to AdditionalRules, the simple check is
    // assumed and the hint names the length rule. In this class the flag only selects that hint.
    IsUseComplexPasswordCheck =
        config && config->Distro.AdditionalRules && config->Distro.AdditionalRules->UseComplexPasswordCheck;
    step2GuideText_->SetText(IsUseComplexPasswordCheck
                                 ? Text("account/password_special_invalid", "")
                                 : Text("account/password_len_invalid", ""));
    // The suggestion is used once: it fills the field and is then cleared, so the next show starts
    // from the empty field that HideView leaves.
    if (!suggestRegisteAccount.empty()) {
        TwoStep1PhoneNumberInputField->SetText(suggestRegisteAccount);
        suggestRegisteAccount.clear();
    }
    // SendSms moves this line on to step 2, so each show has to put it back to step 1.
    TwoStep1GuideText->SetText(Text("cloudsave/input_phone_sms_password_step1", kStep1Default));
    BaseUIView::ShowView(objects);
    // The countdown runs on the button itself and needs it active, so this has to follow the base
    // call that shows the view. If the button is still inactive, nothing is resumed.
    if (TwoStep1SendSmsBtn->isActiveAndEnabled()) ResumeResendWait();
}

// Wipes the typed text and the verified number and code, so that neither a password nor a
// confirmation carries over to the next visit. suggestRegisteAccount is left alone, because a
// suggestion may arrive while the view is hidden and has to last until the next show.
void PhoneRegisteView::HideView(const Utils::UI::ViewObjects& objects) {
    BaseUIView::HideView(objects);
    TwoStep1PhoneNumberInputField->SetText("");
    TwoStep1SmsInputField->SetText("");
    TwoStep2PasswordInputField->SetText("");
    TwoStep2ConfirmPasswordInputField->SetText("");
    lastVerifySuccessPhoneNumber.clear();
    // The code goes with the number it confirmed.
    lastVerifySuccessVerificationCode.clear();
    ClickTwoStep2PasswordSeeBtn();
}

// Exactly one sub-panel is active after either real step. CloseStep is a request to leave: it goes
// through CloseTo and does not change currectStep.
void PhoneRegisteView::SetStep(TwoStep step) {
    switch (step) {
        case TwoStep::CloseStep: CloseTo(""); break;
        case TwoStep::VerifyCellPhone:
            currectStep = step;
            TwoStep1Tran->gameObject().SetActive(true);
            TwoStep2Tran->gameObject().SetActive(false);
            break;
        case TwoStep::SetPassword:
            currectStep = step;
            TwoStep1Tran->gameObject().SetActive(false);
            TwoStep2Tran->gameObject().SetActive(true);
            break;
    }
}

// HideView runs first and empties this view's strings, so account must not refer to one of them:
// passing lastVerifySuccessPhoneNumber directly would broadcast an empty text. SetPasswordStep
// passes a local copy.
void PhoneRegisteView::CloseTo(const std::string& account) {
    HideView({});
    EventSystem::Broadcast<std::string>(NewUIEventEnum::OpenLoginView, account, false);
}

void PhoneRegisteView::ClickReturnBtn() { SetStep(TwoStep::CloseStep); }

// Draws a wait announced through the shared action with the same helper that
// Views::ResumeResendWait ends in, so a new countdown and a resumed one look alike.
void PhoneRegisteView::ShowSmsIntervalText(float seconds) {
    CloudSaveUiUtil::ShowIntervalBtnText(seconds, TwoStep1SendSmsBtn, {}, NormalSprite, HideSprite);
}

// Text that is not a phone number, such as an e-mail address, is ignored and leaves an earlier
// suggestion in place. An accepted number is not shown until the next ShowView.
void PhoneRegisteView::SetRegisteViewAccount(const std::string& account) {
    if (Utils::RegexUtil::IsPhoneNumber(account)) suggestRegisteAccount = account;
}

// The action is shared, so a view that is not active has to ignore a mismatch that concerns
// another one.
void PhoneRegisteView::PasswordDiffAction() {
    if (Active()) Views::FlashMismatchMarks(*this, TwoStep2PasswordDiffGa, TwoStep2ConfirmPasswordDiffGa);
}

// The name follows the button and not the effect: See is on display while the passwords are
// readable, and pressing it masks both fields and brings up NotSee. InitView and HideView call
// this to force the masked state.
void PhoneRegisteView::ClickTwoStep2PasswordSeeBtn() {
    UiUtil::SetInputFieldInvisible(*TwoStep2PasswordInputField);
    UiUtil::SetInputFieldInvisible(*TwoStep2ConfirmPasswordInputField);
    TwoStep2PasswordSeeBtn->gameObject().SetActive(false);
    TwoStep2PasswordNotSeeBtn->gameObject().SetActive(true);
}

// The reverse of the method above. Both fields and both buttons change together, so the visible
// button always matches the state of the two fields.
void PhoneRegisteView::ClickTwoStep2PasswordNotSeeBtn() {
    UiUtil::SetInputFieldVisible(*TwoStep2PasswordInputField);
    UiUtil::SetInputFieldVisible(*TwoStep2ConfirmPasswordInputField);
    TwoStep2PasswordSeeBtn->gameObject().SetActive(true);
    TwoStep2PasswordNotSeeBtn->gameObject().SetActive(false);
}

void PhoneRegisteView::TwinkleRedStroke() {
    // The parent of step 1 is what shakes. If it is not a RectTransform the cast gives an empty
    // Ref, and the routine returns without doing anything.
    auto panel = engine::Ref<engine::Transform>(TwoStep1Tran->parent()).As<engine::RectTransform>();
    StartCoroutine(Views::TwinkleRedStroke(panel, redMark_, PrivacyPolicyToggle, &bShake));
}

// Two refusals come before any request: closed registration, answered with a toast, and then
// missing consent, answered with the shake. The task is discarded, so SendSms has to deal with its
// own exceptions.
void PhoneRegisteView::ClickTwoStep1SendSmsBtn() {
    if (Views::RefuseClosedRegistration()) return;
    if (Views::ShowPrivacyPolicy() && !PrivacyPolicyToggle->isOn()) {
        TwinkleRedStroke();
        return;
    }
    (void)SendSms(engine::Ref<PhoneRegisteView>(this));
}

platform::Task<void> PhoneRegisteView::SendSms(engine::Ref<PhoneRegisteView> self) {
    try {
        const AccountPair result = co_await AccountSdkController::SendSmsCode(self->TwoStep1PhoneNumberInputField->text());
        co_await platform::OnMainThread();
        // The view may have been destroyed while the request was under way, so self is tested
        // again after the waits and before any widget is used.
        if (!self) co_return;
        // Success only moves the guide line on. The step stays VerifyCellPhone, since the code is
        // typed into the same sub-panel as the number.
        if (result.first)
            self->TwoStep1GuideText->SetText(Text("cloudsave/input_phone_sms_password_step2", kStep2Default));
        Views::LogResult("ClickTwoStep1SendSmsBtn result", result);
    } catch (...) {
        engine::Debug::LogException(std::current_exception());
    }
}

// Consent is checked again here because the box can be unticked after the code was sent.
void PhoneRegisteView::ClickTwoStep1ConfirmSmsBtn() {
    if (Views::ShowPrivacyPolicy() && !PrivacyPolicyToggle->isOn()) {
        TwinkleRedStroke();
        return;
    }
    (void)ConfirmSms(engine::Ref<PhoneRegisteView>(this));
}

platform::Task<void> PhoneRegisteView::ConfirmSms(engine::Ref<PhoneRegisteView> self) {
    try {
        // Both texts are copied before the wait because the user can go on typing during it. The
        // pair stored below must be the one that was verified, not what the fields hold when the
        // answer arrives.
        const std::string phone = self->TwoStep1PhoneNumberInputField->text();
        const std::string code = self->TwoStep1SmsInputField->text();
        const AccountPair result = co_await AccountSdkController::VerifySmsCode(phone, code);
        co_await platform::OnMainThread();
        if (!self) co_return;
        if (result.first) {
            self->SetStep(TwoStep::SetPassword);
            self->lastVerifySuccessPhoneNumber = phone;
            self->lastVerifySuccessVerificationCode = code;
        }
        Views::LogResult("ClickThreeStep2ConfirmSmsBtn result", result);
    } catch (...) {
        engine::Debug::LogException(std::current_exception());
    }
}

void PhoneRegisteView::ClickTwoStep2SetPasswordBtn() { (void)SetPasswordStep(engine::Ref<PhoneRegisteView>(this)); }

platform::Task<void> PhoneRegisteView::SetPasswordStep(engine::Ref<PhoneRegisteView> self) {
    try {
        // A local copy, because CloseTo hides the view and thereby clears the field while the
        // number is still needed.
        const std::string phone = self->lastVerifySuccessPhoneNumber;
        // Both passwords are passed on as typed; no comparison is made here.
        const AccountPair result =
            co_await AccountSdkController::PhoneRegiste(phone, self->lastVerifySuccessVerificationCode,
                                                        self->TwoStep2PasswordInputField->text(),
                                                        self->TwoStep2ConfirmPasswordInputField->text());
        co_await platform::OnMainThread();
        if (!self) co_return;
        // On failure the view stays on the password step with the typed text intact, so the user
        // can try again.
        if (result.first) {
            EventSystem::Broadcast<std::string>(NewUIEventEnum::AddUseAccount, phone, false);
            // The login view keeps a filled account field, so it is handed the new number.
            self->CloseTo(phone);
        }
        Views::LogResult("ClickTwoStep2SetPasswordBtn result", result);
    } catch (...) {
        engine::Debug::LogException(std::current_exception());
    }
}

}  // namespace Tandelle::Services::Accounts
