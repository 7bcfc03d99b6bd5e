/*
 * Binds three forms to their controls by path, reads the typed values on a click and passes them
 * on to AccountSdkController or to registered handlers. The e-mail and phone forms both listen to
 * the static CommonUiUtil::WaitSmsTextAction, so one resend countdown updates the send buttons of
 * both. Each form subscribes in InitView and unsubscribes in OnDestroy, which its destructor calls
 * as well. Requests run as coroutines whose tasks are dropped, so they catch and log their own
 * exceptions. The third form only shows a text, chosen by the login type and refreshed when the
 * language changes.
 */
#include "services/accounts/Features/Accounts/Views/AccountFormViews.h"

#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/RectTransform.h"
#include "services/accounts/Features/Accounts/AccountSdkController.h"
#include "services/accounts/Features/Accounts/Views/AccountSdkUIFacade.h"
#include "services/accounts/Features/Accounts/Views/ViewSupport.h"
#include "services/accounts/Features/Localize/Localization.h"
#include "services/accounts/Utils/UI/CloudSaveUiUtil.h"
#include "services/accounts/Utils/UI/CommonUiUtil.h"
#include "services/accounts/Utils/UI/UiUtil.h"
#include "services/core/Libs/Logger/LogHelper.h"
#include "services/types/TypeName.h"
#include "task/MainThreadDispatcher.h"
#include "text/Format.h"
#include "ui/Image.h"

namespace Tandelle::Services::Accounts {

using Utils::CloudSaveUiUtil;
using Utils::CommonUiUtil;
using Utils::UiUtil;
using Views::Child;

namespace {

std::string Text(const char* key, const char* fallback) {
    return Localization::Instance().GetNetLocalization(key, fallback);
}

// The path is relative to parent and has to lead to a Text; the key is tied to that Text and not
// resolved here.
void Localize(engine::Transform& parent, const char* path, const char* key) {
    CloudSaveUiUtil::AddLocalize(Child<platform::Text>(parent, path), key);
}

// Without a facade this does nothing, so the calling form simply stays closed.
void BackToAccountData() {
    if (auto facade = AccountSdkUIFacade::GetAccountSdkUIFacade()) facade->ClickDataBtn();
}

// The send button's own sprite and the one of its "DisableImage".
void SendButtonSprites(const engine::Ref<platform::Button>& button, std::shared_ptr<engine::Sprite>& normal,
                       std::shared_ptr<engine::Sprite>& disabled) {
    // A button without an image leaves normal as it was, whereas the "DisableImage" child is
    // required.
    if (auto* image = button->image()) normal = image->sprite();
    disabled = Child<platform::Image>(button->transform(), "DisableImage")->sprite();
}

// The pointer leads into the manager's state and does not keep it alive, so use it at once and
// don't store it or carry it across a co_await. Null means that there is no manager.
const User* CurrentUser() {
    const auto manager = Views::Manager();
    return manager ? &manager->State->User : nullptr;
}

}  // namespace

// ---- change of e-mail ----

ChangeEmailView::~ChangeEmailView() { OnDestroy(); }

// The paths below are a contract with the panel's object tree: a node renamed or moved there has
// to be changed here as well, since the controls are used without a null check.
void ChangeEmailView::InitView() {
    auto& root = transform();
    auto& content = *Child<engine::Transform>(root, "EmailLoginRegisteContent/Content");
    EmailInputField = Child<platform::InputField>(content, "EmailInputField");
    NewEmailInputField = Child<platform::InputField>(content, "NewEmailInputField");
    PasswordInputField = Child<platform::InputField>(content, "PasswordInputField");
    VerificationCodeInputField = Child<platform::InputField>(content, "VerificationCodeContent/VerificationCodeInputField");
    ExitBtn = Child<platform::Button>(root, "Title/ExitBtn");
    SendVerificationCodeBtn = Child<platform::Button>(content, "VerificationCodeContent/SendVerificationCodeBtn");
    ChangeEmailBtn = Child<platform::Button>(content, "ChangeEmailBtn");
    PasswordDiffGa = Child<engine::GameObject>(NewEmailInputField->transform(), "DiffImage");
    // NormalSprite is whatever the button shows at this moment, so it has to be read before the
    // countdown below gets hold of the button.
    SendButtonSprites(SendVerificationCodeBtn, NormalSprite, HideSprite);

    CommonUiUtil::WaitSmsTextAction.Add(this, &ChangeEmailView::ShowVerificationCodeIntervalText);
    subscribed_ = true;
    // A wait may already be running when this panel is first built, so its button must join in
    // rather than start out enabled.
    Views::ResumeResendWait(SendVerificationCodeBtn, NormalSprite, HideSprite);
    PasswordDiffGa->SetActive(false);

    ExitBtn->onClick.AddListener([this] { ClickExitBtn(); });
    SendVerificationCodeBtn->onClick.AddListener([this] { ClickSendVerificationCodeBtn(); });
    ChangeEmailBtn->onClick.AddListener([this] { ClickChangeEmailBtn(); });

    Localize(root, "Title/Text", "cloudsave/change_email");
    Localize(EmailInputField->transform(), "Placeholder", "cloudsave/currect_email");
    Localize(NewEmailInputField->transform(), "Placeholder", "cloudsave/new_email");
    Localize(VerificationCodeInputField->transform(), "Placeholder", "cloudsave/enter_verification_code");
    Localize(PasswordInputField->transform(), "Placeholder", "cloudsave/password");
    Localize(ChangeEmailBtn->transform(), "Text", "cloudsave/change_email");
    Localize(SendVerificationCodeBtn->transform(), "Text", "cloudsave/send_sms");
    BaseUIView::InitView();
}

// May run twice, once directly and once from the destructor; the flag makes the second call
// harmless.
void ChangeEmailView::OnDestroy() {
    if (!subscribed_) return;
    CommonUiUtil::WaitSmsTextAction.Remove(this, &ChangeEmailView::ShowVerificationCodeIntervalText);
    subscribed_ = false;
}

void ChangeEmailView::ShowView(const Utils::UI::ViewObjects& objects) {
    // The fields are used before the base call, so they have to be bound by now.
    if (!hasInitView) InitView();
    for (const auto& field : {EmailInputField, NewEmailInputField, PasswordInputField, VerificationCodeInputField})
        field->ForceLabelUpdate();
    const User* user = CurrentUser();
    // A missing and an empty address count the same, and both hide the field. The dereference in
    // the else branch is reached only with a non-empty address. The field is for display: Change
    // does not send it.
    if (!user || user->Email.value_or("").empty())
        EmailInputField->gameObject().SetActive(false);
    else
        EmailInputField->SetText(*user->Email);
    BaseUIView::ShowView(objects);
    // The countdown lives on the button and stops while the panel is hidden: take it up again.
    Views::ResumeResendWait(SendVerificationCodeBtn, NormalSprite, HideSprite);
}

void ChangeEmailView::HideView(const Utils::UI::ViewObjects& objects) {
    BaseUIView::HideView(objects);
    // The password and the code must not reappear at the next opening. The current address is left
    // alone because ShowView fills it in again.
    NewEmailInputField->SetText("");
    PasswordInputField->SetText("");
    VerificationCodeInputField->SetText("");
}

// Called through the shared event, so it also runs for a wait that the phone form started.
void ChangeEmailView::ShowVerificationCodeIntervalText(float seconds) {
    CloudSaveUiUtil::ShowIntervalBtnText(seconds, SendVerificationCodeBtn, {}, NormalSprite, HideSprite);
}

void ChangeEmailView::ClickSendVerificationCodeBtn() {
    const std::string email = NewEmailInputField->text();
    const User* user = CurrentUser();
    // The comparison is exact, so a difference in case counts as a new address. An account without
    // an address compares as "", so an empty field stops here too.
    if (user && user->Email.value_or("") == email) {
        Views::Toast(Text("cloudsave/email_already_in_use", "请修改不同的邮箱"), 4);
        return;
    }
    (void)SendCode(engine::Ref<ChangeEmailView>(this), email);
}

// The address is taken by value because the coroutine can outlive the click handler's local
// string. The returned task is not awaited, so an exception that left this function would reach
// nobody.
platform::Task<void> ChangeEmailView::SendCode(engine::Ref<ChangeEmailView> self, std::string email) {
    try {
        (void)co_await AccountSdkController::SendEmailCode(std::move(email));
    } catch (...) {
        engine::Debug::LogException(std::current_exception());
    }
}

void ChangeEmailView::ClickChangeEmailBtn() { (void)Change(engine::Ref<ChangeEmailView>(this)); }

platform::Task<void> ChangeEmailView::Change(engine::Ref<ChangeEmailView> self) {
    try {
        // The three texts are read before the first suspension, so later edits in the panel do not
        // affect a request under way.
        const AccountPair result = co_await AccountSdkController::EmailChangeAccount(
            self->NewEmailInputField->text(), self->PasswordInputField->text(), self->VerificationCodeInputField->text());
        // The request may resume on another thread, and HideView touches UI objects, so the switch
        // has to come first.
        co_await platform::OnMainThread();
        // The view may have gone during the wait, hence the test of self. After a failure the
        // panel stays open with its input, so the player can correct it and try again.
        if (self && result.first) self->HideView({});
        engine::Debug::Log(platform::Format("ClickChangeEmailBtn ({0}, {1})", result.first, result.second));
    } catch (...) {
        engine::Debug::LogException(std::current_exception());
    }
}

// Leaving by the button returns to the account data, while a successful change only hides the
// panel.
void ChangeEmailView::ClickExitBtn() {
    HideView({});
    BackToAccountData();
}

// ---- phone verification ----

CommonPhoneVerifyView::~CommonPhoneVerifyView() { OnDestroy(); }

void CommonPhoneVerifyView::InitView() {
    auto& root = transform();
    auto& title = *Child<engine::Transform>(root, "Title");
    auto& content = *Child<engine::Transform>(root, "Content");
    ChangePhoneImageGa = Child<engine::GameObject>(title, "ChangePhoneImage");
    BindPhoneImageGa = Child<engine::GameObject>(title, "BindPhoneImage");
    SercurityVerifyImageGa = Child<engine::GameObject>(title, "SercurityVerifyImage");
    TitleText = Child<platform::Text>(title, "Text");
    GuideText = Child<platform::Text>(content, "GuideText");
    IntervalText = Child<platform::Text>(content, "IntervalTextContent/IntervalText");
    ExitBtn = Child<platform::Button>(title, "ExitBtn");
    SendSmsBtn = Child<platform::Button>(content, "SmsContent/SendSmsBtn");
    VerifySmsCodeBtn = Child<platform::Button>(content, "VerifySmsCodeBtn");
    PhoneNumberInputField = Child<platform::InputField>(content, "PhoneNumberInputField");
    SmsInputField = Child<platform::InputField>(content, "SmsContent/SmsInputField");
    PasswordInputField = Child<platform::InputField>(content, "PasswordInputField");
    // SetTitleGa switches between exactly these images, so a new title image has to be added here
    // to take part.
    ImageGas = {ChangePhoneImageGa, BindPhoneImageGa, SercurityVerifyImageGa};
    // Read before ResumeResendWait below, while the button still shows its normal sprite.
    SendButtonSprites(SendSmsBtn, NormalSprite, HideSprite);

    ExitBtn->onClick.AddListener([this] { ClickExitBtn(); });
    SendSmsBtn->onClick.AddListener([this] { ClickSendSmsBtn(); });
    VerifySmsCodeBtn->onClick.AddListener([this] { ClickVerifySmsCodeBtn(); });
    IntervalText->gameObject().SetActive(false);
    // The guide line is optional: it stays hidden until SetGuideText turns it on, and it stays on
    // until HideGuideText.
    GuideText->gameObject().SetActive(false);

    CommonUiUtil::WaitSmsTextAction.Add(this, &CommonPhoneVerifyView::ShowSmsIntervalText);
    subscribed_ = true;
    Views::ResumeResendWait(SendSmsBtn, NormalSprite, HideSprite);

    Localize(PhoneNumberInputField->transform(), "Placeholder", "cloudsave/cell_number");
    Localize(SmsInputField->transform(), "Placeholder", "cloudsave/enter_verification_code");
    Localize(PasswordInputField->transform(), "Placeholder", "cloudsave/password");
    Localize(SendSmsBtn->transform(), "Text", "cloudsave/send_sms");
    Localize(VerifySmsCodeBtn->transform(), "Text", "cloudsave/verify_now");

    // The limits are applied at each edit, 11 for the phone number and 6 for the code, so pasted
    // text is covered as well as typed text.
    PhoneNumberInputField->onValueChanged.AddListener(
        [this](const std::string& text) { UiUtil::LimitInputFieldLength(*PhoneNumberInputField, text, 11); });
    SmsInputField->onValueChanged.AddListener(
        [this](const std::string& text) { UiUtil::LimitInputFieldLength(*SmsInputField, text, 6); });
    BaseUIView::InitView();
}

void CommonPhoneVerifyView::OnDestroy() {
    if (!subscribed_) return;
    CommonUiUtil::WaitSmsTextAction.Remove(this, &CommonPhoneVerifyView::ShowSmsIntervalText);
    subscribed_ = false;
}

// Compares object identity and leaves at most the given image on. An object that isn't in ImageGas
// turns them all off; before InitView the list is empty and nothing happens.
void CommonPhoneVerifyView::SetTitleGa(const engine::Ref<engine::GameObject>& ga) {
    for (const auto& image : ImageGas) image->SetActive(image.get() == ga.get());
}

CommonPhoneVerifyView& CommonPhoneVerifyView::SetTitleText(const std::string& text) {
    TitleText->SetText(text);
    return *this;
}

// Switches the line on as well as filling it, so callers need no separate step. Returning the view
// lets the setters be chained.
CommonPhoneVerifyView& CommonPhoneVerifyView::SetGuideText(const std::string& text) {
    GuideText->gameObject().SetActive(true);
    GuideText->SetText(text);
    return *this;
}

CommonPhoneVerifyView& CommonPhoneVerifyView::HideGuideText() {
    GuideText->gameObject().SetActive(false);
    return *this;
}

void CommonPhoneVerifyView::ShowView(const Utils::UI::ViewObjects& objects) {
    // Unlike ChangeEmailView, this form has no hasInitView test of its own, so the controls must
    // be bound by the time the base call returns.
    BaseUIView::ShowView(objects);
    for (const auto& field : {PhoneNumberInputField, SmsInputField, PasswordInputField}) field->ForceLabelUpdate();
    // Taken up again at each showing, because the countdown does not go on while the form is
    // hidden.
    Views::ResumeResendWait(SendSmsBtn, NormalSprite, HideSprite);
}

// Ends one use of the shared form. Both handler lists are emptied, so a caller has to register
// again before each showing and never receives the results of the next caller's use.
void CommonPhoneVerifyView::HideView(const Utils::UI::ViewObjects& objects) {
    BaseUIView::HideView(objects);
    // Cleared before the AfterHideView handlers run, so one of them can register for a new
    // verification without losing it here.
    VerifyPhoneResult.Clear();
    PhoneNumberInputField->SetText("");
    SmsInputField->SetText("");
    PasswordInputField->SetText("");
    // By now the fields are empty, so a handler cannot read the input from them. Each call has its
    // own try block, so one failing handler does not keep the others from running or the list from
    // being cleared.
    for (const auto& handler : AfterHideView.Snapshot()) {
        try {
            (*handler)();
        } catch (...) {
            Core::Libs::LogHelper::Instance().LogError(platform::Format(
                "CommonPhoneVerifyView AfterHideView Err {0}", Core::ExceptionText(std::current_exception())));
        }
    }
    // This also drops a handler that was added to AfterHideView while the loop was running.
    AfterHideView.Clear();
}

void CommonPhoneVerifyView::ShowSmsIntervalText(float seconds) {
    CloudSaveUiUtil::ShowIntervalBtnText(seconds, SendSmsBtn, {}, NormalSprite, HideSprite);
}

void CommonPhoneVerifyView::ClickSendSmsBtn() {
    const std::string phone = PhoneNumberInputField->text();
    const auto manager = Views::Manager();
    // An unset LastLoginAccount is unequal to any string, so without an earlier account, or
    // without a manager, the code is requested straight away.
    if (manager && manager->State->View.LastLoginAccount == phone) {
        Views::Toast(Text("cloudsave/change_phonenumber_different", "请修改不同的手机号"), 4);
        return;
    }
    (void)SendSms(engine::Ref<CommonPhoneVerifyView>(this), phone);
}

// The number is a by-value copy for the coroutine's frame, and failures end in the log because the
// caller drops the task.
platform::Task<void> CommonPhoneVerifyView::SendSms(engine::Ref<CommonPhoneVerifyView> self, std::string phone) {
    try {
        (void)co_await AccountSdkController::SendSmsCode(std::move(phone));
    } catch (...) {
        engine::Debug::LogException(std::current_exception());
    }
}

// Nothing is verified here: the first argument is always true and the typed values go to the
// handlers as they are, empty ones included. The texts are copied beforehand because a handler may
// hide the form, which empties the fields, and later handlers still need them.
void CommonPhoneVerifyView::ClickVerifySmsCodeBtn() {
    const std::string phone = PhoneNumberInputField->text();
    const std::string password = PasswordInputField->text();
    const std::string code = SmsInputField->text();
    // Goes over a snapshot, since HideView called from a handler clears VerifyPhoneResult in the
    // middle of this loop.
    for (const auto& handler : VerifyPhoneResult.Snapshot()) (*handler)(true, phone, password, code);
}

void CommonPhoneVerifyView::ClickExitBtn() {
    HideView({});
    BackToAccountData();
}

// ---- account and cloud saves ----

std::string CloudSaveInfoView::CloudSaveWebUrl = "https://www.tandelle.com/cloudsave";

CloudSaveInfoView::~CloudSaveInfoView() { OnDestroy(); }

void CloudSaveInfoView::InitView() {
    auto& root = transform();
    ExitBtn = Child<platform::Button>(root, "Title/ExitBtn");
    CloudSaveInfoBtn = Child<platform::Button>(root, "Content/Btns/CloudSaveInfoBtn");
    scrollRect = Child<platform::ScrollRect>(root, "Content/Scroll View");
    DetailText = Child<platform::Text>(scrollRect->transform(), "Viewport/Content/Text");
    ExitBtn->onClick.AddListener([this] { ClickExitBtn(); });
    CloudSaveInfoBtn->onClick.AddListener([this] { ClickCloudSaveInfoBtn(); });

    // Without a manager the account counts as not OAuth-only. The layout is decided once, here,
    // while SolveCnText asks again each time it runs.
    const auto manager = Views::Manager();
    const bool oauthOnly = manager && manager->OnlyLoginByOAuth();
    // Switches the whole row that holds the button, not just the button.
    CloudSaveInfoBtn->transform().parent()->gameObject().SetActive(oauthOnly);
    // The lower offset makes room for that row: the text area starts at 138.85 when the row is
    // shown and at 30 when it is not. The left margin is 30 either way.
    if (auto rect = engine::Ref<engine::Transform>(&scrollRect->transform()).As<engine::RectTransform>())
        rect->SetOffsetMin(oauthOnly ? engine::Vector2{30, 138.85f} : engine::Vector2{30, 30});

    // The text is set directly once, because the event reports only later language changes.
    SolveCnText();
    Localization::Instance().OnLocalizeEvent.Add(this, &CloudSaveInfoView::SolveCnText);
    subscribed_ = true;

    Localize(root, "Title/Text", "cloudsave/account&cloudsave");
    CloudSaveUiUtil::AddLocalize(DetailText, "cloudsave/tandelle_account_info");
    Localize(CloudSaveInfoBtn->transform(), "Text", "cloudsave/more_cloudsave_info");
    BaseUIView::InitView();
}

// The localization singleton outlives this panel, so a subscription left behind would call into a
// destroyed object.
void CloudSaveInfoView::OnDestroy() {
    if (!subscribed_) return;
    Localization::Instance().OnLocalizeEvent.Remove(this, &CloudSaveInfoView::SolveCnText);
    subscribed_ = false;
}

// Serves both the first fill and each language change, so it must stay callable repeatedly and
// read the current state afresh.
void CloudSaveInfoView::SolveCnText() {
    const auto manager = Views::Manager();
    if (!manager || !manager->OnlyLoginByOAuth()) {
        DetailText->SetText(Text("cloudsave/tandelle_account_info", ""));
        return;
    }
    const std::string language = Localization::Instance().CurrentLanguage();
    const bool chinese = language == "Chinese" || language == "ChineseTraditional";
    DetailText->SetText(Text("cloudsave/tandelle_channel_account_info", chinese ? "" : "Chinese"));
}

void CloudSaveInfoView::ShowView(const Utils::UI::ViewObjects& objects) {
    if (!hasInitView) InitView();
    // 1 is the top of the scroll range, so the text opens at its beginning rather than where it
    // was last left. It needs scrollRect, hence the InitView check before it.
    scrollRect->SetVerticalNormalizedPosition(1);
    BaseUIView::ShowView(objects);
}

// Only hides the panel; unlike the other two forms it does not call BackToAccountData.
void CloudSaveInfoView::ClickExitBtn() { HideView({}); }

// The address is read at the click, so a change to the static string applies to the next one.
void CloudSaveInfoView::ClickCloudSaveInfoBtn() { engine::Application::OpenURL(CloudSaveWebUrl); }

}  // namespace Tandelle::Services::Accounts
