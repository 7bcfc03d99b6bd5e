// The password-account service and the account controller over loopback against the emulator.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <any>

#include "AccountFixture.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "services/accounts/Features/Accounts/AccountSdkController.h"
#include "services/accounts/Features/Accounts/PasswordAuthService.h"
#include "services/accounts/StateManager/Cache.h"
#include "services/accounts/Utils/FrequentCheckUtil.h"
#include "services/accounts/Utils/UI/CloudSaveUiUtil.h"
#include "services/accounts/Utils/UI/CommonUiUtil.h"
#include "task/VirtualClock.h"

namespace accounts_test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using Utils::CommonUiUtil;
using Controller = AccountSdkController;
using Pair = AccountPair;

// The masked log lines and the code dialog's text are matched literally against these two values,
// so changing either means updating those expectations too.
constexpr const char* kEmail = "player@example.com";
constexpr const char* kPhone = "13800000000";
constexpr const char* kPassword = "Secret-Pa55-4242";
// SMS and email codes both go to this path, so a count on it covers the two kinds together.
constexpr const char* kCodePath = "/UserAuth/SendVerificationCode";
constexpr const char* kUpdatePath = "/UserProfile/UpdatePasswordAuthInfo";

// Everything the UI hooks and the account events were asked to do, in order.
class Recorder {
public:
    // One recorded request. The constructor's defaults let each hook pass just the fields it has,
    // so an entry without buttons carries empty actions and one without a time carries 0.
    struct Shown {
        Shown(std::string kind, std::string title, std::string text, std::any owner = {}, float seconds = 0,
              CommonUiUtil::Action confirm = {}, CommonUiUtil::Action cancel = {},
              CommonUiUtil::DialogOption option = CommonUiUtil::DialogOption::Both)
            : kind(std::move(kind)), title(std::move(title)), text(std::move(text)), owner(std::move(owner)),
              seconds(seconds), confirm(std::move(confirm)), cancel(std::move(cancel)), option(option) {}
        std::string kind, title, text;
        // Kept type-erased, as the hooks deliver it; OwnedBy casts it back to a transform
        // reference for comparison.
        std::any owner;
        float seconds = 0;
        CommonUiUtil::Action confirm, cancel;
        CommonUiUtil::DialogOption option = CommonUiUtil::DialogOption::Both;
    };

    // Each handler captures this, so the object must stay at one address and take its handlers out
    // before it dies. That is why copying is deleted and the destructor undoes the registrations.
    Recorder() {
        Keep(CommonUiUtil::ShowMsgAction, [this](const std::any& owner, const std::string& msg, float s) {
            Add({"toast", "", msg, owner, s});
        });
        // The window's message is dropped, so Lines() gives "loading::" whatever text was asked
        // for; tests tell windows apart by seconds and owner.
        Keep(CommonUiUtil::ShowLoadingAction, [this](const std::any& owner, float s, const std::string&) {
            Add({"loading", "", "", owner, s});
        });
        Keep(CommonUiUtil::HideLoadingAction, [this](const std::any& owner) { Add({"hide", "", "", owner}); });
        Keep(CommonUiUtil::ShowDialogAction,
             [this](const std::any& owner, const std::string& title, const std::string& content,
                    const CommonUiUtil::Action& confirm, const CommonUiUtil::Action& cancel,
                    CommonUiUtil::DialogOption option) {
                 Add({"dialog", title, content, owner, 0, confirm, cancel, option});
             });
        Keep(CommonUiUtil::ShowNewDialogAction,
             [this](const std::any& owner, const std::string& title, const std::string& content,
                    const CommonUiUtil::LabelledAction& confirm, const CommonUiUtil::LabelledAction& cancel) {
                 // The button labels are folded into the text as "[confirm|cancel]", so a single
                 // string comparison covers both the content and the labels.
                 Add({"choice", title, content + " [" + confirm.first + "|" + cancel.first + "]", owner, 0,
                                  confirm.second, cancel.second});
             });
        Keep(CommonUiUtil::OpenUrlAction, [this](const std::string& url) { Add({"url", "", url}); });
        Keep(CommonUiUtil::WaitSmsTextAction,
             [this](float s) { Add({"countdown", "", "", {}, s}); });
        Keep(Utils::CloudSaveUiUtil::PasswordDiffAction, [this] { Add({"password-diff", "", ""}); });
        // The callback is stored as confirm. A test plays the player finishing the binding view by
        // calling confirm() on this entry.
        Keep(Utils::CloudSaveUiUtil::OpenBindPhoneViewAction, [this](const CommonUiUtil::Action& callback) {
            Add({"bind-phone", "", "", {}, 0, callback});
        });
        // Account events go to their own lists, not to shown, so the order of an event relative to
        // a window or toast is not recorded. Tests check that by looking at the lists between
        // steps.
        Keep(SdkEvents::LoginResultAction, [this](const AccountGenericResult& r) { logins.push_back(r); });
        Keep(SdkEvents::SignUpResultAction, [this](const AccountGenericResult& r) { signUps.push_back(r); });
        Keep(SdkEvents::LogoutAction, [this](bool flag) { logouts.push_back(flag); });
    }
    // Without this the hook lists would keep handlers pointing at a destroyed recorder, and the
    // next test's calls would run them.
    ~Recorder() {
        for (auto& undo : undo_) undo();
    }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Flattens entries to "kind:title:text". A toast has no title, which gives the double colon in
    // "toast::登录成功".
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (const auto& s : shown) lines.push_back(s.kind + ":" + s.title + ":" + s.text);
        return lines;
    }
    // Searches from the newest entry and gives nullptr when the kind was not shown. The result
    // points into shown, so look it up again after a step that records or clears something.
    const Shown* Last(const std::string& kind) const {
        for (auto it = shown.rbegin(); it != shown.rend(); ++it)
            if (it->kind == kind) return &*it;
        return nullptr;
    }
    // Empties the records but leaves the handlers registered. The server's request counts are
    // separate and run on across a Clear().
    void Clear() {
        shown.clear();
        logins.clear();
        signUps.clear();
        logouts.clear();
    }

    std::vector<Shown> shown;
    std::vector<AccountGenericResult> logins, signUps;
    std::vector<bool> logouts;

private:
    // Registers the handler and stores how to remove it again. The undo step holds the list by
    // reference, so the list has to outlive the recorder.
    template <class List, class F>
    void Keep(List& list, F handler) {
        const auto token = list.Add(std::move(handler));
        undo_.push_back([&list, token] { list.Remove(token); });
    }
    void Add(Shown entry) { shown.push_back(std::move(entry)); }
    std::vector<std::function<void()>> undo_;
};

// Runs the real service and controller against the emulator, with the UI replaced by a Recorder
// and the throttle driven by virtual time. Tests start logged out and usually create their server
// account first, then act through the controller and compare the returned pair, the recorded UI,
// the events and the requests sent.
class PasswordAccountsTest : public AccountFixture {
protected:
    // The base goes first. The throttle is emptied and given its clock before anything can click,
    // and Launch() comes last, once the hooks and window parents are in place.
    void SetUp() override {
        AccountFixture::SetUp();
        engine::Random::ResetForTests();
        Utils::FrequentCheckUtil::ResetForProcess();
        // The throttle reads the virtual clock, so clicks "within 5 s" are exact.
        const auto start = platform::VirtualClock::Instance().Now();
        // Time is measured from this test's own start, so the throttle begins at kNow however far
        // the virtual clock has already moved. The division turns nanoseconds into 100 ns ticks: 2
        // s is 2,000,000,000 / 100 = 20,000,000 ticks.
        Utils::FrequentCheckUtil::SetClock([start] {
            const auto ticks = (platform::VirtualClock::Instance().Now() - start).count() / 100;
            return platform::DateTimeOffset::FromUnixTimeSeconds(kNow).AddTicks(ticks);
        });
        // Created for what its constructor does, and therefore placed after the reset above;
        // nothing reads the variable.
        PasswordAuthService reinstallsTheThrottleTable;
        // Two separate objects, so that OwnedBy can tell a window opened under the login parent
        // from one opened under the cloud-save parent.
        loading_ = engine::GameObject::Create("loading");
        cloudSave_ = engine::GameObject::Create("cloud save");
        Controller::ShowLoadingTransformParent = &loading_->transform();
        Controller::ShowLoadingCloudSaveParent = &cloudSave_->transform();
        // Made before Launch(), so startup is recorded as well. Tests that match ui->Lines()
        // without a Clear() count on startup showing nothing.
        ui = std::make_unique<Recorder>();
        Launch();
    }
    // The recorder leaves first, so the base teardown cannot write to it. The process-wide
    // parents, clock, throttle and random script are then put back so that nothing carries over
    // into the next test.
    void TearDown() override {
        ui.reset();
        Controller::ShowLoadingTransformParent = nullptr;
        Controller::ShowLoadingCloudSaveParent = nullptr;
        Utils::FrequentCheckUtil::SetClock(nullptr);
        Utils::FrequentCheckUtil::ResetForProcess();
        engine::Random::ResetForTests();
        AccountFixture::TearDown();
    }

    // The task's outcome, draining the main thread while it runs; fails the test after 20 s.
    template <class T>
    static T Run(platform::Task<T> task) {
        // Real time, not the virtual clock: virtual time moves when a test advances it, so a
        // deadline based on it might not be reached.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!task.IsCompleted()) {
            // Continuations posted to the main thread need this thread to run them; simply
            // blocking on the task could wait forever for its own work.
            platform::MainThreadDispatcher::Instance().Drain();
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "no answer within 20 s";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A failed task rethrows here, which is what lets tests wrap Run in EXPECT_THROW.
        return task.Get();
    }
    // Moves the throttle's time too, since its clock is derived from the virtual one.
    static void Advance(double seconds) { platform::VirtualClock::Instance().AdvanceSeconds(seconds); }

    // The pointer form of any_cast yields null for an empty or differently typed owner, so such an
    // entry gives false instead of an exception.
    static bool OwnedBy(const Recorder::Shown& shown, const engine::Ref<engine::Transform>& parent) {
        const auto* owner = std::any_cast<engine::Ref<engine::Transform>>(&shown.owner);
        return owner && *owner == parent;
    }
    // Counts over the whole test, so expectations later in a test include the requests of its
    // earlier steps.
    std::size_t Sent(const char* path) const { return server->Requests().CountForPath(path); }

    // Logs in through the controller, so the click throttle applies, and then clears the records
    // so that a test sees only what follows. A failed ASSERT here leaves this helper, not the
    // calling test.
    void LogIn(const std::string& account, const std::string& password = kPassword) {
        ASSERT_EQ(Run(Controller::EmailOrPhoneLogin(account, password)), Pair(true, "登录成功"));
        ASSERT_TRUE(manager->HasLoggedIn());
        ui->Clear();
    }
    // The code dialog's confirm pressed; the send's outcome.
    Pair SendSmsCodeConfirmed(const std::string& phone) {
        // The task stays pending until the dialog is answered, so it must be started first and
        // waited for only after confirm() has been called.
        auto send = Controller::SendSmsCode(phone);
        const auto* dialog = ui->Last("choice");
        // ASSERT cannot be used in a function that returns a value, so a missing dialog is
        // reported here and the early return gives an empty pair.
        EXPECT_TRUE(dialog && dialog->confirm);
        if (!dialog || !dialog->confirm) return {};
        dialog->confirm();
        return Run(send);
    }
    // Gives "ok" for a success, so an unexpected success shows up as a readable mismatch instead
    // of an empty message.
    static std::string ErrMsgOf(const AccountGenericResult& r) { return r.IsOk() ? "ok" : r.Error.Error.ErrMsg; }

    engine::Ref<engine::GameObject> loading_, cloudSave_;
    std::unique_ptr<Recorder> ui;
};

// The allowed length is 6 to 32 inclusive, checked at 5, 6, 32 and 33. The blank check comes
// before the length check: two ideographic spaces get the format message, not the "too short" one.
// Spaces between other characters pass.
TEST_F(PasswordAccountsTest, LoginPasswordRule) {
    const struct {
        std::string password;
        bool ok;
        std::string text;
    } cases[] = {
        {"", false, "密码格式错误，请确保密码中不含空格"},
        {" \t ", false, "密码格式错误，请确保密码中不含空格"},
        {"\xE3\x80\x80\xE3\x80\x80", false, "密码格式错误，请确保密码中不含空格"},  // ideographic spaces
        {"12345", false, "密码长度过短，至少需要6位"},
        {"123456", true, "untouched"},
        {std::string(32, 'x'), true, "untouched"},
        {std::string(33, 'x'), false, "密码长度过长，不能超过32位"},
        {"a b c d e", true, "untouched"},
        {"密码密码密码", true, "untouched"},  // six UTF-16 units
    };
    for (const auto& c : cases) {
        // Preset to a marker to show that the output text is written on failure and left alone on
        // success.
        std::string text = "untouched";
        EXPECT_EQ(Controller::CheckLoginPasswordValid(c.password, text), c.ok) << c.password;
        EXPECT_EQ(text, c.text) << c.password;
    }
    std::string text = "untouched";
    // The check also returns the account's kind, which later picks the request and the event's
    // type; input that is neither a phone number nor an address gives Unknown.
    EXPECT_EQ(Controller::CheckAccountValid(kPhone, text), std::make_pair(true, CoreKit::Config::LoginType::Phone));
    EXPECT_EQ(Controller::CheckAccountValid(kEmail, text), std::make_pair(true, CoreKit::Config::LoginType::Email));
    EXPECT_EQ(text, "untouched");
    EXPECT_EQ(Controller::CheckAccountValid("abc", text), std::make_pair(false, CoreKit::Config::LoginType::Unknown));
    EXPECT_EQ(text, "账号格式不正确");
}

// Three calls without moving the clock would trip the click throttle if they counted. The third
// still gets its own validation text, so malformed input is turned away before the throttle and
// before the loading window.
TEST_F(PasswordAccountsTest, InvalidLoginInputSendsNothing) {
    EXPECT_EQ(Run(Controller::EmailOrPhoneLogin("abc", "123")), Pair(false, "密码长度过短，至少需要6位"));
    EXPECT_EQ(Run(Controller::EmailOrPhoneLogin("abc", kPassword)), Pair(false, "账号格式不正确"));
    EXPECT_EQ(Run(Controller::EmailOrPhoneLogin(kEmail, "123")), Pair(false, "密码长度过短，至少需要6位"));
    ASSERT_EQ(ui->logins.size(), 3u);
    // With both fields wrong the player sees only the password message, while the event names both
    // faults. Its type is Unknown because "abc" has no kind; in the third call the address is
    // valid, so the type is Email.
    EXPECT_EQ(ErrMsgOf(ui->logins[0]), "InvalidAccount&Password");
    EXPECT_EQ(ui->logins[0].Error.Error.SdkType, UniversalSdkType::Unknown);
    EXPECT_EQ(ErrMsgOf(ui->logins[1]), "InvalidAccount");
    EXPECT_EQ(ErrMsgOf(ui->logins[2]), "InvalidPassword");
    EXPECT_EQ(ui->logins[2].Error.Error.SdkType, UniversalSdkType::Email);
    EXPECT_THAT(ui->Lines(), ElementsAre("toast::密码长度过短，至少需要6位", "toast::账号格式不正确",
                                         "toast::密码长度过短，至少需要6位"));
    EXPECT_EQ(Sent("/UserAuth/Login"), 0u);
}

TEST_F(PasswordAccountsTest, ALoginUpdatesTheStateAndRaisesTheEventOnlyWhenActive) {
    server->Accounts().CreatePasswordAccount(kEmail, kPhone, kPassword);
    PasswordAuthService service;
    // The final false makes the call inactive: the state is updated as usual, but no login event
    // is raised.
    EXPECT_EQ(Run(service.BaseLogin(kEmail, kPassword, {}, false)), Pair(true, "登录成功"));
    EXPECT_TRUE(manager->HasLoggedIn());
    EXPECT_EQ(manager->State->View.LastLoginAccount, kEmail);
    EXPECT_EQ(manager->State->User.Phone, kPhone);
    EXPECT_TRUE(ui->logins.empty());

    // Through the controller: the active call, with its loading window and no toast of its own.
    ui->Clear();
    EXPECT_EQ(Run(Controller::EmailOrPhoneLogin(kPhone, kPassword)), Pair(true, "登录成功"));
    ASSERT_EQ(ui->logins.size(), 1u);
    ASSERT_TRUE(ui->logins[0].IsOk());
    // The type follows what the player typed, not what the account holds: this account has an
    // address as well, yet logging in by number reports Phone.
    EXPECT_EQ(ui->logins[0].Data, AccountSuccessResult(UniversalSdkType::Phone, false));
    // The success toast comes before the window is hidden.
    EXPECT_THAT(ui->Lines(), ElementsAre("loading::", "toast::登录成功", "hide::"));
    EXPECT_EQ(ui->shown[0].seconds, 15.0f);
    EXPECT_TRUE(OwnedBy(ui->shown[0], Controller::ShowLoadingTransformParent));
}

TEST_F(PasswordAccountsTest, AWrongPasswordForgetsTheStoredLogin) {
    server->Accounts().CreatePasswordAccount(kEmail, "", kPassword);
    front.Cache->SetLastLoginSuccessAccount(kEmail);
    // Deliberately different from the password tried below: a refused login clears the stored pair
    // even though the stored password was not the one that failed.
    front.Cache->SetLastLoginSuccessPassword("an-older-password1");

    const auto result = Run(Controller::EmailOrPhoneLogin(kEmail, "Wrong-Pa55-0000"));
    EXPECT_FALSE(result.first);
    EXPECT_EQ(front.Cache->LastLoginSuccessAccount(), "");
    EXPECT_EQ(front.Cache->LastLoginSuccessPassword(), "");
    ASSERT_EQ(ui->logins.size(), 1u);
    const AccountFailure& failure = ui->logins[0].Error;
    EXPECT_EQ(failure.Error.ErrCode, 10001);
    EXPECT_EQ(failure.Error.SdkType, UniversalSdkType::Email);
    EXPECT_EQ(failure.Error.OriginErrCode, "0");
    // The event carries the account as typed, next to the error codes and the causing exception.
    EXPECT_EQ(failure.Details.at("account"), kEmail);
    EXPECT_TRUE(failure.Exception);
}

// The clicks fall at 0, 2 and 4 s, so all three lie inside one five-second span.
TEST_F(PasswordAccountsTest, TheThirdLoginClickWithinFiveSecondsIsRefused) {
    server->Accounts().CreatePasswordAccount(kEmail, "", kPassword);
    EXPECT_FALSE(Run(Controller::EmailOrPhoneLogin(kEmail, "Wrong-Pa55-0000")).first);
    Advance(2);
    EXPECT_FALSE(Run(Controller::EmailOrPhoneLogin(kEmail, "Wrong-Pa55-0000")).first);
    Advance(2);
    ui->Clear();
    // The password is right this time, so the refusal can come only from the throttle; the request
    // count staying at 2 confirms it.
    EXPECT_EQ(Run(Controller::EmailOrPhoneLogin(kEmail, kPassword)), Pair(false, "操作频繁，请稍后重试"));
    EXPECT_EQ(Sent("/UserAuth/Login"), 2u);
    ASSERT_EQ(ui->shown.size(), 1u) << "the loading window alone, left to close by itself";
    EXPECT_EQ(ui->shown[0].kind, "loading");
    // Just a lower bound is checked: the window has to cover the throttle's five seconds. Its
    // actual length is then used below to step past it.
    EXPECT_GE(ui->shown[0].seconds, 5.0f);
    ASSERT_EQ(ui->logins.size(), 1u);
    EXPECT_EQ(ErrMsgOf(ui->logins[0]), "FrequentClick");

    // At least 5 + 6 = 11 s later, the earlier clicks no longer count and the same call goes
    // through.
    Advance(ui->shown[0].seconds + 6);
    EXPECT_EQ(Run(Controller::EmailOrPhoneLogin(kEmail, kPassword)), Pair(true, "登录成功"));
}

TEST_F(PasswordAccountsTest, DefaultLoginNeedsBothStoredValuesAndLogsTheAccountMasked) {
    server->Accounts().CreatePasswordAccount(kEmail, "", kPassword);
    // An account without a password is not enough; the attempt must end before any request.
    front.Cache->SetLastLoginSuccessAccount(kEmail);
    EXPECT_EQ(Run(Controller::DefaultLogin()), Pair(false, "默认登录失败：没有缓存数据"));
    EXPECT_THAT(ui->Lines(), ElementsAre("toast::默认登录失败：没有缓存数据"));
    EXPECT_EQ(Sent("/UserAuth/Login"), 0u);

    front.Cache->SetLastLoginSuccessPassword(kPassword);
    EXPECT_EQ(Run(Controller::DefaultLogin()), Pair(true, "登录成功"));
    EXPECT_TRUE(manager->HasLoggedIn());

    // This call's result does not matter. It is made so that a phone number also passes through
    // the log line, since the password is missing and no login can follow.
    front.Cache->SetLastLoginSuccessAccount(kPhone);
    front.Cache->SetLastLoginSuccessPassword("");
    Run(Controller::DefaultLogin());
    const auto lines = AllLogLines();
    // Masking keeps two characters at each end and the length: "player" becomes "pl**er" with the
    // domain left readable, and the 11-digit number becomes 2 digits, 7 stars and 2 digits.
    EXPECT_THAT(lines, Contains("LastLoginSuccessAccount: pl**er@example.com"));
    EXPECT_THAT(lines, Contains("LastLoginSuccessAccount: 13*******00"));
    // Scans the test's whole log, so the raw values must not appear in lines written by the login
    // itself either.
    for (const auto& line : lines) {
        EXPECT_THAT(line, Not(HasSubstr(kEmail)));
        EXPECT_THAT(line, Not(HasSubstr(kPhone)));
        EXPECT_THAT(line, Not(HasSubstr(kPassword)));
    }
}

TEST_F(PasswordAccountsTest, AnEmailLoginWithoutTheRequiredPhoneWarnsFirst) {
    // Profiles and its Phone entry are optional, so each has to be created before the flag can be
    // set.
    config->Distro.Profiles.emplace();
    config->Distro.Profiles->Phone.emplace();
    config->Distro.Profiles->Phone->Required = true;
    // The empty phone is what triggers the warning.
    server->Accounts().CreatePasswordAccount(kEmail, "", kPassword);

    for (const bool bind : {false, true}) {
        SCOPED_TRACE(bind ? "bind now" : "later");
        ui->Clear();
        // The returned pair does not wait for the warning; just the login event is held back until
        // the player answers.
        EXPECT_EQ(Run(Controller::EmailOrPhoneLogin(kEmail, kPassword)), Pair(true, "登录成功"));
        const auto* warning = ui->Last("dialog");
        ASSERT_TRUE(warning);
        EXPECT_EQ(warning->title, "警告");
        EXPECT_THAT(warning->text, HasSubstr("请在30天内绑定实际使用的手机号"));
        EXPECT_EQ(warning->option, CommonUiUtil::DialogOption::Both);
        EXPECT_TRUE(ui->logins.empty()) << "the event waits for the player";
        // "Later" raises the event at once. "Bind now" first opens the binding view, and the event
        // follows when that view calls back.
        if (bind) {
            warning->confirm();
            const auto* view = ui->Last("bind-phone");
            ASSERT_TRUE(view);
            EXPECT_TRUE(ui->logins.empty());
            view->confirm();
        } else {
            warning->cancel();
        }
        ASSERT_EQ(ui->logins.size(), 1u);
        EXPECT_EQ(ui->logins[0].Data, AccountSuccessResult(UniversalSdkType::Email, false));
    }
}

// The account's form picks the request: an address goes to RegisterByEmail, a number to
// RegisterByPhone, and anything else is refused without a request or an event.
TEST_F(PasswordAccountsTest, RegistrationGoesByTheAccountsKind) {
    PasswordAuthService service;
    // Reads the newest request on the path, so it may be called only after one has been sent
    // there.
    const auto body = [&](const char* path) { return server->Requests().ForPath(path).back().body; };
    EXPECT_EQ(Run(service.BaseRegister("new@example.com", "999999", kPassword, {})).first, true);
    // The whole body is compared to show that the code "999999" passed above is not sent with an
    // email registration.
    EXPECT_EQ(body("/UserAuth/RegisterByEmail"), R"({"email":"new@example.com","password":")" + std::string(kPassword) + "\"}");

    // Issues a code straight from the emulator, without the controller's dialog or throttle; after
    // this it accepts "123456" for the number.
    server->Accounts().SendCode("13900000001", emulator::SentMessage::Kind::Sms);
    EXPECT_EQ(Run(service.BaseRegister("13900000001", "123456", kPassword, {})), Pair(true, "注册成功"));
    EXPECT_THAT(body("/UserAuth/RegisterByPhone"), HasSubstr(R"("verification_code":"123456")"));

    EXPECT_EQ(Run(service.BaseRegister("abc", "123456", kPassword, {})), Pair(false, "当前配置不支持此账号类型进行注册"));
    EXPECT_EQ(Sent("/UserAuth/RegisterByEmail") + Sent("/UserAuth/RegisterByPhone"), 2u);
    EXPECT_EQ(ui->signUps.size(), 2u) << "no event for a refused account type";
}

TEST_F(PasswordAccountsTest, RegistrationOutcomes) {
    PasswordAuthService service;
    server->Accounts().SendCode("13900000001", emulator::SentMessage::Kind::Sms);
    EXPECT_EQ(Run(service.RegisterByPhone("13900000001", "123456", kPassword, {})), Pair(true, "注册成功"));
    // Registering does not log the player in: the status records the success, but the returned
    // account is not stored.
    EXPECT_EQ(manager->State->Status, LoginStatus::RegisteSuccess);
    EXPECT_FALSE(manager->HasLoggedIn()) << "the reply is not made the state";
    ASSERT_EQ(ui->signUps.size(), 1u);
    // The flag is true here because the phone account exists straight away. The email case below
    // reports false, as the player still has to follow the link.
    EXPECT_EQ(ui->signUps[0].Data, AccountSuccessResult(UniversalSdkType::Phone, true));

    ui->Clear();
    const std::string notice = "验证邮件已发送到邮箱：new@example.com，请在1h内点击邮件中的链接完成注册";
    EXPECT_EQ(Run(service.RegisterByEmail("new@example.com", kPassword, {})), Pair(true, notice));
    // The status was RegisteSuccess from the phone step, so this shows the email registration
    // setting it back to UnLogin.
    EXPECT_EQ(manager->State->Status, LoginStatus::UnLogin);
    ASSERT_EQ(ui->signUps.size(), 1u);
    EXPECT_EQ(ui->signUps[0].Data, AccountSuccessResult(UniversalSdkType::Email, false));
    const auto* dialog = ui->Last("dialog");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->title, "通知");
    EXPECT_EQ(dialog->text, notice);
    EXPECT_EQ(dialog->option, CommonUiUtil::DialogOption::OnlyAgreeBtn);
    // Agreeing to the notice opens a page derived from the address's domain, here one containing
    // "example".
    dialog->confirm();
    ASSERT_TRUE(ui->Last("url"));
    EXPECT_THAT(ui->Last("url")->text, HasSubstr("example"));

    // Refusals: taken (1) on both paths, a wrong code (2) by phone.
    ui->Clear();
    // A fresh code is issued so that the refusal is about the number being taken, not about the
    // code.
    server->Accounts().SendCode("13900000001", emulator::SentMessage::Kind::Sms);
    EXPECT_EQ(Run(service.RegisterByPhone("13900000001", "123456", kPassword, {})), Pair(false, "该账号已经被注册了"));
    EXPECT_EQ(Run(service.RegisterByEmail("new@example.com", kPassword, {})), Pair(false, "该账号已经被注册了"));
    EXPECT_EQ(Run(service.RegisterByPhone("13900000002", "000000", kPassword, {})),
              Pair(false, "验证码错误，请重新获取验证码"));
    ASSERT_EQ(ui->signUps.size(), 3u);
    // The events in call order, with the error code the service answered: 1 for a taken account, 2
    // for a wrong code.
    const std::vector<std::pair<UniversalSdkType, int>> expected{
        {UniversalSdkType::Phone, 1}, {UniversalSdkType::Email, 1}, {UniversalSdkType::Phone, 2}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_FALSE(ui->signUps[i].IsOk());
        EXPECT_EQ(ui->signUps[i].Error.Error.SdkType, expected[i].first);
        EXPECT_EQ(ui->signUps[i].Error.Error.ErrCode, expected[i].second);
        EXPECT_FALSE(ui->signUps[i].Error.Error.ErrMsg.empty()) << "the service's msg";
        EXPECT_TRUE(ui->signUps[i].Error.Exception);
    }
    EXPECT_EQ(manager->State->Status, LoginStatus::UnLogin) << "a failed registration waits for nothing";

    // An unexpected service failure, and one that never reached the service.
    server->Faults().Set("/UserAuth/RegisterByEmail", emulator::Fault::Answer(400, R"({"error":3,"msg":"x"})", 1));
    // Error 3 is neither of the codes handled above, so the player gets the general connection
    // message although the server did answer.
    EXPECT_EQ(Run(service.RegisterByEmail("other@example.com", kPassword, {})), Pair(false, "无法连接到服务器，请稍后重试"));
    server->Faults().Set("/UserAuth/RegisterByEmail", emulator::Fault::Dropped());
    // With the connection dropped there is no service answer to read, so the text differs and the
    // event carries the transport's code while still naming Email as the type.
    EXPECT_EQ(Run(service.RegisterByEmail("other@example.com", kPassword, {})), Pair(false, "注册失败:未知错误"));
    EXPECT_EQ(ui->signUps.back().Error.Error.SdkType, UniversalSdkType::Email);
    EXPECT_EQ(ui->signUps.back().Error.Error.ErrCode, 30) << "the transport's own code";
}

TEST_F(PasswordAccountsTest, ControllerRegistrationChecks) {
    EXPECT_EQ(Run(Controller::EmailRegiste("abc", "", kPassword, kPassword)),
              Pair(false, "邮箱格式不正确，请输入正确的邮箱格式"));
    ASSERT_EQ(ui->signUps.size(), 1u);
    EXPECT_EQ(ErrMsgOf(ui->signUps[0]), "InvalidEmail");
    EXPECT_EQ(ui->signUps[0].Error.Details.at("account"), "abc");

    // The two refusals differ: a valid address on the phone panel just returns the text, whereas
    // "abc", which has no kind at all, also raises an event.
    EXPECT_EQ(Run(Controller::PhoneRegiste(kEmail, "123456", kPassword, kPassword)),
              Pair(false, "手机号格式不正确，请输入正确的手机号格式"));
    EXPECT_EQ(ui->signUps.size(), 1u) << "no event for an address on the phone panel";
    EXPECT_EQ(Run(Controller::PhoneRegiste("abc", "123456", kPassword, kPassword)), Pair(false, "账号格式不正确"));
    EXPECT_EQ(ErrMsgOf(ui->signUps.back()), "InvalidAccount");

    // Differing passwords never ask the throttle, however often the player clicks.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Run(Controller::EmailRegiste(kEmail, "", kPassword, "Other-Pa55-1")),
                  Pair(false, "两次输入密码不一致，请检查密码"));
    EXPECT_EQ(ErrMsgOf(ui->signUps.back()), "PasswordDifferent");
    EXPECT_NE(ui->Last("password-diff"), nullptr);
    // Passing right after four mismatched clicks, with the clock standing still, shows that those
    // clicks were not counted.
    EXPECT_EQ(Run(Controller::EmailRegiste(kEmail, "", kPassword, kPassword)).first, true);

    // The common entry point does not turn an unknown kind into a result pair; it throws, and
    // callers have to expect that.
    EXPECT_THROW(Run(Controller::CommonRegiste("abc", "", kPassword, kPassword)), NotImplementedError);
    EXPECT_EQ(Sent("/UserAuth/RegisterByEmail"), 1u);
}

TEST_F(PasswordAccountsTest, AFullEmailRegistrationThenLogin) {
    EXPECT_THAT(Run(Controller::EmailRegiste(kEmail, "", kPassword, kPassword)).second, HasSubstr(kEmail));
    const auto mail = server->Accounts().Sent().LastTo(kEmail);
    ASSERT_TRUE(mail);
    // The purpose ties the message to the registration; its code is what the link would carry.
    EXPECT_EQ(mail->purpose, "RegisterByEmail");
    ASSERT_TRUE(server->Accounts().ConfirmEmail(kEmail, mail->code)) << "the player follows the link";

    EXPECT_EQ(Run(Controller::EmailOrPhoneLogin(kEmail, kPassword)), Pair(true, "登录成功"));
    // The validated flag comes from following the link above, as seen through the login's reply.
    EXPECT_TRUE(manager->State->User.IsEmailValidated);
    EXPECT_EQ(manager->State->Session.LoginBy, UniversalSdkType::Email);
}

TEST_F(PasswordAccountsTest, APhoneRegistrationWithTheCodeFromTheOutbox) {
    const std::string phone = "13900000009";
    EXPECT_EQ(SendSmsCodeConfirmed(phone), Pair(true, "验证码已发送"));
    const auto sms = server->Accounts().Sent().LastTo(phone);
    ASSERT_TRUE(sms);
    EXPECT_EQ(sms->kind, emulator::SentMessage::Kind::Sms);
    // Verifying does not use the code up: the same one is accepted again by the registration on
    // the next line.
    EXPECT_EQ(Run(Controller::VerifySmsCode(phone, sms->code)), Pair(true, "验证成功"));
    EXPECT_EQ(Run(Controller::PhoneRegiste(phone, sms->code, kPassword, kPassword)), Pair(true, "注册成功"));
    EXPECT_TRUE(ui->signUps.back().Data.IsRenew);
    LogIn(phone);

    // This number differs from kPhone and passes through sending, verifying, registering and
    // logging in; none of those steps may log it, or the password, in clear.
    for (const auto& line : AllLogLines()) {
        EXPECT_THAT(line, Not(HasSubstr(kPassword)));
        EXPECT_THAT(line, Not(HasSubstr(phone)));
    }
}

TEST_F(PasswordAccountsTest, SendingACodeAsksTheNumberFirst) {
    const std::string phone = "13900000009";
    // Cancelled: nothing sent.
    auto cancelled = Controller::SendSmsCode(phone);
    const auto* dialog = ui->Last("choice");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->title, "确认手机号码");
    EXPECT_EQ(dialog->text, "我们将发送验证码短信到这个号码 +86 13900000009 [确定|取消]");
    EXPECT_TRUE(OwnedBy(*dialog, Controller::ShowLoadingCloudSaveParent));
    // The task is still open while the dialog waits, so a caller must not expect an answer until a
    // button is pressed.
    EXPECT_FALSE(cancelled.IsCompleted());
    dialog->cancel();
    EXPECT_EQ(Run(cancelled), Pair(false, "取消发送"));
    EXPECT_EQ(ui->Last("toast")->text, "取消发送");

    // Sent, with the resend countdown at the code tag's lock length.
    ui->Clear();
    // Succeeds without advancing the clock, so a cancelled dialog does not start the resend lock.
    EXPECT_EQ(SendSmsCodeConfirmed(phone), Pair(true, "验证码已发送"));
    EXPECT_THAT(ui->Lines(), ElementsAre(::testing::StartsWith("choice:"), "loading::", "countdown::", "hide::",
                                         "toast::验证码已发送"));
    // Entry 0 is the dialog, so 1 is the loading window and 2 the countdown.
    EXPECT_EQ(ui->shown[1].seconds, 15.0f);
    EXPECT_EQ(ui->shown[2].seconds, 60.0f);

    // Within the minute: refused after a random 1 to 2 s wait, nothing sent.
    ui->Clear();
    // The wait is 1 s plus the scripted fraction of the 1 s range: 1 + 0.25 = 1.25 s. The dialog
    // is still shown first, as the helper has to confirm it before the refusal arrives.
    engine::Random::Script({0.25});
    EXPECT_EQ(SendSmsCodeConfirmed(phone), Pair(false, "操作频繁，请稍后重试"));
    const auto* wait = ui->Last("loading");
    ASSERT_TRUE(wait);
    EXPECT_FLOAT_EQ(wait->seconds, 1.25f);
    EXPECT_TRUE(OwnedBy(*wait, Controller::ShowLoadingCloudSaveParent));
    EXPECT_EQ(Sent(kCodePath), 1u);

    // No dialog to ask with: an answer all the same.
    ui.reset();
    EXPECT_EQ(Run(Controller::SendSmsCode(phone)), Pair(false, ""));
    EXPECT_THAT(AllLogLines(), Contains(HasSubstr("SendSmsCode: no dialog")));
    ui = std::make_unique<Recorder>();
    // Finishes without a dialog being confirmed, so the number's form is checked before the player
    // is asked.
    EXPECT_EQ(Run(Controller::SendSmsCode("12345")), Pair(false, "手机号格式不正确，请输入正确的手机号格式"));
}

// A code sent either way locks both ways. The email at 0 s blocks the SMS, and once the 60 s lock
// has passed at 61 s, the SMS in turn blocks the next email.
TEST_F(PasswordAccountsTest, SmsAndEmailCodesShareOneHistory) {
    EXPECT_EQ(Run(Controller::SendEmailCode(kEmail)), Pair(true, "验证码已发送"));
    EXPECT_THAT(ui->Lines(), ElementsAre("loading::", "countdown::", "toast::已发送邮件到绑定的邮箱，请在邮箱中确认修改操作",
                                         "hide::", "toast::验证码已发送"));
    EXPECT_EQ(server->Accounts().Sent().LastTo(kEmail)->kind, emulator::SentMessage::Kind::Email);
    EXPECT_EQ(SendSmsCodeConfirmed(kPhone), Pair(false, "操作频繁，请稍后重试"));
    Advance(61);
    EXPECT_EQ(SendSmsCodeConfirmed(kPhone), Pair(true, "验证码已发送"));
    // A scripted 0 gives the shortest wait, 1 + 0 = 1 s.
    engine::Random::Script({0.0});
    ui->Clear();
    EXPECT_EQ(Run(Controller::SendEmailCode(kEmail)), Pair(false, "操作频繁，请稍后重试"));
    EXPECT_FLOAT_EQ(ui->Last("loading")->seconds, 1.0f);
    // One email and one SMS; neither refusal reached the server.
    EXPECT_EQ(Sent(kCodePath), 2u);
    // The lock is still running here, yet the format message comes back, so the form is checked
    // before the throttle.
    EXPECT_EQ(Run(Controller::SendEmailCode("abc")), Pair(false, "邮箱格式错误，请输入正确的邮箱格式"));
}

// A five-digit code and a short number are turned away locally. Only the third call is well formed
// and reaches the server, which refuses it because no code was issued for the number.
TEST_F(PasswordAccountsTest, VerifyingACodeChecksItsFormFirst) {
    EXPECT_EQ(Run(Controller::VerifySmsCode(kPhone, "12345")), Pair(false, "请输入您收到的六位数字验证码"));
    EXPECT_EQ(Run(Controller::VerifySmsCode("123", "123456")), Pair(false, "手机号格式不正确，请输入正确的手机号格式"));
    EXPECT_EQ(Run(Controller::VerifySmsCode(kPhone, "123456")), Pair(false, "验证码错误，请重新获取验证码"));
    EXPECT_EQ(Sent("/UserAuth/ValidateVerificationCode"), 1u);
}

TEST_F(PasswordAccountsTest, AccountChangesNeedALogin) {
    // The arguments are well formed in all three calls, so the missing login is the one thing left
    // to refuse them.
    EXPECT_EQ(Run(Controller::EmailAccountBindPhone(kPhone, kPassword, "123456")), Pair(false, "您尚未登录，请先登录"));
    EXPECT_EQ(Run(Controller::PhoneChangeAccount(kPhone, kPassword, "123456")), Pair(false, "您尚未登录，请先登录"));
    EXPECT_EQ(Run(Controller::CommonChangeAccount(kEmail, kPassword, "123456", "")), Pair(false, "您尚未登录，请先登录"));
    EXPECT_EQ(Sent(kUpdatePath), 0u);
}

TEST_F(PasswordAccountsTest, BindingAPhoneLogsOutOnConfirm) {
    server->Accounts().CreatePasswordAccount(kEmail, "", kPassword);
    LogIn(kEmail);
    const std::string phone = "13900000007";
    ASSERT_EQ(SendSmsCodeConfirmed(phone).first, true);
    const std::string code = server->Accounts().Sent().LastTo(phone)->code;
    // A wrong code does not spoil the issued one: the real code still works in the next call.
    EXPECT_EQ(Run(Controller::EmailAccountBindPhone(phone, kPassword, "000000")),
              Pair(false, "验证码错误，请重新获取验证码"));
    ui->Clear();
    EXPECT_EQ(Run(Controller::EmailAccountBindPhone(phone, kPassword, code)), Pair(true, "手机号绑定成功"));
    const auto* notice = ui->Last("dialog");
    ASSERT_TRUE(notice);
    EXPECT_TRUE(OwnedBy(*notice, Controller::ShowLoadingCloudSaveParent));
    // The server has already changed the account, but the local session lasts until the notice is
    // confirmed; confirming logs out and raises the logout event with true.
    EXPECT_TRUE(manager->HasLoggedIn()) << "until the player confirms";
    notice->confirm();
    EXPECT_FALSE(manager->HasLoggedIn());
    EXPECT_THAT(ui->logouts, ElementsAre(true));
    EXPECT_EQ(server->Accounts().FindByPhone(phone)->email, kEmail);
}

TEST_F(PasswordAccountsTest, ChangingTheAccount) {
    server->Accounts().CreatePasswordAccount(kEmail, kPhone, kPassword);
    server->Accounts().CreatePasswordAccount("taken@example.com", "13900000002", kPassword);
    LogIn(kPhone);
    // The next four calls are refused locally, one reason each: the same number, the account's own
    // address, a code of five digits and an empty password. Hence no update request is counted.
    EXPECT_EQ(Run(Controller::PhoneChangeAccount(kPhone, kPassword, "123456")), Pair(false, "请修改不同的手机号"));
    EXPECT_EQ(Run(Controller::EmailChangeAccount(kEmail, kPassword, "123456")), Pair(false, "邮箱已被使用"));
    EXPECT_EQ(Run(Controller::PhoneChangeAccount("13900000003", kPassword, "12345")),
              Pair(false, "请输入您收到的六位数字验证码"));
    EXPECT_EQ(Run(Controller::PhoneChangeAccount("13900000003", "", "123456")), Pair(false, "密码不能为空"));
    EXPECT_EQ(Sent(kUpdatePath), 0u);

    // Codes are issued for both targets, so the refusals below are about the number and the
    // password rather than the code.
    server->Accounts().SendCode("13900000002", emulator::SentMessage::Kind::Sms);
    server->Accounts().SendCode("new@example.com", emulator::SentMessage::Kind::Email);
    EXPECT_EQ(Run(Controller::PhoneChangeAccount("13900000002", kPassword, "123456")),
              Pair(false, "该手机号被占用，请更换手机号"));
    // The same taken number and code as above with a wrong password now gives the password error,
    // so the password is judged before the number's availability.
    EXPECT_EQ(Run(Controller::PhoneChangeAccount("13900000002", "Wrong-Pa55-0000", "123456")), Pair(false, "密码错误"));
    // An account with no kind has no update to send, so the base call returns an empty failure and
    // the count stays at the two requests above.
    EXPECT_EQ(Run(Controller::BaseChangeAccount("abc", kPassword, "123456", {})), Pair(false, ""));
    EXPECT_EQ(Sent(kUpdatePath), 2u) << "nothing sent for an account of no kind";

    ui->Clear();
    // The login was by phone, but the address can be changed as well; the number still leads to
    // the same account on the server.
    EXPECT_EQ(Run(Controller::EmailChangeAccount("new@example.com", kPassword, "123456")), Pair(true, "账户修改成功"));
    EXPECT_EQ(server->Accounts().FindByPhone(kPhone)->email, "new@example.com");
    ui->Last("dialog")->confirm();
    EXPECT_FALSE(manager->HasLoggedIn());
}

TEST_F(PasswordAccountsTest, ResettingThePassword) {
    server->Accounts().CreatePasswordAccount(kEmail, kPhone, kPassword);
    const std::string next = "Next-Pa55-0001";
    EXPECT_EQ(Run(Controller::CommonChangePassword("13900000005", next, next, "123456")),
              Pair(false, "该账号未注册，请注册后重试"));
    // The number is registered but no code has been issued for it yet, so "123456" is wrong here
    // and right after SendCode below.
    EXPECT_EQ(Run(Controller::CommonChangePassword(kPhone, next, next, "123456")), Pair(false, "重置密码失败：验证码错误"));
    EXPECT_EQ(Run(Controller::CommonChangePassword(kPhone, next, "Other-Pa55-1", "123456")),
              Pair(false, "两次输入密码不一致，请检查密码"));
    EXPECT_EQ(Run(Controller::CommonChangePassword("abc", next, next, "123456")), Pair(false, "账号格式不正确"));

    Advance(6);  // past the reset throttle
    server->Accounts().SendCode(kPhone, emulator::SentMessage::Kind::Sms);
    ui->Clear();
    EXPECT_EQ(Run(Controller::CommonChangePassword(kPhone, next, next, "123456")), Pair(true, "密码修改成功"));
    EXPECT_THAT(ui->Lines(), ElementsAre("loading::", "dialog:通知:密码修改成功", "hide::", "toast::密码修改成功"));
    EXPECT_EQ(ui->shown[0].seconds, 10.0f);
    // The reset went by phone number and the login goes by address, which shows that the new
    // password belongs to the account and not to the way it was reached.
    LogIn(kEmail, next);

    ui->Clear();
    // An account without a kind still opens the loading window, so the window has to be closed
    // again even though there is nothing to send or to say.
    EXPECT_EQ(Run(Controller::BaseChangePassword("abc", next, "", {})), Pair(false, ""));
    EXPECT_THAT(ui->Lines(), ElementsAre("loading::", "hide::"));
}

TEST_F(PasswordAccountsTest, LogoutAllWithAndWithoutAnAgent) {
    // Logging out with nobody logged in counts as success and shows no window or toast.
    EXPECT_EQ(Controller::LogoutAll(), Pair(true, "退出登录成功"));
    EXPECT_TRUE(ui->shown.empty()) << "nobody logged in";

    server->Accounts().CreatePasswordAccount(kEmail, "", kPassword);
    LogIn(kEmail);
    EXPECT_EQ(Controller::LogoutAll(), Pair(true, "退出登录成功"));
    EXPECT_FALSE(manager->HasLoggedIn());
    EXPECT_THAT(ui->logouts, ElementsAre(true));
    EXPECT_THAT(ui->Lines(), ElementsAre("loading::", "hide::", "toast::退出登录成功"));
    // The saved state must go as well as the one in memory, otherwise a later start could restore
    // the session.
    EXPECT_FALSE(Cache::GetSdkStateCache(*front.Cache));

    // A channel login: cleared at once, the agent asked, the rest follows its answer.
    LogIn(kEmail);
    // Set by hand to send a password login down the channel path; LogoutAll goes by this field.
    manager->State->CurrentLoginType = UniversalSdkType::Google;
    EXPECT_EQ(Controller::LogoutAll(), Pair(true, "退出登录成功"));
    EXPECT_FALSE(manager->HasLoggedIn());
    EXPECT_FALSE(Cache::GetSdkStateCache(*front.Cache));
    EXPECT_EQ(front.Context->Token(), "");
    EXPECT_EQ(javaAccount->CountOf("callLogout"), 1);
    // LogIn() cleared the earlier event, so an empty list means none was raised for this second
    // logout: it waits for the agent's answer, which does not come in this test.
    EXPECT_TRUE(ui->logouts.empty());
    EXPECT_THAT(ui->Lines(), ElementsAre("loading::"));
    EXPECT_EQ(ui->shown[0].seconds, 1.0f);
}

// Unlike LogoutAll, the external logout keeps the session until the agent answers, and it raises
// no logout event on either path.
TEST_F(PasswordAccountsTest, ExternalLogoutWaitsForTheAskedAgent) {
    const auto hub = front.AgentAdaptor->AgentHub;
    const auto google = hub->GetAccountAgent(UniversalSdkType::Google);
    ASSERT_TRUE(google);

    // Without an agent: cleared at once, silently.
    server->Accounts().CreatePasswordAccount(kEmail, "", kPassword);
    LogIn(kEmail);
    Controller::ExternalLogout();
    EXPECT_FALSE(manager->HasLoggedIn());
    EXPECT_TRUE(ui->logouts.empty());
    EXPECT_THAT(ui->Lines(), ElementsAre("toast::退出登录成功"));

    LogIn(kEmail);
    // This path is steered by the session's LoginBy, whereas the LogoutAll test sets
    // CurrentLoginType.
    manager->State->Session.LoginBy = UniversalSdkType::Google;
    Controller::ExternalLogout();
    Controller::ExternalLogout();  // the first handler is dropped
    // Both calls reach the agent, although only the later one's handler is still waiting.
    EXPECT_EQ(javaAccount->CountOf("callLogout"), 2);
    EXPECT_TRUE(manager->HasLoggedIn());
    // The answer has to come from the agent that was asked; an empty reference does not match
    // Google, so the login stays.
    hub->Callback().OnLogout(CoreKit::Agent::AgentRef{});  // another agent's answer
    EXPECT_TRUE(manager->HasLoggedIn());

    ui->Clear();
    // Two answers to two requests, yet one hide and one toast are expected: the first answer
    // completes the logout and the second finds no handler left.
    google->recvLogout("");
    google->recvLogout("");
    EXPECT_FALSE(manager->HasLoggedIn());
    EXPECT_THAT(ui->Lines(), ElementsAre("hide::", "toast::退出登录成功"));
    EXPECT_TRUE(ui->logouts.empty());
    EXPECT_THAT(AllLogLines(), Contains("Logout end (True, 退出登录成功)"));
}

TEST_F(PasswordAccountsTest, TheServiceAloneNeedsTheAccountState) {
    // Takes away the shared state for the rest of this test; the calls below have to cope with its
    // absence.
    AccountStateManager::Instance.store(nullptr);
    PasswordAuthService service;
    auto send = service.SendSmsCode(kPhone, {});
    // The service reports the missing state by throwing, while the controller below turns the same
    // failure into an empty pair and a log line.
    EXPECT_THROW(Run(send), std::logic_error);
    // The controller's code dialog still answers when its confirm step fails.
    auto confirmed = Controller::SendSmsCode(kPhone);
    ASSERT_TRUE(ui->Last("choice"));
    ui->Last("choice")->confirm();
    EXPECT_EQ(Run(confirmed), Pair(false, ""));
    EXPECT_THAT(AllLogLines(), Contains(HasSubstr("SendSmsCode failed")));
    EXPECT_EQ(Sent(kCodePath), 0u);
    Controller::ShowLoadingTransformParent = nullptr;
    // With the loading parent gone too, the call still has to finish with an empty failure instead
    // of throwing.
    EXPECT_EQ(Run(Controller::UnbindMac()), Pair(false, ""));
}

}  // namespace
}  // namespace accounts_test
