/*
 * Drives the whole account window the way a player does, against a loopback account server and a
 * virtual frame clock. The fixture binds the static UI hooks, builds the window through the facade
 * and keeps references to its views; tests type into fields, tap buttons, pump frames until
 * replies arrive, and then compare view state, toasts, stored accounts and server records. Much of
 * the state is static (hooks, frequency checks, loading parents), so set-up and tear-down mirror
 * each other. Configuration and account state are often written directly, to reach a situation
 * without playing through it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AccountFixture.h"
#include "PlayerInput.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "services/accounts/Features/Accounts/AccountSdkController.h"
#include "services/accounts/Features/Accounts/Views/AccountChangePasswordView.h"
#include "services/accounts/Features/Accounts/Views/AccountFormViews.h"
#include "services/accounts/Features/Accounts/Views/AccountInformationView.h"
#include "services/accounts/Features/Accounts/Views/AccountLoginView.h"
#include "services/accounts/Features/Accounts/Views/AccountSdkUIFacade.h"
#include "services/accounts/Features/Accounts/Views/EmailLoginRegisteView.h"
#include "services/accounts/Features/Accounts/Views/PhoneRegisteView.h"
#include "services/accounts/Features/Localize/ConcreteLocalization.h"
#include "services/accounts/Features/Localize/Localization.h"
#include "services/accounts/Utils/EventSystem.h"
#include "services/accounts/Utils/FrequentCheckUtil.h"
#include "services/accounts/Utils/UI/AccountSdkPrefabs.h"
#include "services/accounts/Utils/UI/CloudSaveUiUtil.h"
#include "services/accounts/Utils/UI/CommonUiUtil.h"
#include "services/accounts/Utils/UI/LongTouch.h"
#include "services/accounts/Utils/UI/ResourcesHelper.h"
#include "services/accounts/Utils/UI/UITempMsg.h"
#include "services/accounts/Utils/UI/UIWindowDialog.h"
#include "services/accounts/Utils/UI/UiUtil.h"
#include "services/accounts/Utils/UI/ViewManager.h"
#include "services/core/Libs/DefaultJson.h"
#include "services/core/Libs/JsonHelper.h"
#include "ui/Canvas.h"
#include "ui/CanvasGroup.h"
#include "ui/EventSystem.h"

namespace {

using namespace accounts_test;
using namespace Tandelle::Services::Accounts::Utils;
using namespace Tandelle::Services::Accounts::Utils::UI;
using Tandelle::Services::Accounts::AccountChangePasswordView;
using Tandelle::Services::Accounts::AccountLoginView;
using Tandelle::Services::Accounts::AccountInformationView;
using Tandelle::Services::Accounts::AccountSdkUIFacade;
using Tandelle::Services::Accounts::ChangeEmailView;
using Tandelle::Services::Accounts::CloudSaveInfoView;
using Tandelle::Services::Accounts::CommonPhoneVerifyView;
using Tandelle::Services::Accounts::Localization;
using Tandelle::Services::Accounts::AccountSdkController;
using Tandelle::Services::Accounts::EmailLoginRegisteView;
using Tandelle::Services::Accounts::PhoneRegisteView;
using Tandelle::Services::Accounts::LoginPlaneType;
using Tandelle::Services::Accounts::LoginStatus;
using Tandelle::Services::Accounts::SdkEvents;
using engine::Engine;
using engine::Ref;

// Eleven digits, the most a phone field keeps; tests append a twelfth to see it cut.
constexpr const char* kPhone = "13800138000";
constexpr const char* kEmail = "player@test.com";
// Some tests also search the log for this text, so it must not be part of any ordinary log line.
constexpr const char* kPassword = "abc12345";

engine::Ref<engine::Transform> Owner(const std::any& owner) {
    // The pointer form of any_cast returns null on another type instead of throwing. An owner that
    // is not a transform thus becomes an empty reference, which the loading window calls ignore.
    const auto* t = std::any_cast<engine::Ref<engine::Transform>>(&owner);
    return t ? *t : engine::Ref<engine::Transform>();
}

// The login window as the account front shows it: the UI kit's hooks bound, the window made by the
// facade under the accounts canvas, and the closes of the login panel counted.
class AccountViews : public AccountFixture {
protected:
    void SetUp() override {
        AccountFixture::SetUp();
        Engine::Start();
        Core::Libs::JsonHelper::Instance().Inject(std::make_shared<Core::Libs::DefaultJson>());
        // The frequency checks live for the whole process, so waits started by an earlier test are
        // dropped before the tags are configured again.
        FrequentCheckUtil::ResetForProcess();
        // As the password-account service configures them once per process.
        FrequentCheckUtil::FreshFreezeTime(AccountSdkController::RegisteTag, 5.0f, 0.1f, 5000, 2, 6);
        FrequentCheckUtil::FreshFreezeTime(AccountSdkController::LoginTag, 5.0f, 0.1f, 5000, 2, 6);
        FrequentCheckUtil::FreshFreezeTime(AccountSdkController::ClickForgetPasswordTag, 5.0f, 0.1f, 5000, 2, 6);
        // The code tag has a wait of 60 s. The resend tests build on it: a stamp 40 s old leaves
        // 20 s, one 50 s old leaves 10 s.
        FrequentCheckUtil::FreshFreezeTime(AccountSdkController::SendSmsCodeTag, 60.0f, 0.0f, 60000, 1, 6);
        FrequentCheckUtil::FreshFreezeTime(AccountSdkController::VerifySMSCodeTag, 5.0f, 0.1f, 5000, 2, 6);
        ResourcesHelper::Instance().Inject(std::make_shared<ConcreteResources>());
        AccountSdkPrefabs::RegisterAll();
        // Toasts are recorded rather than drawn, with their duration. The token goes to index 0,
        // and TearDown removes the hooks by position, so the order of these five entries must
        // match the order there.
        tokens.push_back(CommonUiUtil::ShowMsgAction.Add([this](const std::any&, const std::string& msg, float seconds) {
            toasts.push_back({msg, seconds});
        }));
        // Loading windows and dialogs are the real ones, because the tests tap the dialogs'
        // buttons. The owner arrives as std::any and is unpacked by Owner.
        tokens.push_back(CommonUiUtil::ShowLoadingAction.Add(
            [](const std::any& owner, float seconds, const std::string&) { UiUtil::ShowLoadingWindow(Owner(owner), seconds); }));
        tokens.push_back(CommonUiUtil::HideLoadingAction.Add([](const std::any& owner) { UiUtil::HideLoadingWindow(Owner(owner)); }));
        tokens.push_back(CommonUiUtil::ShowDialogAction.Add(
            [](const std::any& owner, const std::string& title, const std::string& content, const CommonUiUtil::Action& ok,
               const CommonUiUtil::Action& cancel, CommonUiUtil::DialogOption option) {
                UiUtil::ShowDialogWindow(Owner(owner), title, content, ok, cancel, option);
            }));
        // The labelled form of the dialog has a hook of its own and leads to the other
        // ShowDialogWindow overload.
        tokens.push_back(CommonUiUtil::ShowNewDialogAction.Add(
            [](const std::any& owner, const std::string& title, const std::string& content,
               const CommonUiUtil::LabelledAction& ok, const CommonUiUtil::LabelledAction& cancel) {
                UiUtil::ShowDialogWindow(Owner(owner), title, content, ok, cancel);
            }));
    }

    void TearDown() override {
        // The hooks are static and outlive the test, and the first captures the fixture. They must
        // go before the fixture does, or a later toast would write into a dead object.
        CommonUiUtil::ShowMsgAction.Remove(tokens[0]);
        CommonUiUtil::ShowLoadingAction.Remove(tokens[1]);
        CommonUiUtil::HideLoadingAction.Remove(tokens[2]);
        CommonUiUtil::ShowDialogAction.Remove(tokens[3]);
        CommonUiUtil::ShowNewDialogAction.Remove(tokens[4]);
        // Drops the navigation listeners that Open added, which capture the fixture as well.
        EventSystem::Clear();
        // These static references are cleared before the engine reset takes the canvas away.
        AccountSdkController::ShowLoadingTransformParent = {};
        AccountSdkController::ShowLoadingCloudSaveParent = {};
        Engine::Reset();
        Core::Libs::JsonHelper::Instance().Inject(nullptr);
        AccountFixture::TearDown();
    }

    // Launch comes first because the facade needs the account state; without it, creation throws
    // logic_error. The canvas is published as loading parent before OpenWindow, since the facade
    // is created below it.
    void Open() {
        Launch();
        auto canvasObject = engine::GameObject::Create("AccountsCanvas");
        canvasObject->AddComponent<engine::RectTransform>();
        canvasObject->AddComponent<platform::Canvas>();
        canvas = Ref<engine::Transform>(canvasObject->transform());
        AccountSdkController::ShowLoadingTransformParent = canvas;
        AccountSdkController::ShowLoadingCloudSaveParent = canvas;
        OpenWindow();
        // Both close events share one counter. The listeners belong to the fixture and not to the
        // window, so they stay when a window is replaced or destroyed.
        EventSystem::AddListener(NewUIEventEnum::CloseLoginView, [this] { ++closes; });
        EventSystem::AddListener(NewUIEventEnum::CloseCloudSaveView, [this] { ++closes; });
    }

    // A new login window through the facade (the previous one destroyed first).
    void OpenWindow() {
        // Destroyed at once, so the old facade's subscriptions are gone before the new one
        // subscribes and no event is answered twice.
        if (window) engine::Object::DestroyImmediate(window);
        facade = AccountSdkUIFacade::GetAccountSdkUIFacade();
        window = Ref<engine::GameObject>(facade->gameObject());
        // The view references are taken afresh for each window; copies from before would be empty
        // after the destruction.
        login = facade->_accountLoginView;
        email = facade->_emailLoginRegisteView;
        phone = facade->_phoneRegisteView;
        changePassword = facade->_accountChangePasswordView;
        changeEmail = facade->_changeEmailView;
        verify = facade->_commonPhoneVerifyView;
        cloudSave = facade->_cloudSaveInfoView;
        information = facade->_accountInformationView;
    }

    // The window as the front shows it: visible, with the login panel of the plane.
    void OpenAsTheFront() {
        // The facade is made visible first. ShowPasswordLoginUI then chooses the phone or email
        // panel by plane type, and shows neither when the user is logged in or the distribution
        // has no password login.
        facade->ShowView({});
        facade->ShowPasswordLoginUI();
    }

    // Frames on the virtual clock while the loopback replies come in.
    bool PumpUntil(const std::function<bool()>& done) {
        // The deadline is 20 s of real time, because the replies come over a real connection. Each
        // pass moves the virtual clock by 20 ms but sleeps just 1 ms, so waits in the UI usually
        // pass faster than real ones. False means time ran out, which is why callers assert on the
        // result.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Engine::Tick(0.02f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    bool Toasted(const std::string& text) const {
        for (const auto& t : toasts)
            if (t.first == text) return true;
        return false;
    }
    // The remembered accounts, newest first, read from the cache rather than from a view.
    std::vector<std::string> Stored() { return front.Cache->UsedAccounts(); }
    std::size_t LoginRequests() const {
        std::size_t n = 0;
        // rfind with position 0 matches only at the start of the line, so this is a prefix test,
        // and the bool adds 0 or 1. Login attempts are counted through the result line each leaves
        // in the log.
        for (const auto& line : AllLogLines()) n += line.rfind("Login result is", 0) == 0;
        return n;
    }

    // The references below are weak: they turn false when the window is destroyed, and tests use
    // that as a check.
    Ref<engine::Transform> canvas;
    Ref<engine::GameObject> window;
    Ref<AccountSdkUIFacade> facade;
    Ref<AccountLoginView> login;
    Ref<EmailLoginRegisteView> email;
    Ref<PhoneRegisteView> phone;
    Ref<AccountChangePasswordView> changePassword;
    Ref<ChangeEmailView> changeEmail;
    Ref<CommonPhoneVerifyView> verify;
    Ref<CloudSaveInfoView> cloudSave;
    Ref<AccountInformationView> information;
    std::vector<std::pair<std::string, float>> toasts;
    // TearDown addresses the first five by index. A test that adds another hook removes it itself.
    std::vector<std::uint64_t> tokens;
    int closes = 0;
};

// With the policy toggle off, a login tap gives a shake and a red mark and goes no further: no
// request, no toast. A second tap during the shake must not start another one.
TEST_F(AccountViews, RefusedPrivacyShakesOnceAndSendsNothing) {
    config->Distro.ShowPrivacyPolicy = CoreKit::Config::PrivacyPolicyKind::ChinaMainland;
    Open();
    OpenAsTheFront();
    EXPECT_TRUE(login->PrivacyPolicyToggle->gameObject().activeSelf());
    EXPECT_FALSE(login->PrivacyPolicyToggle->isOn());
    Enter(login->AccountInputField, kPhone);
    Enter(login->PasswordInputField, kPassword);
    // Taken before the shake; if a shake began from a shifted position, the panel would drift away
    // from it.
    const auto home = login->content->anchoredPosition();
    Tap(login->LoginBtn);
    EXPECT_TRUE(login->bShake);
    Engine::TickFrames(2, 0.02f);
    Tap(login->LoginBtn);  // ignored while it runs
    // Two seconds are enough for the shake to end, and the panel must be back at exactly the same
    // position.
    Engine::TickFrames(100, 0.02f);
    EXPECT_FALSE(login->bShake);
    EXPECT_EQ(login->content->anchoredPosition(), home);
    auto mark = login->content->Find("PrivacyTog/Background_Red");
    EXPECT_TRUE(mark->gameObject().activeSelf());  // left shown: still off
    EXPECT_TRUE(login->Active());
    // Neither the server nor the log shows any trace of the attempt.
    EXPECT_TRUE(server->Accounts().Sent().Count() == 0);
    EXPECT_EQ(LoginRequests(), 0u);
    EXPECT_TRUE(toasts.empty());  // the controller was never asked

    Tap(login->PrivacyPolicyToggle);  // on: the mark goes
    EXPECT_FALSE(mark->gameObject().activeSelf());
}

TEST_F(AccountViews, LoginWithTypedAccountHidesAndRemembersIt) {
    // The account is put into the server directly. The email comes first and is empty here, the
    // phone second.
    ASSERT_TRUE(server->Accounts().CreatePasswordAccount("", kPhone, kPassword));
    Open();
    OpenAsTheFront();
    EXPECT_TRUE(login->AccountInputField->text().empty());  // no used account yet
    Enter(login->AccountInputField, kPhone);
    Enter(login->PasswordInputField, kPassword);
    Tap(login->LoginBtn);
    // The view hides itself when the reply reports success, so its own state is the signal to wait
    // for.
    ASSERT_TRUE(PumpUntil([&] { return !login->Active(); }));
    EXPECT_EQ(Stored(), std::vector<std::string>{kPhone});
    EXPECT_TRUE(login->PasswordInputField->text().empty());  // hiding empties and masks it
    EXPECT_EQ(login->PasswordInputField->inputType(), platform::InputField::InputType::Password);
    EXPECT_EQ(login->AccountInputField->text(), kPhone);
    // The password has gone through a complete login by now and must not appear in any log line.
    for (const auto& line : AllLogLines()) EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
}

// An empty account field takes the first remembered account at showing, while a filled one is left
// alone. Stored credentials start a login without a tap.
TEST_F(AccountViews, ShowFillsTheNewestAccountAndLogsInOnceWithStoredValues) {
    ASSERT_TRUE(server->Accounts().CreatePasswordAccount(kEmail, "", kPassword));
    front.Cache->SetUsedAccounts({kEmail, kPhone});
    Open();
    login->ShowView({});
    EXPECT_EQ(login->AccountInputField->text(), kEmail);
    // The view is hidden between the steps because the filling is tested at the next showing.
    login->HideView({});
    login->SetAccount(kPhone);
    login->ShowView({});
    EXPECT_EQ(login->AccountInputField->text(), kPhone);  // a filled field is kept
    EXPECT_EQ(LoginRequests(), 0u);                       // nothing stored: no automatic login

    // Both values of the last successful login are needed here; before they were stored, showing
    // the view sent nothing.
    front.Cache->SetLastLoginSuccessAccount(kEmail);
    front.Cache->SetLastLoginSuccessPassword(kPassword);
    login->HideView({});
    login->ShowView({});
    ASSERT_TRUE(PumpUntil([&] { return manager->HasLoggedIn(); }));
    // A few more frames let anything still pending from the automatic login settle before the
    // state is read.
    Engine::TickFrames(10, 0.02f);
    EXPECT_EQ(manager->State->User.Email, kEmail);
}

// Each entry of the list is tapped once, in an order that changes the field every time and ends on
// the account it began with.
TEST_F(AccountViews, TheUsedAccountListFillsTheAccountTapped) {
    front.Cache->SetUsedAccounts({kEmail, kPhone, "other@test.com"});
    Open();
    facade->ShowView({});
    facade->ShowPasswordLoginUI();
    EXPECT_EQ(login->AccountInputField->text(), kEmail);
    const auto list = login->accountDropdown->Dropdown();
    for (const auto& [index, account] : std::vector<std::pair<int, std::string>>{{1, kPhone}, {2, "other@test.com"}, {0, kEmail}}) {
        Tap(list);
        ASSERT_TRUE(list->IsExpanded());
        auto* content = list->list()->transform().Find("Viewport/Content");
        // Three accounts plus the item template make four children. Account number n is therefore
        // child n + 1, as used in the tap below.
        ASSERT_EQ(content->childCount(), 4);  // the item template first
        Tap(content->GetChild(index + 1)->gameObject());
        EXPECT_EQ(login->AccountInputField->text(), account);
        // The tap both chooses and closes. A list left open would cover the password row.
        EXPECT_FALSE(list->IsExpanded());
    }
    Enter(login->PasswordInputField, kPassword);  // the list closed: the row below takes taps again
    EXPECT_EQ(login->PasswordInputField->text(), kPassword);
}

TEST_F(AccountViews, RegistrationClosedAndTheChangePasswordRule) {
    // The result points into the configuration in use, so the changes made to it further down take
    // effect without opening a new window.
    auto password = CoreKit::Config::GrantTypesExtension::GetPasswordAuth(*config->Distro.GrantTypes);
    password->AllowRegister->Disabled = true;
    struct Case {
        std::optional<CoreKit::Config::EditableKind> editable;
        bool shown;
    };
    // The change-password button needs a profile that allows editing. A missing profile section
    // counts as not allowed, the same as Never.
    const std::vector<Case> cases = {{std::nullopt, false},
                                     {CoreKit::Config::EditableKind::Never, false},
                                     {CoreKit::Config::EditableKind::Always, true}};
    Open();
    for (const auto& c : cases) {
        config->Distro.Profiles.reset();
        if (c.editable) {
            config->Distro.Profiles.emplace();
            config->Distro.Profiles->Password = CoreKit::Config::ProfileField{*c.editable, false, false};
        }
        // The view is not hidden between the cases, so the rule has to be worked out on each
        // ShowView, not just on the first.
        login->ShowView({});
        EXPECT_EQ(login->GotoChangePasswordViewBtn->gameObject().activeSelf(), c.shown);
    }
    Tap(login->GotoPhoneRegisteViewBtn);
    ASSERT_EQ(toasts.size(), 1u);
    // Without a configured warning the built-in text is shown for two seconds, and the login panel
    // stays where it is.
    EXPECT_EQ(toasts[0], (std::pair<std::string, float>{"注册功能暂时关闭", 2}));
    EXPECT_TRUE(login->Active());
    EXPECT_FALSE(phone->Active());
    // A configured warning replaces the built-in text. It is read at the tap, as the window was
    // opened before this line.
    password->AllowRegister->DisabledWarning = "closed for now";
    login->HideView({});
    email->ShowView({});
    Tap(email->RegisteViewBtn);
    // Calling the handler directly shows that the closed state is checked there too and does not
    // depend on the panel being out of reach.
    email->ClickRegisteBtn();  // the register panel never opened: its button cannot be tapped
    EXPECT_EQ(toasts.back().first, "closed for now");
    EXPECT_TRUE(email->LoginView->gameObject().activeSelf());

    // The same tap that was refused above now leads to the phone form, and its return button
    // brings the login panel back.
    password->AllowRegister->Disabled = false;
    email->HideView({});
    login->ShowView({});
    Tap(login->GotoPhoneRegisteViewBtn);
    EXPECT_FALSE(login->Active());
    EXPECT_TRUE(phone->Active());
    Tap(phone->ReturnBtn);
    EXPECT_TRUE(login->Active());
    Tap(login->ExitBtn);
    // Only the exit button raises the close event. Hiding the views earlier in the test did not
    // count.
    EXPECT_EQ(closes, 1);
}

TEST_F(AccountViews, EmailPanelsExitRegistrationAndProposals) {
    auto password = CoreKit::Config::GrantTypesExtension::GetPasswordAuth(*config->Distro.GrantTypes);
    // Both login and registration are set to email, so the panel opens in its email form
    // throughout.
    password->AllowLogin = CoreKit::Config::PasswordAuthAccountType::Email;
    password->AllowRegister->AccountType = CoreKit::Config::PasswordAuthAccountType::Email;
    Open();
    // The plane type belongs to the state that Launch created, so it is set after Open and before
    // the panel is chosen.
    manager->State->View.LoginPlaneType = LoginPlaneType::EmailOnly;
    OpenAsTheFront();
    EXPECT_TRUE(email->Active());
    EXPECT_EQ(email->TitleText->text(), "登录");
    // A proposed account is kept until the register panel opens next, so it does not overwrite
    // what the player may be typing.
    CloudSaveUiUtil::OnSetRegisteViewAccountAction(kEmail);
    EXPECT_TRUE(email->RegisteEmailInputField->text().empty());  // only at the next opening
    Tap(email->RegisteViewBtn);
    EXPECT_TRUE(email->RegisteView->gameObject().activeSelf());
    EXPECT_EQ(email->TitleText->text(), "注册");
    EXPECT_EQ(email->RegisteEmailInputField->text(), kEmail);
    // Exit has two meanings. On the register panel it goes back to the login panel and raises
    // nothing; on the login panel it closes the view through the facade, which is the single close
    // counted below.
    Tap(email->ExitBtn);  // back to the login panel
    EXPECT_TRUE(email->LoginView->gameObject().activeSelf());
    EXPECT_EQ(closes, 0);
    Tap(email->RegisteViewBtn);
    EXPECT_TRUE(email->RegisteEmailInputField->text() == kEmail);  // used once: kept in the field only
    Tap(email->ExitBtn);
    Tap(email->ExitBtn);  // on the login panel: closes through the facade
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(email->Active());
    email->ShowView({});

    Tap(email->RegisteViewBtn);
    Enter(email->RegisteEmailInputField, "new@test.com");
    Enter(email->RegistePasswordInputField, kPassword);
    Enter(email->RegisteConfirmPasswordInputField, kPassword);
    Tap(email->RegisteBtn);
    // Success flips the view back to its login panel with the new address filled in. The password
    // is left empty and has to be typed again.
    ASSERT_TRUE(PumpUntil([&] { return email->LoginView->gameObject().activeSelf(); }));
    EXPECT_EQ(email->LoginEmailInputField->text(), "new@test.com");
    EXPECT_TRUE(email->LoginPasswordInputField->text().empty());
    EXPECT_TRUE(server->Accounts().FindByEmail("new@test.com"));

    // Any ok login hides the view, whichever road raised it.
    using Result = Tandelle::Services::Accounts::AccountGenericResult;
    // A failed result leaves the panel open for another try.
    manager->Events.OnLoginResultAction(Result::Err({}));
    EXPECT_TRUE(email->Active());
    // A guest login counts too, though it did not come from this panel; the view listens to the
    // result and not to its own request.
    manager->Events.OnLoginResultAction(Result::Ok(Tandelle::Services::Accounts::AccountSuccessResult(UniversalSdkType::Guest)));
    EXPECT_FALSE(email->Active());
}

// Goes through phone number, code and password with the real server code, then checks that the new
// number leads both the stored list and the login field.
TEST_F(AccountViews, PhoneRegistrationInTwoStepsPutsThePhoneFirst) {
    front.Cache->SetUsedAccounts({kEmail});
    Open();
    facade->ShowView({});
    facade->ShowPasswordLoginUI();  // as the front opens the login window
    EXPECT_EQ(login->AccountInputField->text(), kEmail);
    Tap(login->GotoPhoneRegisteViewBtn);
    EXPECT_FALSE(login->Active());
    EXPECT_EQ(phone->currectStep, PhoneRegisteView::TwoStep::VerifyCellPhone);
    EXPECT_TRUE(phone->TwoStep1Tran->gameObject().activeSelf());
    EXPECT_FALSE(phone->TwoStep2Tran->gameObject().activeSelf());
    // The current step is marked in bold and colour inside one text, so the test can later find
    // the active step by searching for the marked number.
    EXPECT_EQ(phone->TwoStep1GuideText->text(), "<b><color=#F57884>1.输入手机号</color></b>>2.输入验证码>3.设置密码");
    Enter(phone->TwoStep1PhoneNumberInputField, "138001380001");
    EXPECT_EQ(phone->TwoStep1PhoneNumberInputField->text(), kPhone);  // a 12th digit is cut
    // The code field keeps six digits, so the seventh is dropped.
    Enter(phone->TwoStep1SmsInputField, "1234567");
    EXPECT_EQ(phone->TwoStep1SmsInputField->text(), "123456");

    Tap(phone->TwoStep1SendSmsBtn);
    auto dialog = canvas->gameObject().GetComponentInChildren<UIWindowDialog>();
    ASSERT_TRUE(dialog);  // the number is confirmed first
    // Nothing is sent before the player confirms the number in this dialog.
    Tap(dialog->AgreeBtn);
    // Two waits, because the server has the code before the view has handled the reply. The marked
    // second step shows that the view has caught up.
    ASSERT_TRUE(PumpUntil([&] { return server->Accounts().LastCode(kPhone).has_value(); }));
    ASSERT_TRUE(PumpUntil([&] { return phone->TwoStep1GuideText->text().find("<b><color=#F57884>2.") != std::string::npos; }));
    EXPECT_FALSE(phone->TwoStep1SendSmsBtn->interactable());  // the resend wait runs

    // Setting the field replaces the digits typed above with the code the server really sent.
    Enter(phone->TwoStep1SmsInputField, *server->Accounts().LastCode(kPhone));
    Tap(phone->TwoStep1ConfirmSmsBtn);
    ASSERT_TRUE(PumpUntil([&] { return phone->currectStep == PhoneRegisteView::TwoStep::SetPassword; }));
    EXPECT_TRUE(phone->TwoStep2Tran->gameObject().activeSelf());

    Enter(phone->TwoStep2PasswordInputField, kPassword);
    Enter(phone->TwoStep2ConfirmPasswordInputField, kPassword);
    Tap(phone->TwoStep2SetPasswordBtn);
    // The form hides itself after the account exists, and the login panel comes back on its own.
    ASSERT_TRUE(PumpUntil([&] { return !phone->Active(); }));
    EXPECT_TRUE(server->Accounts().FindByPhone(kPhone));
    // The new number is put in front and the older address moves down one place.
    EXPECT_EQ(Stored(), (std::vector<std::string>{kPhone, kEmail}));
    EXPECT_TRUE(login->Active());
    EXPECT_EQ(login->AccountInputField->text(), kPhone);  // not the account it showed before
    // The number and code that passed verification are dropped once used, so the next registration
    // cannot start with them.
    EXPECT_TRUE(phone->lastVerifySuccessPhoneNumber.empty());
    EXPECT_TRUE(phone->lastVerifySuccessVerificationCode.empty());
    for (const auto& line : AllLogLines()) EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
}

TEST_F(AccountViews, PhoneViewProposalsReturnAndAResumedResendWait) {
    Open();
    CloudSaveUiUtil::OnSetRegisteViewAccountAction(kEmail);  // not a phone number: ignored
    phone->ShowView({});
    EXPECT_TRUE(phone->TwoStep1PhoneNumberInputField->text().empty());
    // A valid proposal made while the form is open waits for the next showing, so the field is
    // still empty here.
    CloudSaveUiUtil::OnSetRegisteViewAccountAction(kPhone);
    EXPECT_TRUE(phone->TwoStep1PhoneNumberInputField->text().empty());
    phone->HideView({});
    phone->ShowView({});
    EXPECT_EQ(phone->TwoStep1PhoneNumberInputField->text(), kPhone);
    // Jumps to the second step without a code, as just the way back is of interest. Return leaves
    // the whole form and does not go back to step one.
    phone->SetStep(PhoneRegisteView::TwoStep::SetPassword);
    Tap(phone->ReturnBtn);  // leaves the view from step 2
    EXPECT_FALSE(phone->Active());
    EXPECT_TRUE(login->Active());

    // A code was sent 40 s ago (real clock): a new window resumes the remaining wait.
    FrequentCheckUtil::SetClock([] { return platform::DateTimeOffset::UtcNow().AddSeconds(-40); });
    // This check stamps the tag with the shifted clock, so the code counts as sent 40 s ago. The
    // next line goes back to the real clock.
    FrequentCheckUtil::CheckFrequent(AccountSdkController::SendSmsCodeTag);
    FrequentCheckUtil::SetClock({});
    // The wait belongs to the tag and not to a window, so a newly made one has to pick it up.
    OpenWindow();
    phone->ShowView({});
    Engine::TickFrames(5, 0.25f);
    EXPECT_FALSE(phone->TwoStep1SendSmsBtn->interactable());
    const auto label = phone->TwoStep1SendSmsBtn->GetComponentInChildren<platform::Text>(true);
    // 20 s were left and 1.25 s of frames have passed. The label counts whole seconds down, which
    // gives 19.
    EXPECT_EQ(label->text(), "(19)秒后重新获取");
    // Another 20 s of frames go past the end of the wait and free the button.
    Engine::TickFrames(80, 0.25f);
    EXPECT_TRUE(phone->TwoStep1SendSmsBtn->interactable()) << label->text();
}

// A forgotten password is replaced by phone code while logged out. The account ends up back in the
// login panel, and the form keeps nothing of what was typed.
TEST_F(AccountViews, ChangePasswordByPhoneThenLoginWithTheAccount) {
    ASSERT_TRUE(server->Accounts().CreatePasswordAccount("", kPhone, "old12345"));
    config->Distro.Profiles.emplace();
    // Without this profile entry the login panel would not show the button that leads to the form.
    config->Distro.Profiles->Password = CoreKit::Config::ProfileField{CoreKit::Config::EditableKind::Always, false, false};
    Open();
    OpenAsTheFront();
    Enter(login->AccountInputField, kPhone);
    Tap(login->GotoChangePasswordViewBtn);  // forgotten password
    EXPECT_FALSE(login->Active());
    // The account typed in the login panel is carried over, and it stays editable because nobody
    // is logged in.
    EXPECT_EQ(changePassword->AccountInputField->text(), kPhone);
    EXPECT_FALSE(changePassword->AccountInputField->readOnly());
    EXPECT_TRUE(changePassword->SendSmsContentGa->activeSelf());  // a phone number needs its code
    // The code row follows the field as it changes: an email address hides it and a phone number
    // brings it back.
    Enter(changePassword->AccountInputField, kEmail);
    EXPECT_FALSE(changePassword->SendSmsContentGa->activeSelf());
    Enter(changePassword->AccountInputField, kPhone);
    EXPECT_TRUE(changePassword->SendSmsContentGa->activeSelf());

    Tap(changePassword->SendSmsBtn);
    auto dialog = canvas->gameObject().GetComponentInChildren<UIWindowDialog>();
    ASSERT_TRUE(dialog);
    Tap(dialog->AgreeBtn);
    ASSERT_TRUE(PumpUntil([&] { return server->Accounts().LastCode(kPhone).has_value(); }));
    // The button locks when the view has handled the reply and its resend wait begins, so the code
    // row is settled before typing goes on.
    ASSERT_TRUE(PumpUntil([&] { return !changePassword->SendSmsBtn->interactable(); }));

    // Seven digits are typed on purpose; the field keeps the first six, which are the valid code.
    Enter(changePassword->SendSmsInputField, *server->Accounts().LastCode(kPhone) + "9");
    EXPECT_EQ(changePassword->SendSmsInputField->text(), *server->Accounts().LastCode(kPhone));  // cut to 6
    Enter(changePassword->PasswordInputField, kPassword);
    Enter(changePassword->ConfirmPasswordInputField, kPassword);
    Tap(changePassword->ConfirmChangePasswordBtn);
    // On a timeout the last toast goes into the failure message, as it usually names the reason
    // for a refusal.
    ASSERT_TRUE(PumpUntil([&] { return !changePassword->Active(); })) << (toasts.empty() ? "" : toasts.back().first);
    auto done = canvas->gameObject().GetComponentInChildren<UIWindowDialog>();
    ASSERT_TRUE(done);  // the player closes the success dialog
    Tap(done->AgreeBtn);
    const auto account = server->Accounts().FindByPhone(kPhone);
    // The server is asked directly whether the new password is valid, so the test does not rely on
    // what the dialog says.
    EXPECT_TRUE(server->Accounts().CheckPassword(account->id, kPassword));
    EXPECT_TRUE(login->Active());  // not logged in: the login panel with the account
    EXPECT_EQ(login->AccountInputField->text(), kPhone);
    // All four fields are emptied on hiding, including the account.
    for (const auto& field : {changePassword->AccountInputField, changePassword->SendSmsInputField,
                              changePassword->PasswordInputField, changePassword->ConfirmPasswordInputField})
        EXPECT_TRUE(field->text().empty());
    for (const auto& line : AllLogLines()) EXPECT_EQ(line.find(kPassword), std::string::npos) << line;

    login->HideView({});
    // The argument is a std::any list, so a wrong type is possible at run time. It is treated like
    // a missing account instead of throwing.
    changePassword->ShowView({42});  // not text: an empty account
    EXPECT_TRUE(changePassword->AccountInputField->text().empty());
    Tap(changePassword->ExitBtn);
    EXPECT_FALSE(changePassword->Active());
    EXPECT_TRUE(login->Active());
}

TEST_F(AccountViews, ChangePasswordLoggedInMismatchMarkersAndTheWayBack) {
    Open();
    const auto info = information;
    // The status alone is set, with no real login, which is enough to switch the form to its
    // logged-in behaviour.
    manager->State->Status = LoginStatus::LoggedIn;

    // The hook is raised with the form hidden. Markers switched on now would greet the player at
    // the next opening.
    CloudSaveUiUtil::OnPasswordDiffAction();  // hidden: no markers
    EXPECT_FALSE(changePassword->PasswordDiffGa->activeSelf());
    changePassword->ShowView({std::string(kEmail)});
    // A logged-in user changes the password of that account only, so the field is locked.
    EXPECT_TRUE(changePassword->AccountInputField->readOnly());
    Enter(changePassword->PasswordInputField, kPassword);
    Enter(changePassword->ConfirmPasswordInputField, "other123");
    Tap(changePassword->ConfirmChangePasswordBtn);
    // The refusal arrives through the same hook as above, now with the form visible, and marks
    // both password fields.
    ASSERT_TRUE(PumpUntil([&] { return changePassword->PasswordDiffGa->activeSelf(); }));
    EXPECT_TRUE(changePassword->ConfirmPasswordDiffGa->activeSelf());
    EXPECT_TRUE(changePassword->Active());  // the form stays with its input
    EXPECT_EQ(changePassword->PasswordInputField->text(), kPassword);
    // One second later the markers still show; 1.2 s more ends them. They go out by time, without
    // any input from the player.
    Engine::TickFrames(50, 0.02f);
    EXPECT_TRUE(changePassword->PasswordDiffGa->activeSelf());
    Engine::TickFrames(60, 0.02f);
    EXPECT_FALSE(changePassword->PasswordDiffGa->activeSelf());
    EXPECT_FALSE(changePassword->ConfirmPasswordDiffGa->activeSelf());

    // The button's picture tells the present state, so tapping the closed eye shows the text and
    // tapping the open one masks it. Each tap switches both password fields, of which one is
    // checked per tap.
    Tap(changePassword->PasswordNotSeeBtn);
    EXPECT_EQ(changePassword->PasswordInputField->inputType(), platform::InputField::InputType::Standard);
    Tap(changePassword->PasswordSeeBtn);
    EXPECT_EQ(changePassword->ConfirmPasswordInputField->inputType(), platform::InputField::InputType::Password);

    // The way out depends on the status: account data when logged in, the login panel when not.
    Tap(changePassword->ExitBtn);  // logged in: back to the account data
    EXPECT_FALSE(changePassword->Active());
    EXPECT_TRUE(info->Active());
    EXPECT_FALSE(login->Active());
}

// The same resumed wait as on the phone form: 50 of the 60 s are used up, so 10 s remain when the
// new window opens. Half a second later the button is still locked, and after 13 s in all it is
// free.
TEST_F(AccountViews, ChangePasswordResumesARunningResendWait) {
    Open();
    FrequentCheckUtil::SetClock([] { return platform::DateTimeOffset::UtcNow().AddSeconds(-50); });
    FrequentCheckUtil::CheckFrequent(AccountSdkController::SendSmsCodeTag);
    FrequentCheckUtil::SetClock({});
    OpenWindow();
    changePassword->ShowView({std::string(kPhone)});
    Engine::TickFrames(2, 0.25f);
    EXPECT_FALSE(changePassword->SendSmsBtn->interactable());
    Engine::TickFrames(50, 0.25f);
    EXPECT_TRUE(changePassword->SendSmsBtn->interactable());
}

TEST_F(AccountViews, PhoneVerifyFormCutsRaisesAndForgetsItsSubscribers) {
    Open();
    // The form serves several purposes, and the title picture tells which: setting one hides the
    // others.
    verify->SetTitleGa(verify->BindPhoneImageGa);
    EXPECT_TRUE(verify->BindPhoneImageGa->activeSelf());
    EXPECT_FALSE(verify->ChangePhoneImageGa->activeSelf());
    // The guide line stays hidden until it is given a text.
    EXPECT_FALSE(verify->GuideText->gameObject().activeSelf());
    verify->SetTitleText("title").SetGuideText("guide");
    EXPECT_TRUE(verify->GuideText->gameObject().activeSelf());
    std::vector<std::vector<std::string>> results;
    int afterHide = 0;
    // The values arrive as success flag, phone number, password and code. They are stored in that
    // order so that results can be compared as a whole.
    verify->VerifyPhoneResult.Add([&](bool ok, const std::string& p, const std::string& w, const std::string& c) {
        EXPECT_TRUE(ok);
        results.push_back({p, w, c});
    });
    // Added first on purpose. A subscriber that throws must not keep the later ones from being
    // told.
    verify->AfterHideView.Add([] { throw std::runtime_error("subscriber broke"); });
    verify->AfterHideView.Add([&] { ++afterHide; });
    verify->ShowView({});

    Tap(verify->VerifySmsCodeBtn);  // nothing typed: three empty texts, no checks of its own
    ASSERT_EQ(results.size(), 1u);
    // The form passes on whatever is typed, even nothing. Checking the values is left to the
    // subscriber.
    EXPECT_EQ(results[0], (std::vector<std::string>{"", "", ""}));
    Enter(verify->PhoneNumberInputField, "138001380001");
    Enter(verify->SmsInputField, "1234567");
    Enter(verify->PasswordInputField, kPassword);
    EXPECT_EQ(verify->PhoneNumberInputField->text(), kPhone);
    EXPECT_EQ(verify->SmsInputField->text(), "123456");
    Tap(verify->VerifySmsCodeBtn);
    EXPECT_EQ(results[1], (std::vector<std::string>{kPhone, kPassword, "123456"}));

    verify->HideView({});
    // The second call finds the form already hidden and must not notify again.
    verify->HideView({});
    EXPECT_EQ(afterHide, 1);  // once, past the one that threw
    bool logged = false;
    // The exception is swallowed for the other subscribers but has to leave a line with both the
    // event name and its text.
    for (const auto& line : AllLogLines())
        logged |= line.find("CommonPhoneVerifyView AfterHideView Err") != std::string::npos &&
                  line.find("subscriber broke") != std::string::npos;
    EXPECT_TRUE(logged);
    EXPECT_TRUE(verify->PhoneNumberInputField->text().empty());
    verify->ShowView({});
    Tap(verify->VerifySmsCodeBtn);
    // Were the subscriber kept over hiding, a form opened for another purpose would still report
    // to its old user.
    EXPECT_EQ(results.size(), 2u);  // hiding dropped the subscriber

    // Changing to the number already in use makes no sense, so the form refuses before the confirm
    // dialog and before any request.
    manager->State->View.LastLoginAccount = kPhone;
    Enter(verify->PhoneNumberInputField, kPhone);
    Tap(verify->SendSmsBtn);  // the number the account has already
    EXPECT_TRUE(Toasted("请修改不同的手机号"));
    EXPECT_FALSE(canvas->gameObject().GetComponentInChildren<UIWindowDialog>());
}

TEST_F(AccountViews, CodeFormsMadeDuringAResendWaitCountDown) {
    Open();
    FrequentCheckUtil::SetClock([] { return platform::DateTimeOffset::UtcNow().AddSeconds(-40); });
    FrequentCheckUtil::CheckFrequent(AccountSdkController::SendSmsCodeTag);  // 20 s left
    FrequentCheckUtil::SetClock({});
    OpenWindow();
    // Both forms wait on the same tag, so one sent code locks the button on each.
    verify->ShowView({});
    changeEmail->ShowView({});
    Engine::TickFrames(2, 0.25f);
    EXPECT_FALSE(verify->SendSmsBtn->interactable());
    EXPECT_FALSE(changeEmail->SendVerificationCodeBtn->interactable());
    // Hiding a form stops its countdown: shown again it goes on, and it ends while hidden too.
    verify->HideView({});
    changeEmail->HideView({});
    verify->ShowView({});
    Engine::TickFrames(2, 0.25f);
    EXPECT_FALSE(verify->SendSmsBtn->interactable());
    // 90 frames are 22.5 s, more than the 20 s that were left, and the shown form counts them. The
    // real clock has hardly moved meanwhile.
    Engine::TickFrames(90, 0.25f);
    EXPECT_TRUE(verify->SendSmsBtn->interactable());
    // The email form was hidden during those frames, so it goes by the clock when shown. Moved 25
    // s ahead, the clock is past the end of the wait and the button is free at once.
    FrequentCheckUtil::SetClock([] { return platform::DateTimeOffset::UtcNow().AddSeconds(25); });
    changeEmail->ShowView({});
    EXPECT_TRUE(changeEmail->SendVerificationCodeBtn->interactable());
    FrequentCheckUtil::SetClock({});

    FrequentCheckUtil::SetClock([] { return platform::DateTimeOffset::UtcNow().AddSeconds(25); });
    // A window made after the end must not start a countdown at all, even though the stamp still
    // exists.
    OpenWindow();  // made after the wait ended
    verify->ShowView({});
    EXPECT_TRUE(verify->SendSmsBtn->interactable());
    FrequentCheckUtil::SetClock({});
}

TEST_F(AccountViews, ChangeEmailShowsTheAddressAndRefusesTheSameOne) {
    Open();
    changeEmail->ShowView({});
    // The row with the current address disappears when the account has none.
    EXPECT_FALSE(changeEmail->EmailInputField->gameObject().activeSelf());  // no user address
    changeEmail->HideView({});
    manager->State->User.Email = kEmail;
    manager->State->Status = LoginStatus::LoggedIn;
    // Registration must accept email and the profile must allow editing, or the button tapped
    // below would not be offered.
    CoreKit::Config::GrantTypesExtension::GetPasswordAuth(*config->Distro.GrantTypes)->AllowRegister->AccountType =
        CoreKit::Config::PasswordAuthAccountType::PhoneAndEmail;
    config->Distro.Profiles.emplace();
    config->Distro.Profiles->Email = CoreKit::Config::ProfileField{CoreKit::Config::EditableKind::Always, false, false};
    OpenWindow();
    OpenAsTheFront();
    // The form is reached through the account data this time, as a player would, so the address
    // comes from the user state and not from an argument.
    Tap(facade->AccountInformationBtn);
    Tap(information->ChangeEmailBtn);
    EXPECT_TRUE(changeEmail->Active());
    EXPECT_TRUE(changeEmail->EmailInputField->gameObject().activeSelf());
    EXPECT_EQ(changeEmail->EmailInputField->text(), kEmail);
    EXPECT_FALSE(changeEmail->PasswordDiffGa->activeSelf());
    Enter(changeEmail->NewEmailInputField, kEmail);
    // The new address equals the current one, so a toast answers and the server sends nothing.
    Tap(changeEmail->SendVerificationCodeBtn);
    EXPECT_TRUE(Toasted("请修改不同的邮箱"));
    EXPECT_EQ(server->Accounts().Sent().Count(), 0u);

    Enter(changeEmail->PasswordInputField, kPassword);
    Enter(changeEmail->VerificationCodeInputField, "123456");
    // Hiding clears what the player typed but not the address that belongs to the account.
    changeEmail->HideView({});
    EXPECT_EQ(changeEmail->EmailInputField->text(), kEmail);  // the current address stays
    EXPECT_TRUE(changeEmail->NewEmailInputField->text().empty());
    EXPECT_TRUE(changeEmail->PasswordInputField->text().empty());
    EXPECT_TRUE(changeEmail->VerificationCodeInputField->text().empty());
}

void RaiseLanguageChange() {
    // The snapshot is taken once before the loop, so a handler that subscribes or unsubscribes
    // does not disturb the walk.
    for (const auto& handler : Localization::Instance().OnLocalizeEvent.Snapshot()) (*handler)();
}

TEST_F(AccountViews, CloudSaveInfoOnAPasswordDistributionFollowsTheLanguage) {
    Open();
    facade->ShowView({});
    Tap(facade->CloudSaveInfoBtn);
    // The whole row is switched, which is why the button's parent is checked.
    EXPECT_FALSE(cloudSave->CloudSaveInfoBtn->transform().parent()->gameObject().activeSelf());
    const auto rect = engine::Ref<engine::Transform>(&cloudSave->scrollRect->transform()).As<engine::RectTransform>();
    // With that row gone, the scroll area reaches down to a margin of 30 on the left and at the
    // bottom.
    EXPECT_EQ(rect->offsetMin(), (engine::Vector2{30, 30}));
    // A marker text: if the language event rebuilds the details, it cannot survive.
    cloudSave->DetailText->SetText("stale");
    RaiseLanguageChange();
    EXPECT_NE(cloudSave->DetailText->text(), "stale");
    Tap(cloudSave->ExitBtn);
    EXPECT_FALSE(cloudSave->Active());

    // Destroying the window has to unsubscribe it. The second raise below would otherwise call
    // into the destroyed view.
    engine::Object::DestroyImmediate(window);  // its language listener goes with it
    window = {};
    EXPECT_TRUE(Localization::Instance().OnLocalizeEvent.Empty());
    RaiseLanguageChange();
}

// A row is the field's parent, with its label and button. Looking at the field's own flag would
// miss a hidden row.
bool RowShown(const Ref<platform::InputField>& field) { return field->transform().parent()->gameObject().activeSelf(); }

// Covers which rows appear for which data, the late placement of the panel, and the two ways of
// rewriting the device id.
TEST_F(AccountViews, InformationRowsLoggedOutAndTheRewrite) {
    Open();
    manager->State->UniqueId = "unique-1";
    // A negative id still counts as an account, so its row is shown, but with an empty text. The
    // id of 0 further down hides the row.
    manager->State->User.Id = -5;
    manager->State->User.Phone = kPhone;
    information->ShowView({});
    EXPECT_FALSE(information->BtnContent->gameObject().activeSelf());  // logged out
    EXPECT_TRUE(RowShown(information->DeviceIdInputField));
    EXPECT_EQ(information->DeviceIdInputField->text(), "unique-1");
    EXPECT_TRUE(RowShown(information->ChannelName_ChannelUidInputField));
    EXPECT_TRUE(information->ChannelName_ChannelUidInputField->text().empty());
    EXPECT_TRUE(RowShown(information->PhoneNumberInputField));
    EXPECT_FALSE(RowShown(information->EmailInputField));
    EXPECT_FALSE(RowShown(information->LocalCloudSaveTagInputField));
    // The panel is scaled to nothing until its rows have been laid out, so the player does not see
    // it jump into place.
    EXPECT_EQ(information->transform().localScale(), (engine::Vector3{0, 0, 0}));  // placed at the frame's end
    Engine::TickFrames(1, 0.02f);
    EXPECT_EQ(information->transform().localScale(), (engine::Vector3{1, 1, 1}));
    const auto placed = information->BtnContent->localPosition();
    // Moved by hand to see whether the next ShowView places it again. It must not, as the view
    // already shows; the position stays at zero even after a frame.
    information->BtnContent->SetLocalPosition({0, 0, 0});
    information->ShowView({});  // already showing: no placement again
    EXPECT_EQ(information->transform().localScale(), (engine::Vector3{1, 1, 1}));
    Engine::TickFrames(1, 0.02f);
    EXPECT_EQ(information->BtnContent->localPosition(), (engine::Vector3{0, 0, 0}));
    // Proves that the first showing really moved the buttons. If placement had left them at zero,
    // the check before would say nothing.
    EXPECT_NE(placed, (engine::Vector3{0, 0, 0}));

    // Another account without id or phone: those rows go, and the phone text with them.
    manager->State->User.Id = 0;
    manager->State->User.Phone.reset();
    // The host supplies the save tag and a device id through these hooks. The device id from the
    // hook takes the place of the one in the state, while the save tag makes its row appear.
    const auto dataId = SdkEvents::OnGetLocalDataId.Add([] { return std::optional<std::string>("save-7"); });
    const auto device = SdkEvents::OnGetLocalDeviceId.Add([] { return std::optional<std::string>("device-9"); });
    // The rewrite hook is asked for the device id alone here, and its empty answer means no
    // change.
    const auto fix = AccountInformationView::FixDataString.Add(
        [](AccountSdkController::DataType kind, const std::string&) {
            EXPECT_EQ(kind, AccountSdkController::DataType::DeviceId);
            return std::string();
        });
    // The rows are filled at showing, so the view is hidden and shown again to take in the new
    // data.
    information->HideView({});
    information->ShowView({});
    EXPECT_FALSE(RowShown(information->ChannelName_ChannelUidInputField));
    EXPECT_FALSE(RowShown(information->PhoneNumberInputField));
    EXPECT_TRUE(information->PhoneNumberInputField->text().empty());
    EXPECT_EQ(information->LocalCloudSaveTagInputField->text(), "save-7");
    EXPECT_TRUE(RowShown(information->LocalCloudSaveTagInputField));
    EXPECT_EQ(information->DeviceIdInputField->text(), "device-9");  // an empty answer keeps the value
    EXPECT_TRUE(information->DeviceIdInputField->textComponent()->supportRichText());
    // These events are static, so the handlers are taken off before the test goes on; otherwise
    // they would answer in later tests too.
    AccountInformationView::FixDataString.Remove(fix);
    SdkEvents::OnGetLocalDataId.Remove(dataId);
    SdkEvents::OnGetLocalDeviceId.Remove(device);

    // Holding a row's info button explains it.
    auto touch = information->DeviceIdExplainLongTouch;
    auto image = touch->transform().Find("Image/Image");
    // The callback is called directly, so no hold has to be timed. It shows the explanation and
    // hides the small picture, and the release reverses both.
    touch->onLongTouch(true);
    EXPECT_TRUE(information->ExplainText->gameObject().activeSelf());
    EXPECT_EQ(information->ExplainText->text(), "用于标识你的设备码");
    EXPECT_FALSE(image->gameObject().activeSelf());
    touch->onLongTouch(false);
    EXPECT_FALSE(information->ExplainText->gameObject().activeSelf());
    EXPECT_TRUE(image->gameObject().activeSelf());
}

TEST_F(AccountViews, InformationButtonsFollowProfilesAndTheSession) {
    Open();
    manager->State->Status = LoginStatus::LoggedIn;
    manager->State->User.Email = kEmail;
    auto shown = [](const Ref<platform::Button>& b) { return b->gameObject().activeSelf(); };

    // Without profiles every profile-bound button is hidden, the log-out button included. Changing
    // the password stays possible for someone who is logged in.
    config->Distro.Profiles.reset();  // absent profiles hide their buttons
    information->ShowView({});
    EXPECT_TRUE(information->BtnContent->gameObject().activeSelf());
    EXPECT_TRUE(shown(information->ChangePasswordBtn));
    for (const auto& b : {information->ChangeEmailBtn, information->ChangePhoneBtn, information->BindPhoneBtn,
                          information->BindAppleBtn, information->BindGoogleBtn, information->LogOutBtn})
        EXPECT_FALSE(shown(b));

    // An empty profile section is enough for the log-out button; the other buttons need their own
    // entry as well.
    config->Distro.Profiles.emplace();
    const CoreKit::Config::ProfileField always{CoreKit::Config::EditableKind::Always, false, false};
    config->Distro.Profiles->Email = always;
    config->Distro.Profiles->Phone = always;
    information->HideView({});
    information->ShowView({});
    EXPECT_TRUE(shown(information->LogOutBtn));
    // The profile alone does not decide. The kind must also be one the distribution accepts for
    // registration, so the expectation is read from the manager and not written as a constant.
    EXPECT_EQ(shown(information->ChangeEmailBtn), manager->AcceptRegisterType(UniversalSdkType::Email));
    EXPECT_EQ(shown(information->BindPhoneBtn), manager->AcceptRegisterType(UniversalSdkType::Phone));

    // A guest has no account to change or bind to, so these buttons go although the profiles still
    // allow them.
    manager->State->Session.LoginBy = UniversalSdkType::Guest;
    information->HideView({});
    information->ShowView({});
    for (const auto& b : {information->ChangeEmailBtn, information->ChangePhoneBtn, information->BindPhoneBtn})
        EXPECT_FALSE(shown(b));
}

// Walks from the account data to each form and back, and checks that the forms return there and
// not to the login panel.
TEST_F(AccountViews, InformationActionsOpenTheirFormsAndTheLogOutDialog) {
    Open();
    manager->State->User.Email = kEmail;
    manager->State->User.Phone = kPhone;
    manager->State->Status = LoginStatus::LoggedIn;
    config->Distro.Profiles.emplace();  // log-out allowed
    config->Distro.Profiles->Phone = CoreKit::Config::ProfileField{CoreKit::Config::EditableKind::Always, false, false};
    facade->ShowView({});
    facade->ShowPasswordLoginUI();  // logged in: no login panel
    Tap(facade->AccountInformationBtn);
    Tap(information->ChangePasswordBtn);
    EXPECT_FALSE(information->Active());
    EXPECT_TRUE(changePassword->Active());
    // The user has both an address and a phone number, and the phone number is the one handed
    // over.
    EXPECT_EQ(changePassword->AccountInputField->text(), kPhone);
    Tap(changePassword->ExitBtn);  // back to the account data
    EXPECT_TRUE(information->Active());

    // Binding is offered just while the phone is missing. Opening the view again refreshes its
    // buttons.
    manager->State->User.Phone.reset();  // without a phone the account can bind one
    Tap(facade->AccountInformationBtn);
    Tap(information->BindPhoneBtn);
    EXPECT_FALSE(information->Active());
    EXPECT_TRUE(verify->Active());
    EXPECT_TRUE(verify->BindPhoneImageGa->activeSelf());
    EXPECT_EQ(verify->TitleText->text(), "绑定手机号");
    // The guide names the account the phone will be bound to.
    EXPECT_NE(verify->GuideText->text().find(kEmail), std::string::npos);
    // The form itself accepts the empty number, so the refusal comes back as a toast and the form
    // stays open for correction.
    Tap(verify->VerifySmsCodeBtn);  // empty number: refused by the controller
    ASSERT_TRUE(PumpUntil([&] { return !toasts.empty(); }));
    EXPECT_TRUE(verify->Active());

    Tap(verify->ExitBtn);
    EXPECT_TRUE(information->Active());
    Tap(information->LogOutBtn);
    auto dialog = canvas->gameObject().GetComponentInChildren<UIWindowDialog>();
    ASSERT_TRUE(dialog);
    // Declining leaves the view as it was, so the dialog can be raised a second time and agreed
    // to.
    Tap(dialog->DisAgreeBtn);
    EXPECT_TRUE(information->Active());
    Tap(information->LogOutBtn);
    dialog = canvas->gameObject().GetComponentInChildren<UIWindowDialog>();
    ASSERT_TRUE(dialog);
    Tap(dialog->AgreeBtn);
    EXPECT_FALSE(information->Active());
}

// ---- the facade ----

bool Shown(const Ref<platform::Button>& button) { return button->gameObject().activeSelf(); }

TEST_F(AccountViews, PasswordLoginShowsThePanelOfThePlaneUnlessLoggedInOrOAuthOnly) {
    Open();
    const auto withPassword = config->Distro.GrantTypes;
    // A copy of the grant list without the password entry. The entries are shared and the
    // configuration's own list is not touched.
    CoreKit::Config::GrantTypeList oauthOnly;
    for (const auto& grant : *withPassword)
        if (grant->Type != "Password") oauthOnly.push_back(grant);
    struct Case {
        LoginPlaneType plane;
        LoginStatus status;
        bool onlyOAuth;
        // Expected results after the call: the phone panel, the email panel, and the two buttons
        // at the bottom right.
        bool loginShown, emailShown, buttonsShown;
    };
    // Logged-in users see no panel but keep the buttons. Without password login there is no panel
    // either, and the buttons appear just for a logged-in user, as the last two rows show.
    const std::vector<Case> cases = {
        {LoginPlaneType::PhoneOrEmail, LoginStatus::UnLogin, false, true, false, true},
        {LoginPlaneType::EmailOnly, LoginStatus::UnLogin, false, false, true, true},
        {LoginPlaneType::PhoneOrEmail, LoginStatus::LoggedIn, false, false, false, true},
        {LoginPlaneType::EmailOnly, LoginStatus::LoggedIn, false, false, false, true},
        {LoginPlaneType::PhoneOrEmail, LoginStatus::UnLogin, true, false, false, false},
        {LoginPlaneType::EmailOnly, LoginStatus::LoggedIn, true, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.plane) << "/" << static_cast<int>(c.status) << "/" << c.onlyOAuth);
        // The grant list is replaced before Launch, so the new account state starts with the
        // distribution of this case.
        config->Distro.GrantTypes = c.onlyOAuth ? oauthOnly : *withPassword;
        Launch();
        manager->State->View.LoginPlaneType = c.plane;
        manager->State->Status = c.status;
        OpenWindow();
        // GetLoginView follows the plane type alone and takes no notice of the login status.
        EXPECT_EQ(facade->GetLoginView() == email, c.plane == LoginPlaneType::EmailOnly);
        // Both panels are opened first, so a false in the table proves that the call hid the panel
        // and not merely that it never opened.
        login->ShowView({});
        email->ShowView({});  // the other panel goes as well
        facade->ShowView({});
        facade->ShowPasswordLoginUI();
        EXPECT_EQ(login->Active(), c.loginShown);
        EXPECT_EQ(email->Active(), c.emailShown);
        EXPECT_EQ(Shown(facade->CloudSaveInfoBtn), c.buttonsShown);
        EXPECT_EQ(Shown(facade->AccountInformationBtn), c.buttonsShown);
    }
    EXPECT_TRUE(toasts.empty());
}

// What the player sees of the window now: each shown control inside the screen and the top-most
// hit at its centre (so a tap there reaches it), and no password field showing its text.
void ExpectShownControlsReachable(engine::GameObject& window, const std::string& where) {
    SCOPED_TRACE(where);
    // A frame of zero length runs the end-of-frame work without moving any timer.
    Engine::Tick(0);  // layouts and the information view's placement settle
    std::vector<engine::GameObject*> controls;
    // Hidden controls are left out, as a player cannot tap them. Long-touch areas are not
    // selectables, so they are gathered separately.
    for (const auto& control : window.GetComponentsInChildren<platform::Selectable>())
        if (control->IsActive()) controls.push_back(&control->gameObject());
    for (const auto& touch : window.GetComponentsInChildren<LongTouch>())
        if (touch->isActiveAndEnabled()) controls.push_back(&touch->gameObject());
    // Guards against a window with nothing shown, for which the loop below would pass without
    // checking anything.
    EXPECT_FALSE(controls.empty());
    for (engine::GameObject* control : controls) EXPECT_TRUE(Reachable(*control));
    for (const auto& field : window.GetComponentsInChildren<platform::InputField>()) {
        // Password fields are recognised by their object name, so one named otherwise would slip
        // past this check.
        if (field->gameObject().name().find("Password") == std::string::npos) continue;
        field->SetText(kPassword);
        // The eight characters must be drawn as eight stars, whether or not the field is visible
        // now.
        EXPECT_EQ(field->textComponent()->text(), std::string(std::string_view(kPassword).size(), '*'))
            << field->gameObject().name();
        // Leaves the field empty, so callers must not count on text typed into a password field
        // before this call.
        field->SetText("");
    }
}

// Two planes, two statuses and four ways of logging in give 16 states, and in each one the eight
// views are shown one at a time.
TEST_F(AccountViews, EveryViewInEveryStateShowsItsControlsWhereATapReachesThem) {
    auto password = CoreKit::Config::GrantTypesExtension::GetPasswordAuth(*config->Distro.GrantTypes);
    password->AllowRegister->AccountType = CoreKit::Config::PasswordAuthAccountType::PhoneAndEmail;
    config->Distro.ShowPrivacyPolicy = CoreKit::Config::PrivacyPolicyKind::ChinaMainland;
    const CoreKit::Config::ProfileField always{CoreKit::Config::EditableKind::Always, true, false};
    config->Distro.Profiles.emplace();
    // Every profile is opened so that as many buttons as possible appear together, which is the
    // tightest case for the layout.
    for (auto* field : {&config->Distro.Profiles->Phone, &config->Distro.Profiles->Email,
                        &config->Distro.Profiles->Password, &config->Distro.Profiles->Google,
                        &config->Distro.Profiles->Apple, &config->Distro.Profiles->LogOut})
        *field = always;
    // With the legacy hook answering true, the controls that depend on it are shown too.
    const auto legacy = SdkEvents::OnGetLegencyAvailable.Add([] { return true; });
    Open();
    for (const auto plane : {LoginPlaneType::PhoneOrEmail, LoginPlaneType::EmailOnly})
        for (const auto status : {LoginStatus::UnLogin, LoginStatus::LoggedIn})
            for (const auto loginBy : {UniversalSdkType::Phone, UniversalSdkType::Email, UniversalSdkType::Guest,
                                       UniversalSdkType::Google}) {
                const std::string state = std::to_string(static_cast<int>(plane)) + "/" +
                                          std::to_string(static_cast<int>(status)) + "/" +
                                          std::to_string(static_cast<int>(loginBy));
                // A new account state for every round, so that ids, addresses and the login kind
                // of the previous one do not carry over.
                Launch();
                manager->State->View.LoginPlaneType = plane;
                manager->State->Status = status;
                manager->State->Session.LoginBy = loginBy;
                manager->State->User.Id = 7;
                manager->State->User.PlayerId = 8;
                // A guest has neither address nor phone. An email user has an address alone, and
                // the other two have both, so the rows of the account data differ.
                if (loginBy != UniversalSdkType::Guest) manager->State->User.Email = kEmail;
                if (loginBy == UniversalSdkType::Phone || loginBy == UniversalSdkType::Google)
                    manager->State->User.Phone = kPhone;
                OpenWindow();
                facade->ShowView({});
                // The two bottom buttons are on screen as well and must not be covered by the open
                // view.
                facade->ShowRightBottom();
                const std::vector<Ref<BaseUIView>> views = {
                    Ref<BaseUIView>(login),       Ref<BaseUIView>(email),          Ref<BaseUIView>(phone),
                    Ref<BaseUIView>(information), Ref<BaseUIView>(changePassword), Ref<BaseUIView>(changeEmail),
                    Ref<BaseUIView>(verify),      Ref<BaseUIView>(cloudSave)};
                for (const auto& view : views) {
                    // The view itself is hidden too, so each one starts from its first state and
                    // no other view can lie over it.
                    for (const auto& other : views) other->HideView({});
                    view->ShowView({std::string(kPhone)});  // the change-password view shows its code row
                    // A view may decline to show in some states; then there is nothing to check.
                    if (!view->Active()) continue;
                    const std::string where = state + " " + view->gameObject().name();
                    ExpectShownControlsReachable(*window, where);
                    // The email and phone views have a second panel with controls of its own,
                    // which is checked after switching to it.
                    if (view == Ref<BaseUIView>(email)) {
                        Tap(email->RegisteViewBtn);
                        ExpectShownControlsReachable(*window, where + " register");
                    } else if (view == Ref<BaseUIView>(phone)) {
                        phone->SetStep(PhoneRegisteView::TwoStep::SetPassword);
                        ExpectShownControlsReachable(*window, where + " step 2");
                    }
                }
            }
    SdkEvents::OnGetLegencyAvailable.Remove(legacy);
}

TEST_F(AccountViews, BannedUserGetsTheFrozenAccountToastForTwoSeconds) {
    Localization::Instance().Inject(std::make_shared<Tandelle::Services::Accounts::ConcreteLocalization>());  // as bootstrap does
    Open();
    // A second handler beside the recording one, so the message is both listed and really drawn.
    // Its token lies past the five that TearDown removes, hence the removal at the end of this
    // test.
    tokens.push_back(CommonUiUtil::ShowMsgAction.Add(
        [](const std::any& owner, const std::string& msg, float seconds) { UITempMsg::ShowTmpMsg(Owner(owner), msg, seconds); }));
    // An account that is not banned gives no toast, which ties the message below to the flag.
    facade->ShowPasswordLoginUI();
    EXPECT_TRUE(toasts.empty());
    manager->State->User.Banned = true;
    facade->ShowPasswordLoginUI();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0], (std::pair<std::string, float>{"您的账号已冻结了", 2}));
    auto toast = canvas->gameObject().GetComponentInChildren<UITempMsg>();
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->text->text(), "您的账号已冻结了");
    // The two seconds are the stay, and the slide-in comes before it, so the toast is still there
    // after exactly 2 s. Another 1.2 s see it out.
    Engine::TickFrames(100, 0.02f);  // 2 s on the virtual clock: still there
    EXPECT_TRUE(toast);
    Engine::TickFrames(60, 0.02f);
    EXPECT_FALSE(toast);
    CommonUiUtil::ShowMsgAction.Remove(tokens.back());
}

TEST_F(AccountViews, BottomRightButtonsAndWhetherTheAccountUiIsOnScreen) {
    struct Restore {
        // The flag is static. The destructor sets it back even when an assertion leaves the test
        // early, so later tests see the normal value.
        ~Restore() { AccountSdkUIFacade::SetAutoShowRightBottom(true); }
    } restore;
    Open();
    struct Case {
        std::optional<bool> showCloudInfoButton;  // none: no additional rules
        bool cloudShown;
    };
    // Missing rules count as allowed; just an explicit false hides the cloud button. The account
    // button does not depend on the rule.
    for (const auto& c : std::vector<Case>{{std::nullopt, true}, {false, false}, {true, true}}) {
        config->Distro.AdditionalRules.reset();
        if (c.showCloudInfoButton) config->Distro.AdditionalRules.emplace().ShowCloudInfoButton = *c.showCloudInfoButton;
        // Hidden before each case, so what shows afterwards is the work of this one
        // ShowRightBottom call.
        facade->HideRightBottom();
        EXPECT_FALSE(Shown(facade->CloudSaveInfoBtn));
        EXPECT_FALSE(Shown(facade->AccountInformationBtn));
        facade->ShowRightBottom();
        EXPECT_EQ(Shown(facade->CloudSaveInfoBtn), c.cloudShown);
        EXPECT_TRUE(Shown(facade->AccountInformationBtn));
    }

    config->Distro.AdditionalRules.reset();
    facade->ShowRightBottom();
    // The argument true leaves the bottom buttons out and asks about the views alone. With false
    // the buttons are enough to count as on screen.
    EXPECT_FALSE(facade->GetAccountisActiveAndEnabled(true));  // every view hidden
    EXPECT_TRUE(facade->GetAccountisActiveAndEnabled(false));  // the buttons count
    facade->HideRightBottom();
    EXPECT_FALSE(facade->GetAccountisActiveAndEnabled(false));
    cloudSave->ShowView({});
    EXPECT_TRUE(facade->GetAccountisActiveAndEnabled(true));
    // A view that is showing but disabled does not count, so being shown alone is not enough.
    cloudSave->SetEnabled(false);
    EXPECT_FALSE(facade->GetAccountisActiveAndEnabled(true));
    cloudSave->SetEnabled(true);

    facade->ShowRightBottom();
    // The two buttons exclude each other: opening one view hides the other.
    Tap(facade->AccountInformationBtn);
    EXPECT_TRUE(information->Active());
    EXPECT_FALSE(cloudSave->Active());
    Tap(facade->CloudSaveInfoBtn);
    EXPECT_FALSE(information->Active());
    EXPECT_TRUE(cloudSave->Active());

    // Must be set before the window is made. With it off, the new window keeps the cloud button
    // but leaves the account button hidden.
    AccountSdkUIFacade::SetAutoShowRightBottom(false);
    OpenWindow();
    EXPECT_TRUE(Shown(facade->CloudSaveInfoBtn));
    EXPECT_FALSE(Shown(facade->AccountInformationBtn));
}

// A hidden facade still has to answer events, because that is how the rest of the program opens
// its views.
TEST_F(AccountViews, FacadeAnswersTheNavigationEventsAndHooksWhileHidden) {
    Open();
    front.Cache->SetUsedAccounts({kEmail});
    facade->HideView({});
    const auto group = window->GetComponent<platform::CanvasGroup>();
    // Hiding works through the canvas group: invisible, not tappable, but the object stays active.
    // Deactivating it instead would also stop its focus callbacks.
    EXPECT_FLOAT_EQ(group->alpha(), 0);
    EXPECT_FALSE(group->interactable());
    EXPECT_FALSE(group->blocksRaycasts());
    EXPECT_TRUE(window->activeSelf());
    EXPECT_FALSE(facade->Active());

    login->SetAccount("typed");
    // The argument type is named because a literal would not be deduced as std::string, which is
    // what the listener takes.
    EventSystem::Broadcast<std::string>(NewUIEventEnum::OpenLoginView, "", false);
    EXPECT_TRUE(login->Active());
    EXPECT_EQ(login->AccountInputField->text(), "typed");  // an empty account keeps the field
    EventSystem::Broadcast<std::string>(NewUIEventEnum::OpenLoginView, kPhone, false);
    EXPECT_EQ(login->AccountInputField->text(), kPhone);
    // Either close event puts the login panel away, whether it was opened by event or by hook.
    EventSystem::Broadcast(NewUIEventEnum::CloseLoginView, false);
    EXPECT_FALSE(login->Active());
    CloudSaveUiUtil::OnOpenLoginViewAction();
    EXPECT_TRUE(login->Active());
    EventSystem::Broadcast(NewUIEventEnum::CloseCloudSaveView, false);
    EXPECT_FALSE(login->Active());

    EventSystem::Broadcast<std::string>(NewUIEventEnum::AddUseAccount, kPhone, false);
    // The newest account goes to the front each time, by event and by hook alike.
    EXPECT_EQ(Stored(), (std::vector<std::string>{kPhone, kEmail}));
    CloudSaveUiUtil::OnAddAccountViewAction("other@test.com");
    EXPECT_EQ(Stored(), (std::vector<std::string>{"other@test.com", kPhone, kEmail}));

    EventSystem::Broadcast<std::string>(NewUIEventEnum::OpenChangeAccountPasswordView, kEmail, false);
    EXPECT_TRUE(changePassword->Active());
    EXPECT_EQ(changePassword->AccountInputField->text(), kEmail);
    EventSystem::Broadcast(NewUIEventEnum::OpenChangeEmailView, false);
    EXPECT_TRUE(changeEmail->Active());
    EventSystem::Broadcast(NewUIEventEnum::OpenPhoneRegisteView, false);
    EXPECT_TRUE(phone->Active());
    // With false, the logout leaves the open view alone; with true, it closes it.
    manager->Events.OnLogoutAction(false);
    EXPECT_TRUE(phone->Active());
    manager->Events.OnLogoutAction(true);
    EXPECT_FALSE(phone->Active());

    // Focus: queued actions run once, in order, at the next regain only.
    std::vector<int> ran;
    // Queued in a fixed order so that the result shows the order of running too.
    CommonUiUtil::AddFocusCheckAction([&] { ran.push_back(1); });
    CommonUiUtil::AddFocusCheckAction([&] { ran.push_back(2); });
    // Losing focus must not run the queue. It runs on the way back in, and the list is then empty.
    Engine::SetApplicationFocus(false);
    Engine::Tick(0.02f);
    EXPECT_TRUE(ran.empty());
    Engine::SetApplicationFocus(true);
    Engine::Tick(0.02f);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_TRUE(facade->FocusActionList.empty());
    // A second loss and return of focus finds nothing left to run, so the count stays at two.
    Engine::SetApplicationFocus(false);
    Engine::Tick(0.02f);
    Engine::SetApplicationFocus(true);
    Engine::Tick(0.02f);
    EXPECT_EQ(ran.size(), 2u);

    facade->ShowView({});
    EXPECT_FLOAT_EQ(group->alpha(), 1);
    EXPECT_TRUE(group->interactable());
    EXPECT_TRUE(group->blocksRaycasts());
}

TEST_F(AccountViews, LogoutOnAnOAuthOnlyDistributionHidesTheWholeUi) {
    // Without a password entry there is no login panel to go back to, so a logout hides the facade
    // itself and not just the open view.
    CoreKit::Config::GrantTypeList oauthOnly;
    for (const auto& grant : *config->Distro.GrantTypes)
        if (grant->Type != "Password") oauthOnly.push_back(grant);
    config->Distro.GrantTypes = oauthOnly;
    Open();
    facade->ShowView({});
    manager->Events.OnLogoutAction(true);
    EXPECT_FALSE(facade->Active());
    EXPECT_FLOAT_EQ(window->GetComponent<platform::CanvasGroup>()->alpha(), 0);
}

TEST_F(AccountViews, BindPhoneCallbackRunsOnceAtTheNextHideOfTheVerifyForm) {
    Open();
    manager->State->User.Email = kEmail;
    information->ShowView({});
    int called = 0;
    // The callback belongs to this one opening of the form. Opening also hides the account data
    // and prepares the title and guide.
    CloudSaveUiUtil::OnOpenBindPhoneViewAction([&] { ++called; });
    EXPECT_FALSE(information->Active());
    EXPECT_TRUE(verify->Active());
    EXPECT_TRUE(verify->BindPhoneImageGa->activeSelf());
    EXPECT_NE(verify->GuideText->text().find(kEmail), std::string::npos);
    EXPECT_EQ(called, 0);
    Tap(verify->ExitBtn);  // the player closes the form
    // It runs on hiding, whether or not a phone was bound; here the player simply leaves.
    EXPECT_EQ(called, 1);
    EXPECT_TRUE(information->Active());  // back to the account data
    verify->ShowView({});
    // A second round of show and hide must not call it again, or a caller would be told twice.
    verify->HideView({});
    EXPECT_EQ(called, 1);
}

// The facade and its views subscribe to many static events. After the window's destruction each of
// them must be empty and harmless to raise.
TEST_F(AccountViews, DestroyedFacadeLeavesNoSubscriptionBehind) {
    Open();
    engine::Object::DestroyImmediate(window);
    window = {};
    EXPECT_FALSE(facade);
    for (const bool empty : {SdkEvents::LogoutAction.Empty(), SdkEvents::LoginResultAction.Empty(),
                             CommonUiUtil::FocusCheckAction.Empty(), CommonUiUtil::WaitSmsTextAction.Empty(),
                             CloudSaveUiUtil::AddAccountViewAction.Empty(), CloudSaveUiUtil::OpenBindPhoneViewAction.Empty(),
                             CloudSaveUiUtil::OpenLoginViewAction.Empty(), CloudSaveUiUtil::SetRegisteViewAccountAction.Empty(),
                             CloudSaveUiUtil::PasswordDiffAction.Empty(), Localization::Instance().OnLocalizeEvent.Empty()})
        EXPECT_TRUE(empty);

    // Each hook and navigation event once: none reaches the destroyed window (ASan would see it).
    using Result = Tandelle::Services::Accounts::AccountGenericResult;
    // Raising them for real goes further than the emptiness checks: a leftover handler would touch
    // destroyed objects.
    manager->Events.OnLogoutAction(true);
    manager->Events.OnLoginResultAction(Result::Err({}));
    // The two callbacks given to hooks report a failure if they ever run, since nobody is left to
    // take them.
    CommonUiUtil::AddFocusCheckAction([] { ADD_FAILURE() << "queued on a destroyed facade"; });
    CloudSaveUiUtil::OnAddAccountViewAction(kPhone);
    CloudSaveUiUtil::OnOpenBindPhoneViewAction([] { ADD_FAILURE() << "bound on a destroyed facade"; });
    CloudSaveUiUtil::OnOpenLoginViewAction();
    for (const auto key : {NewUIEventEnum::OpenPhoneRegisteView, NewUIEventEnum::CloseLoginView,
                           NewUIEventEnum::CloseCloudSaveView, NewUIEventEnum::OpenChangeEmailView})
        EventSystem::Broadcast(key, false);
    for (const auto key : {NewUIEventEnum::OpenChangeAccountPasswordView, NewUIEventEnum::OpenLoginView,
                           NewUIEventEnum::AddUseAccount})
        EventSystem::Broadcast<std::string>(key, kPhone, false);
    // Each of the two close events was raised once and reached the fixture's listener, which also
    // shows that the broadcasts do work.
    EXPECT_EQ(closes, 2);  // only the test's own listeners
    // A focus round trip would run an action that had been queued by mistake.
    Engine::SetApplicationFocus(false);
    Engine::Tick(0.02f);
    Engine::SetApplicationFocus(true);
    Engine::Tick(0.02f);
    // Neither the hook nor the event for adding an account was heard, so the cache stayed empty.
    EXPECT_TRUE(Stored().empty());

    // The facade is created anew under the same canvas, complete with its views, so destruction is
    // not final.
    const auto again = AccountSdkUIFacade::GetAccountSdkUIFacade();  // a new one
    ASSERT_TRUE(again);
    EXPECT_EQ(again->transform().parent(), canvas.get());
    EXPECT_TRUE(again->_accountLoginView);
}

// Serves a window without its children in place of the login window.
class BrokenWindowResources : public IResources {
public:
    explicit BrokenWindowResources(Ref<engine::GameObject> window) : window_(std::move(window)) {}
    Ref<engine::GameObject> LoadObject(std::string_view path) override {
        // Only the login window's path is answered with the given object. All other paths go to
        // the normal resources, so nothing else breaks along with it.
        return path == AccountSdkPrefabs::loginWindowPath ? window_ : engine::Resources::Load(path);
    }
    std::shared_ptr<const engine::TextAsset> LoadText(std::string_view path) override {
        return engine::Resources::LoadTextAsset(path);
    }

private:
    Ref<engine::GameObject> window_;
};

TEST_F(AccountViews, FacadeBeforeTheAccountStateOrFromABrokenTemplateFails) {
    Open();
    engine::Object::DestroyImmediate(window);
    window = {};
    // Without an account state the facade must fail before anything is put on the canvas, and the
    // child count shows that it did.
    AccountStateManager::Instance.store(nullptr);
    EXPECT_THROW(AccountSdkUIFacade::GetAccountSdkUIFacade(), std::logic_error);
    EXPECT_EQ(canvas->childCount(), 0);

    // The state is put back so that the next failure can come from the template alone.
    AccountStateManager::Instance.store(manager);
    auto bare = engine::GameObject::Create("LoginWindow");
    bare->AddComponent<engine::RectTransform>();
    // One view node exists but lacks everything below it, so building starts and then fails part
    // of the way.
    engine::RectTransform::Create("AccountLoginView", &bare->transform());
    ResourcesHelper::Instance().Inject(std::make_shared<BrokenWindowResources>(bare));
    // A failure at this stage has already made an object, which must be cleaned up again before
    // the exception reaches the caller.
    EXPECT_THROW(AccountSdkUIFacade::GetAccountSdkUIFacade(), std::logic_error);
    ResourcesHelper::Instance().Inject(std::make_shared<ConcreteResources>());
    EXPECT_EQ(canvas->childCount(), 0);  // the half-made window is gone
    // Nor may the half-made facade leave subscriptions, as they would point to a destroyed object.
    EXPECT_TRUE(SdkEvents::LogoutAction.Empty());
    EXPECT_TRUE(CloudSaveUiUtil::OpenLoginViewAction.Empty());
    // The template was created outside the canvas, so the test destroys it itself.
    engine::Object::DestroyImmediate(bare);
}

}  // namespace
