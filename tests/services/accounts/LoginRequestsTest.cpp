/*
 * Checks what a login reports and what it leaves behind. The fixture launches a manager against an
 * emulated account server, ByPassword and ByCredential wait for the login extensions, and the
 * tests compare the returned result with the manager's state, the token context, the cache and the
 * requests the server recorded. Failures travel as codes: a service code becomes a login failure,
 * which the notification helper turns into UI calls and a pair of success flag and text.
 * UiRecorder listens on the static UI hooks, so it has to exist before the notification it is
 * meant to record.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <any>

#include "AccountFixture.h"
#include "emulator/AccountCases.h"
#include "engine/GameObject.h"
#include "services/accounts/Features/Accounts/AccountSdkController.h"
#include "services/accounts/Features/Accounts/GatewayException.h"
#include "services/accounts/Features/Accounts/Operators/GenericLoginResultExtensions.h"
#include "services/accounts/Features/Accounts/Operators/UserAuthExtensions.h"
#include "services/accounts/StateManager/Cache.h"
#include "services/accounts/Utils/UI/CloudSaveUiUtil.h"
#include "services/accounts/Utils/UI/CommonUiUtil.h"
#include "services/types/TypeName.h"

namespace accounts_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Core::Errors::ApiException;
using Core::Errors::ErrorResponse;
using Utils::CommonUiUtil;

constexpr const char* kEmail = "player@example.com";
// The log test searches every captured line for this text, so it has to stay distinctive enough
// not to turn up in unrelated output.
constexpr const char* kPassword = "Secret-Pa55-4242";
// Used both to plant faults and to count requests. If it stopped matching the path logins post to,
// the faults would not fire and the count comparison would prove nothing.
constexpr const char* kLoginPath = "/UserAuth/Login";

// Builds a failure without a server round trip, so the notification tests can choose code, text
// and details freely.
LoginResult Failed(LoginErrorCode code, std::string description, std::map<std::string, std::string> details = {}) {
    LoginFailure failure;
    failure.Error = code;
    failure.Description = std::move(description);
    failure.Details = std::move(details);
    return LoginResult::Err(failure);
}

// What the UI hooks were asked to show, in order.
class UiRecorder {
public:
    // One record shape serves every hook. Fields a hook does not supply stay empty or zero, and
    // the brace initialisers below depend on the member order kind, title, text, owner, seconds.
    struct Shown {
        std::string kind, title, text;
        std::any owner;
        float seconds = 0;
    };

    // The subscribed lambdas capture this, so a recorder must stay where it was built and must not
    // be copied or moved. The tokens are kept because the destructor needs them to unsubscribe.
    UiRecorder() {
        tokens_.msg = CommonUiUtil::ShowMsgAction.Add([this](const std::any& owner, const std::string& msg, float s) {
            shown.push_back({"toast", "", msg, owner, s});
        });
        tokens_.dialog = CommonUiUtil::ShowDialogAction.Add(
            [this](const std::any& owner, const std::string& title, const std::string& content, const CommonUiUtil::Action&,
                   const CommonUiUtil::Action&, CommonUiUtil::DialogOption option) {
                // The option is not stored in the record, so it is checked here: a plain dialog
                // with any other button set fails the test at the moment it is shown.
                EXPECT_EQ(option, CommonUiUtil::DialogOption::OnlyAgreeBtn);
                shown.push_back({"dialog", title, content, owner});
            });
        tokens_.newDialog = CommonUiUtil::ShowNewDialogAction.Add(
            [this](const std::any& owner, const std::string& title, const std::string& content,
                   const CommonUiUtil::LabelledAction& confirm, const CommonUiUtil::LabelledAction& cancel) {
                // Folding the button labels into the text lets a single string comparison cover
                // them, as in "[重新激活账号|取消]" at the end of the line.
                shown.push_back({"choice", title, content + " [" + confirm.first + "|" + cancel.first + "]", owner});
                // Kept so that a test can press the confirm button later. A second choice dialog
                // replaces the callback of the first.
                onConfirm = confirm.second;
                EXPECT_FALSE(cancel.second);
            });
        tokens_.loading = CommonUiUtil::ShowLoadingAction.Add([this](const std::any& owner, float s, const std::string&) {
            shown.push_back({"loading", "", "", owner, s});
        });
        tokens_.hide = CommonUiUtil::HideLoadingAction.Add([this](const std::any& owner) {
            shown.push_back({"hide", "", "", owner});
        });
        // This hook passes an account but no owner, so the record's owner stays an empty any.
        tokens_.registerView = Utils::CloudSaveUiUtil::SetRegisteViewAccountAction.Add(
            [this](const std::string& account) { shown.push_back({"register", "", account}); });
    }
    // The hooks are static and outlive the recorder. A subscription left behind would call into a
    // destroyed object as soon as a later test showed something.
    ~UiRecorder() {
        CommonUiUtil::ShowMsgAction.Remove(tokens_.msg);
        CommonUiUtil::ShowDialogAction.Remove(tokens_.dialog);
        CommonUiUtil::ShowNewDialogAction.Remove(tokens_.newDialog);
        CommonUiUtil::ShowLoadingAction.Remove(tokens_.loading);
        CommonUiUtil::HideLoadingAction.Remove(tokens_.hide);
        Utils::CloudSaveUiUtil::SetRegisteViewAccountAction.Remove(tokens_.registerView);
    }
    // Flattens each record to kind:title:text, so a toast without a title reads "toast::登录成功".
    // Owner and seconds are left out and have to be checked through shown.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (const auto& s : shown) lines.push_back(s.kind + ":" + s.title + ":" + s.text);
        return lines;
    }

    std::vector<Shown> shown;
    // Empty until a choice dialog has been shown; clearing shown does not reset it.
    CommonUiUtil::Action onConfirm;

private:
    // A token belongs to the action that issued it, so the destructor has to pair them exactly as
    // the constructor did.
    struct {
        std::uint64_t msg, dialog, newDialog, loading, hide, registerView;
    } tokens_{};
};

// The mapping is many to one: 0 and 2 both become UserNotExists, and 100 and 100015 both become
// InternalError. A login code therefore cannot be turned back into the service code.
TEST(LoginErrorMappingTest, ServiceCodesBecomeLoginCodes) {
    const std::vector<std::pair<std::int32_t, LoginErrorCode>> table{
        {0, LoginErrorCode::UserNotExists},         {2, LoginErrorCode::UserNotExists},
        {1, LoginErrorCode::InvalidArgument},       {3, LoginErrorCode::UnExpectError},
        {4, LoginErrorCode::ServiceUnavailable},    {5, LoginErrorCode::CloseServices},
        {30, LoginErrorCode::NetworkUnavailable},   {31, LoginErrorCode::Timeout},
        {32, LoginErrorCode::NetworkUnavailable},   {33, LoginErrorCode::UnExpectError},
        {-1, LoginErrorCode::UnExpectError},        {100, LoginErrorCode::InternalError},
        {100015, LoginErrorCode::InternalError},    {10002, LoginErrorCode::UnExpectError},
        {10005, LoginErrorCode::NetworkUnavailable}, {10007, LoginErrorCode::UnExpectError},
        {10016, LoginErrorCode::DistroLoginNotAllowed}, {10018, LoginErrorCode::AccountDeactivating},
        {10001, LoginErrorCode::Unauthenticated},   {10004, LoginErrorCode::PlayerHasBeenBanned},
    };
    // The service code is streamed because the login code alone would not tell which row failed.
    for (const auto& [service, login] : table)
        EXPECT_EQ(UserAuthExtensions::ToLoginErrorCode(service), login) << service;
}

// What counts is whether localizedDetail is present, not whether it has content. Absent, the
// description falls back to the localized text of the code; present but empty, it stays empty.
TEST(LoginErrorMappingTest, TheServiceTextWinsEvenWhenEmpty) {
    ErrorResponse body;
    body.Error = 10001;
    // The details map exists but has no entries, which exercises the fallback with a map in place
    // rather than with no map at all.
    body.Errordetails.emplace();
    const ApiException plain("Unauthorized", 401, "{}", std::nullopt, body, nullptr);
    const LoginFailure fromCode = UserAuthExtensions::ToLoginFailure(plain);
    EXPECT_EQ(fromCode.Error, LoginErrorCode::Unauthenticated);
    EXPECT_EQ(fromCode.Description, LoginErrorCodeExtension::Localize(LoginErrorCode::Unauthenticated));
    // The body carried no details, so this entry is added during the conversion.
    EXPECT_TRUE(fromCode.Details.contains("TraceId"));
    EXPECT_TRUE(fromCode.Exception);

    (*body.Errordetails)["localizedDetail"] = "";
    const LoginFailure fromService = UserAuthExtensions::ToLoginFailure(ApiException("Unauthorized", 401, "{}", std::nullopt, body, nullptr));
    EXPECT_EQ(fromService.Description, "");
    // An empty description also drops the separator: the text is "登录失败", whereas a timeout
    // described as "slow" gives "登录失败: slow" in the notification test.
    const std::pair<bool, std::string> shown = GenericLoginResultExtensions::ShowUINotification(LoginResult::Err(fromService));
    EXPECT_EQ(shown, std::make_pair(false, std::string("登录失败")));
}

// TryParse has three outcomes: true with a value, false with the output emptied, and true with no
// value for a JSON null. Callers have to look at both the return value and the optional.
TEST(GatewayExceptionTest, ParsesTheGatewayBody) {
    std::optional<GatewayException> parsed;
    EXPECT_TRUE(GatewayException::TryParse(R"({"ok": false, "errorCode": 10004, "message": "banned"})", parsed));
    ASSERT_TRUE(parsed);
    EXPECT_FALSE(parsed->Ok);
    EXPECT_EQ(parsed->ErrorCode, GatewayErrorCode::PlayerHasBeenBanned);
    EXPECT_EQ(parsed->Message, "banned");

    // On the first pass parsed still holds the banned reply from above, so the second check shows
    // that a failed parse clears old output. The inputs are no JSON at all, a wrong root type and
    // a wrong member type.
    for (const char* bad : {"not json", "[1]", R"({"ok": "maybe"})"}) {
        EXPECT_FALSE(GatewayException::TryParse(bad, parsed)) << bad;
        EXPECT_FALSE(parsed) << bad;
    }
    EXPECT_TRUE(GatewayException::TryParse("null", parsed));
    EXPECT_FALSE(parsed);
    // FromJson reports malformed text by throwing, where TryParse would return false.
    EXPECT_THROW(GatewayException::FromJson("{"), std::exception);
}

class LoginRequestsTest : public AccountFixture {
protected:
    // The two parents are separate objects so that OwnedBy can tell which one a UI call used. They
    // are set before Launch so that they are in place while it runs.
    void SetUp() override {
        AccountFixture::SetUp();
        loading_ = engine::GameObject::Create("loading");
        cloudSave_ = engine::GameObject::Create("cloud save");
        AccountSdkController::ShowLoadingTransformParent = &loading_->transform();
        AccountSdkController::ShowLoadingCloudSaveParent = &cloudSave_->transform();
        Launch();
    }
    // The parents are static and would otherwise still refer to this test's transforms in the next
    // one.
    void TearDown() override {
        AccountSdkController::ShowLoadingTransformParent = nullptr;
        AccountSdkController::ShowLoadingCloudSaveParent = nullptr;
        AccountFixture::TearDown();
    }

    // Waits for the login and hands back its result. A refused login is still a result, so the
    // check here fails only when the wait yields nothing or a null handle, not when the login
    // itself fails.
    LoginResultHandle ByPassword(UniversalSdkType type, const std::string& account, const std::string& password) {
        const auto result = Await(UserAuthExtensions::LoginByPassword(manager->Client->UserAuth, type, account, password));
        EXPECT_TRUE(result && *result);
        return result.value_or(nullptr);
    }
    LoginResultHandle ByCredential(UniversalSdkType type, const std::string& credential) {
        const auto result = Await(UserAuthExtensions::LoginByCredential(manager->Client->UserAuth, type, credential));
        EXPECT_TRUE(result && *result);
        return result.value_or(nullptr);
    }
    // The pointer form of any_cast gives null for an empty any or another type, so a record
    // without an owner compares as false instead of throwing.
    static bool OwnedBy(const UiRecorder::Shown& shown, const engine::Ref<engine::Transform>& parent) {
        const auto* owner = std::any_cast<engine::Ref<engine::Transform>>(&shown.owner);
        return owner && *owner == parent;
    }

    // Held as members because the static parents refer to their transforms for the whole test, not
    // just during SetUp.
    engine::Ref<engine::GameObject> loading_, cloudSave_;
};

TEST_F(LoginRequestsTest, AGuestLoginTellsTheAgentHub) {
    const auto result = ByCredential(UniversalSdkType::Guest, R"({"UniqueId":"device-1","guestId":""})");
    ASSERT_TRUE(result->IsOk()) << static_cast<int>(result->Error.Error) << " " << result->Error.Description << " " << Core::ExceptionText(result->Error.Exception);
    EXPECT_EQ(result->Data, manager->State) << "the manager's own state";
    EXPECT_TRUE(manager->HasLoggedIn());
    EXPECT_EQ(manager->State->Session.LoginBy, UniversalSdkType::Guest);
    // The "?" keeps a missing session token from matching an empty context token.
    EXPECT_EQ(front.Context->Token(), manager->State->Session.Token.value_or("?"));
    ASSERT_TRUE(Cache::GetSdkStateCache(*front.Cache));

    const auto hub = front.AgentAdaptor->AgentHub;
    EXPECT_EQ(hub->userInfo.UserId, std::to_string(manager->State->User.Id));
    EXPECT_EQ(hub->userInfo.UserName, "") << "a guest's native name is not used";
    // The confirmation must reach the Java side exactly once per login, with an empty string at
    // argument index 1.
    const auto calls = javaAccount->CallsTo("callLoginConfirmSuccess");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].at(1).AsString(), "");

    const auto sent = server->Requests().Last();
    ASSERT_TRUE(sent);
    // The credential is itself JSON but is sent as a string, so its quotes arrive escaped.
    // Comparing the whole body also fixes the order of the members.
    EXPECT_EQ(sent->body, R"({"loginType":"Guest","credential":"{\"UniqueId\":\"device-1\",\"guestId\":\"\"}"})");
}

TEST_F(LoginRequestsTest, AReplyWithoutItsPlayerIsAFailureAndChangesNothing) {
    bool created = false;
    // The guest is created first because the crippled reply is built from an existing account id.
    // The login below uses the same device id.
    const auto guest = server->Accounts().GuestLogin("device-2", "", created);
    server->Faults().Set(kLoginPath, *emulator::LoginReplyWithout(server->Accounts(), guest.id, "player"));
    // A known token put in place beforehand reveals whether a failed login overwrites or clears
    // it.
    front.Context->SetToken("earlier");

    const auto result = ByCredential(UniversalSdkType::Guest, R"({"UniqueId":"device-2","guestId":""})");
    ASSERT_FALSE(result->IsOk());
    // Code and text come from different entries here: the code is UnExpectError while the
    // description is the localized text of InternalError.
    EXPECT_EQ(result->Error.Error, LoginErrorCode::UnExpectError);
    EXPECT_EQ(result->Error.Description, LoginErrorCodeExtension::Localize(LoginErrorCode::InternalError));
    EXPECT_FALSE(manager->HasLoggedIn());
    EXPECT_EQ(manager->State->User.Id, 0);
    EXPECT_EQ(front.Context->Token(), "earlier");
    EXPECT_FALSE(Cache::GetSdkStateCache(*front.Cache));
    EXPECT_EQ(javaAccount->CountOf("callLoginConfirmSuccess"), 0);
}

TEST_F(LoginRequestsTest, PasswordLoginFailuresAreResults) {
    const auto account = *server->Accounts().CreatePasswordAccount(kEmail, "", kPassword);
    // Taken as a baseline so that the two local refusals below can be shown to have sent nothing.
    const std::size_t before = server->Requests().CountForPath(kLoginPath);

    // Refused before anything is sent.
    Launch(Config(true, CoreKit::Config::PasswordAuthAccountType::Email));
    auto result = ByPassword(UniversalSdkType::Phone, "13800138000", kPassword);
    EXPECT_EQ(result->Error.Error, LoginErrorCode::InvalidArgument);
    EXPECT_EQ(result->Error.Description, "暂时不支持此账号类型进行登录");
    // Reachability is static state, so it has to be restored before the later logins, which need
    // to reach the server.
    engine::Application::SetInternetReachability(engine::NetworkReachability::NotReachable);
    result = ByPassword(UniversalSdkType::Email, kEmail, kPassword);
    EXPECT_EQ(result->Error.Error, LoginErrorCode::NetworkUnavailable);
    engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_EQ(server->Requests().CountForPath(kLoginPath), before);

    // Refused by the service, or lost on the way.
    EXPECT_EQ(ByPassword(UniversalSdkType::Email, "nobody@example.com", kPassword)->Error.Error,
              LoginErrorCode::UserNotExists);
    // A wrong password and an unknown account give different codes: Unauthenticated here,
    // UserNotExists for the address above.
    EXPECT_EQ(ByPassword(UniversalSdkType::Email, kEmail, "Wrong-Pa55-0000")->Error.Error, LoginErrorCode::Unauthenticated);
    server->Faults().Set(kLoginPath, emulator::Fault::Dropped());
    EXPECT_EQ(ByPassword(UniversalSdkType::Email, kEmail, kPassword)->Error.Error, LoginErrorCode::NetworkUnavailable);
    // Without this the planted drop could also swallow the next login, and the ban would not be
    // seen.
    server->Faults().Clear(kLoginPath);

    server->Accounts().Ban(account.id, std::chrono::seconds(3600), "cheating");
    result = ByPassword(UniversalSdkType::Email, kEmail, kPassword);
    EXPECT_EQ(result->Error.Error, LoginErrorCode::PlayerHasBeenBanned);
    EXPECT_TRUE(result->Error.Details.contains("reason"));
    // A ban fills in the user's id, flag and remaining time (3600 seconds, as set above) although
    // the login fails. The reply without a player, by contrast, leaves the id at 0.
    EXPECT_TRUE(manager->State->User.Banned);
    EXPECT_EQ(manager->State->User.RemainingBanTime, 3600);
    EXPECT_EQ(manager->State->User.Id, account.id);
    EXPECT_FALSE(manager->HasLoggedIn());
}

// Drives a successful login, a failed one, a renewal after a relaunch and a revocation, then
// searches the log lines of all of them for the secrets.
TEST_F(LoginRequestsTest, NoPasswordOrTokenReachesTheLog) {
    server->Accounts().CreatePasswordAccount(kEmail, "", kPassword);
    ASSERT_TRUE(ByPassword(UniversalSdkType::Email, kEmail, kPassword)->IsOk());
    const std::string token = manager->State->Session.Token.value_or("");
    // An empty token is a substring of every line, so the search below would then fail for the
    // wrong reason.
    ASSERT_FALSE(token.empty());
    EXPECT_FALSE(ByPassword(UniversalSdkType::Email, kEmail, "Wrong-Pa55-0000")->IsOk());
    Launch();
    EXPECT_EQ(Await(manager->Renew()), true);
    UserAuthExtensions::RevokeLatestSessionOrDefault(manager->Client->UserProfile);

    const auto lines = AllLogLines();
    // These two matches prove that the log was captured and covers both logins. Without them the
    // loop would pass on an empty log.
    EXPECT_THAT(lines, ::testing::Contains(HasSubstr("login success, type: Email")));
    EXPECT_THAT(lines, ::testing::Contains(HasSubstr("login failed, type: Email")));
    for (const auto& line : lines) {
        EXPECT_THAT(line, ::testing::Not(HasSubstr(kPassword)));
        EXPECT_THAT(line, ::testing::Not(HasSubstr("Wrong-Pa55-0000")));
        EXPECT_THAT(line, ::testing::Not(HasSubstr(token)));
    }
}

TEST_F(LoginRequestsTest, NotificationOfEachOutcome) {
    UiRecorder ui;
    using Result = std::pair<bool, std::string>;
    EXPECT_EQ(GenericLoginResultExtensions::ShowUINotification(LoginResult::Ok(manager->State)), Result(true, "登录成功"));
    // With these details the dialog shows a fixed text, while the returned text is still the
    // description. The next call has no details, and its dialog shows the description itself.
    EXPECT_EQ(GenericLoginResultExtensions::ShowUINotification(
                  Failed(LoginErrorCode::PlayerHasBeenBanned, "banned text", {{"reason", "x"}, {"localizedDetail", ""}})),
              Result(false, "banned text"));
    GenericLoginResultExtensions::ShowUINotification(Failed(LoginErrorCode::PlayerHasBeenBanned, "banned text"));
    // The description "d" appears neither in the returned text nor in the dialog, which has its
    // own wording.
    EXPECT_EQ(GenericLoginResultExtensions::ShowUINotification(Failed(LoginErrorCode::AccountDeactivating, "d")),
              Result(false, "登录失败"));
    EXPECT_EQ(GenericLoginResultExtensions::ShowUINotification(Failed(LoginErrorCode::Timeout, "slow")),
              Result(false, "登录失败: slow"));
    EXPECT_EQ(GenericLoginResultExtensions::ShowUINotification(Failed(LoginErrorCode::UserNotExists, "none")),
              Result(false, "登录失败: none"));
    // Passing the account changes the outcome for an unknown user: a dialog and a call to the
    // register hook replace the toast, and the returned text loses its prefix.
    EXPECT_EQ(GenericLoginResultExtensions::ShowUINotification(Failed(LoginErrorCode::UserNotExists, "none"),
                                                               std::string("who@example.com")),
              Result(false, "none"));

    // Seven notifications give eight entries, because the last one shows a dialog and then hands
    // the account to the register hook.
    EXPECT_THAT(ui.Lines(),
                ElementsAre("toast::登录成功", "dialog:登录失败:检测到该账号有异常行为", "dialog:登录失败:banned text",
                            "choice:警告:该账号处于注销确认期，账号数据将在一段时间后被删除，您是否想要撤销注销申请并重新激活"
                            "您的账户进行登录？\n\n注：自您提交注销申请之日起15天为注销确认期 [重新激活账号|取消]",
                            "toast::登录失败: slow", "toast::登录失败: none",
                            "dialog:警告:该账号未注册，请注册后重新登录", "register::who@example.com"));
    EXPECT_EQ(ui.shown[0].seconds, 4.0f);
    EXPECT_TRUE(OwnedBy(ui.shown[0], AccountSdkController::ShowLoadingTransformParent));
    // Entry 6 is the dialog for an unregistered account. It hangs under the cloud save parent,
    // while the success toast at entry 0 uses the loading parent.
    EXPECT_TRUE(OwnedBy(ui.shown[6], AccountSdkController::ShowLoadingCloudSaveParent));
}

TEST_F(LoginRequestsTest, ADeactivatingAccountIsReactivatedFromItsDialog) {
    const auto account = *server->Accounts().CreatePasswordAccount(kEmail, "", kPassword);
    server->Accounts().RequestDeactivation(account.id);
    UiRecorder ui;
    auto result = ByPassword(UniversalSdkType::Email, kEmail, kPassword);
    ASSERT_EQ(result->Error.Error, LoginErrorCode::AccountDeactivating);
    // Showing the failure is what hands the recorder its confirm callback; the login by itself
    // shows nothing that this test waits for.
    GenericLoginResultExtensions::ShowUINotification(*result, std::string(kEmail));
    ASSERT_TRUE(ui.onConfirm);

    // A refused reactivation says so.
    server->Faults().Set("/UserAuth/CancelDeactivationRequest", emulator::ErrorAnswer(400, 10003, "later", {}, 1));
    // The outcome arrives through the main thread dispatcher, so the loop drains it until four
    // entries exist: choice, loading, hide and toast. That number is its exit condition and must
    // follow any change in the UI calls.
    ui.onConfirm();
    while (ui.shown.size() < 4) platform::MainThreadDispatcher::Instance().Drain();
    // The toast carries the localized text of UnExpectError, not the "later" that the server sent.
    EXPECT_THAT(ui.Lines(), ElementsAre(::testing::StartsWith("choice:"), "loading::", "hide::",
                                        "toast::" + LoginErrorCodeExtension::Localize(LoginErrorCode::UnExpectError)));
    EXPECT_EQ(ui.shown[1].seconds, 3.0f);

    // Clearing restarts the count, so the second press waits for three entries. The planted fault
    // is not cleared, yet this press succeeds, so it applied to one request.
    ui.shown.clear();
    ui.onConfirm();
    while (ui.shown.size() < 3) platform::MainThreadDispatcher::Instance().Drain();
    EXPECT_THAT(ui.Lines(), ElementsAre("loading::", "hide::", "toast::您的账号已激活成功"));
    EXPECT_FALSE(manager->HasLoggedIn()) << "nothing logs in by itself";
    // The same password now works, which shows that the reactivation took effect on the server.
    EXPECT_TRUE(ByPassword(UniversalSdkType::Email, kEmail, kPassword)->IsOk());
}

}  // namespace
}  // namespace accounts_test
