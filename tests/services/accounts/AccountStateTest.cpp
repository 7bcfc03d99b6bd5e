/*
 * Drives an account manager through launch, login, renewal and logout against an emulated server,
 * then checks what lands in its state, the request context, the event stream and the stores on
 * disk. A test usually plants a stored pair or logs in, calls Launch to get a manager that
 * restores from that pair, and then acts on the manager. The pair and the context token outlive a
 * manager, so a second Launch within one test acts as the next start of the program. Recorders are
 * created after the setup steps, which keeps login events from the setup out of the expected
 * lists.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "AccountFixture.h"
#include "emulator/AccountCases.h"
#include "services/accounts/Features/Accounts/Operators/UserAuthExtensions.h"
#include "services/accounts/StateManager/Cache.h"
#include "services/core/TandelleServiceCore.h"
#include "task/VirtualClock.h"

namespace accounts_test {
namespace {

using ::testing::ElementsAre;
using CoreKit::Config::PasswordAuthAccountType;

constexpr const char* kEmail = "player@example.com";
constexpr const char* kPassword = "Secret-Pa55-4242";
// Renew sends its request to this path, so counting its requests or setting a fault on it is how
// the tests observe and steer a renewal.
constexpr const char* kProfilePath = "/UserProfile/GetUserProfile";

class AccountStateTest : public AccountFixture {
protected:
    // A full password login of this launch; the stored pair then holds its session.
    std::string LogInByEmail() {
        // The account is created only when absent, because a test may log in more than once
        // against the same server.
        if (!server->Accounts().FindByEmail(kEmail)) server->Accounts().CreatePasswordAccount(kEmail, "", kPassword);
        const auto result =
            Await(UserAuthExtensions::LoginByPassword(manager->Client->UserAuth, UniversalSdkType::Email, kEmail, kPassword));
        // Checks in turn that the wait produced a value, that the value is not null and that the
        // reply succeeded. EXPECT is needed here because the fatal ASSERT form cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(result && *result && (*result)->IsOk());
        // A missing token comes back as an empty string, so a caller that searches for the token
        // must first check that it is not empty.
        return manager->State->Session.Token.value_or("");
    }
};

TEST_F(AccountStateTest, ALaunchRestoresTheStoredTokenButNotTheLogin) {
    front.Context->SetToken("before");
    StorePair("", UniversalSdkType::Email);
    Launch();
    EXPECT_EQ(front.Context->Token(), "before") << "an empty stored token leaves the context alone";
    EXPECT_EQ(manager->State->Session.LoginBy, UniversalSdkType::Email);
    // Counted after the launch, so the comparison below covers Renew alone: without a token it
    // answers false and sends nothing.
    const std::size_t sent = server->Requests().Count();
    EXPECT_EQ(Await(manager->Renew()), false);
    EXPECT_EQ(server->Requests().Count(), sent);

    StorePair("T", UniversalSdkType::Email);
    Launch();
    EXPECT_EQ(front.Context->Token(), "T");
    // A restored token does not amount to a login. The user id stays 0 and the status stays
    // UnLogin until a renewal or a login succeeds.
    EXPECT_FALSE(manager->HasLoggedIn());
    EXPECT_EQ(manager->State->Status, LoginStatus::UnLogin);
    EXPECT_EQ(manager->State->User.Id, 0);
    EXPECT_EQ(manager->State->UniqueId, "device-1");
    EXPECT_EQ(manager->State->View.LoginPlaneType, LoginPlaneType::PhoneOrEmail);
    EXPECT_EQ(manager->State->View.RegisterPlaneType, RegisterPlaneType::Phone);
}

TEST_F(AccountStateTest, RenewalOfAnEmailSessionAcceptsPhoneButNotGuest) {
    Launch();
    LogInByEmail();
    Launch();  // the next launch
    EventRecorder events;
    const std::size_t sent = server->Requests().CountForPath(kProfilePath);

    // The requested type is checked against the type stored with the session before anything is
    // sent. An Email session refuses Guest, and the refusal raises no event either.
    EXPECT_EQ(Await(manager->Renew(UniversalSdkType::Guest)), false);
    EXPECT_EQ(server->Requests().CountForPath(kProfilePath), sent) << "nothing sent";
    EXPECT_TRUE(events.seen.empty());

    EXPECT_EQ(Await(manager->Renew(UniversalSdkType::Phone)), true);
    EXPECT_EQ(server->Requests().CountForPath(kProfilePath), sent + 1);
    EXPECT_TRUE(manager->HasLoggedIn());
    EXPECT_EQ(manager->State->User.Email, kEmail);
    // The current type follows the one passed to Renew, while the events below still report Email,
    // the type stored with the session.
    EXPECT_EQ(manager->State->CurrentLoginType, UniversalSdkType::Phone);
    ASSERT_THAT(events.Names(), ElementsAre("renew", "login"));
    for (const auto& [name, result] : events.seen) {
        ASSERT_TRUE(result.IsOk()) << name;
        EXPECT_EQ(result.Data, AccountSuccessResult(UniversalSdkType::Email, true)) << name;
    }
}

TEST_F(AccountStateTest, BannedRenewalMarksTheUserAndRaisesOnlyTheFailure) {
    struct Case {
        emulator::ErrorDetails details;
        std::int64_t remaining;
        std::int64_t id;
    };
    // Each row gives the error details, the expected remaining ban time and the expected user id.
    // Details of 3600 and 42 arrive as numbers; absent ones become -1 for the time and 0 for the
    // id.
    const std::vector<Case> cases{
        {{{"timeLeft", "3600"}, {"uid", "42"}}, 3600, 42},
        {{}, -1, 0},
        {{{"timeLeft", "soon"}, {"uid", "forty-two"}}, -1, 0},  // unreadable numbers count as absent
    };
    for (const auto& c : cases) {
        // A new pair and a new launch for each row keep the ban mark and the id of the previous
        // row from satisfying the checks.
        StorePair("T", UniversalSdkType::Email);
        Launch();
        server->Faults().Set(kProfilePath, emulator::ErrorAnswer(400, 10004, "player has been banned", c.details));
        EventRecorder events;
        EXPECT_EQ(Await(manager->Renew()), false);
        EXPECT_TRUE(manager->State->User.Banned);
        EXPECT_EQ(manager->State->User.RemainingBanTime, c.remaining);
        EXPECT_EQ(manager->State->User.Id, c.id);
        EXPECT_FALSE(manager->HasLoggedIn());
        // A failed renewal raises "renew" without the "login" that follows a successful one. The
        // fatal check also guards the index into the list below.
        ASSERT_THAT(events.Names(), ElementsAre("renew"));
        const auto& failure = events.seen[0].second;
        ASSERT_FALSE(failure.IsOk());
        EXPECT_EQ(failure.Error.Error, AccountFailResult(UniversalSdkType::Email, true, 10004, "player has been banned"));
        EXPECT_TRUE(failure.Error.Exception);
    }
}

TEST_F(AccountStateTest, RenewalWithoutAReplyWithinTenSecondsFails) {
    StorePair("T", UniversalSdkType::Guest);
    Launch();
    // The reply is held back far longer than the ten second limit, so only the timeout can end the
    // call.
    server->Faults().Set(kProfilePath, emulator::Fault::Delayed(std::chrono::minutes(5)));
    EventRecorder events;
    // The optional tells three outcomes apart: empty while the call is pending, then true or
    // false. It is shared with the callback so that it stays alive as long as the callback does.
    auto result = std::make_shared<std::optional<bool>>();
    auto subscription = manager->Renew().Subscribe([result](bool ok) { *result = ok; });
    while (server->Requests().CountForPath(kProfilePath) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    // The loop above waits in real time until the server has the request, so the virtual clock
    // moves only once the call is under way. At 9999 ms the call must still be pending; the single
    // millisecond added later makes 10000 and ends it.
    platform::VirtualClock::Instance().Advance(std::chrono::milliseconds(9999));
    // The result is delivered through the main thread's queue, so the queue is drained before each
    // look at it.
    platform::MainThreadDispatcher::Instance().Drain();
    EXPECT_FALSE(result->has_value());
    platform::VirtualClock::Instance().Advance(std::chrono::milliseconds(1));
    platform::MainThreadDispatcher::Instance().Drain();
    EXPECT_EQ(*result, std::optional<bool>(false));
    ASSERT_THAT(events.Names(), ElementsAre("renew"));
    // With no reply there is no server error to report, so the failure carries code 0 and an empty
    // message, along with the stored Guest type.
    EXPECT_EQ(events.seen[0].second.Error.Error, AccountFailResult(UniversalSdkType::Guest, true, 0, ""));
    subscription.Dispose();
}

TEST_F(AccountStateTest, LogoutDeletesThePairAndKeepsTheGuestId) {
    Launch();
    Cache::SaveGuestId(*front.Cache, kDistroId, "guest-9");
    LogInByEmail();
    // Proves that a pair exists before the logout, otherwise its absence afterwards would show
    // nothing.
    ASSERT_TRUE(Cache::GetSdkStateCache(*front.Cache));
    EventRecorder events;

    manager->Logout();
    EXPECT_THAT(events.logouts, ElementsAre(true));
    EXPECT_FALSE(manager->HasLoggedIn());
    EXPECT_EQ(front.Context->Token(), "");
    EXPECT_FALSE(manager->State->Session.Token);
    EXPECT_EQ(manager->State->CurrentLoginType, UniversalSdkType::Email) << "kept";

    // As the next process sees it.
    platform::PrefsStore::CloseDefault();
    // With both default stores closed, the checks below depend on what was persisted and not on
    // instances that were already open.
    platform::SecureStore::CloseDefault();
    EXPECT_FALSE(Cache::GetSdkStateCache(*front.Cache));
    EXPECT_FALSE(platform::SecureStore::Default().HasKey("SdkStateCache#1001"));
    EXPECT_EQ(Cache::GetGuestId(*front.Cache, kDistroId), "guest-9");
    EXPECT_EQ(platform::PrefsStore::Default().GetString("GUEST_ID#d7#1001"), "guest-9");

    // A second login puts a pair back, so that ExternalLogout has something to delete.
    LogInByEmail();
    manager->ExternalLogout();
    // The recorder still holds just the entry from Logout: ExternalLogout removes the pair without
    // raising a logout event.
    EXPECT_THAT(events.logouts, ElementsAre(true)) << "no event";
    EXPECT_FALSE(Cache::GetSdkStateCache(*front.Cache));
}

TEST_F(AccountStateTest, TheStoredPairIsNeverPlainText) {
    Launch();
    const std::string token = LogInByEmail();
    ASSERT_FALSE(token.empty());
    EXPECT_EQ(front.Context->Token(), token);
    // The raw bytes of both stores are searched, since the secure store hands back readable text
    // through its own interface, as the parse below relies on.
    EXPECT_EQ(PlainSettingsBytes().find(token), std::string::npos);
    EXPECT_EQ(SecureSettingsBytes().find(token), std::string::npos);
    EXPECT_EQ(PlainSettingsBytes().find(kEmail), std::string::npos);

    const auto stored = platform::SecureStore::Default().GetString("SdkStateCache#1001");
    ASSERT_TRUE(stored);
    const auto pair = nlohmann::json::parse(*stored);
    EXPECT_EQ(pair["Session"]["Token"], token);
    // The login type is stored as its number, 3 for Email, so renumbering the enum would change
    // the meaning of pairs already on disk.
    EXPECT_EQ(pair["Session"]["LoginBy"], 3);
    // Ten characters of date, a T and eight of time, as in 2030-01-02T03:04:05, with no fraction
    // and no offset.
    EXPECT_THAT(pair["Session"]["Expire"].get<std::string>(), ::testing::MatchesRegex(R"([0-9-]{10}T[0-9:]{8})"));
    EXPECT_EQ(pair["User"]["Email"], kEmail);
    EXPECT_EQ(pair["User"]["Id"], manager->State->User.Id);
    EXPECT_TRUE(pair["User"]["Apple"].is_null());

    // The next launch reads the same session back.
    const auto expire = manager->State->Session.Expire;
    Launch();
    // The stored text holds whole seconds, so this equality also requires that the value in memory
    // carried no fraction before it was saved.
    EXPECT_EQ(manager->State->Session.Expire, expire);
    EXPECT_EQ(manager->State->Session.Token, token);
}

TEST_F(AccountStateTest, APlainPairOfAnOlderVersionMovesToTheSecureStore) {
    // The pair is planted in the plain store under the same key that the secure store uses. Its
    // user is null, which must not stop the session from being read; 11 is the number for Guest.
    platform::PrefsStore::Default().SetString(
        "SdkStateCache#1001",
        R"({"User": null, "Session": {"Token": "legacy-T0k3n", "Expire": "2030-01-02T03:04:05", "LoginBy": 11}})");
    Launch();
    EXPECT_EQ(front.Context->Token(), "legacy-T0k3n");
    EXPECT_EQ(manager->State->Session.LoginBy, UniversalSdkType::Guest);
    // The text names no offset and is read with the default one.
    EXPECT_EQ(manager->State->Session.Expire, platform::DateTimeOffset::FromClock(2030, 1, 2, 3, 4, 5, {}));
    // The pair is moved and not copied: the key must be gone here and the token must be absent
    // from the raw bytes as well.
    EXPECT_FALSE(platform::PrefsStore::Default().HasKey("SdkStateCache#1001"));
    EXPECT_EQ(PlainSettingsBytes().find("legacy-T0k3n"), std::string::npos);
    EXPECT_TRUE(platform::SecureStore::Default().HasKey("SdkStateCache#1001"));

    // A pair that does not read is no pair; the launch still completes.
    front.Context->SetToken("");
    // The context kept the token of the first launch, so it was cleared above; otherwise the check
    // for an empty token could not show that the broken pair restored nothing.
    platform::SecureStore::Default().SetString("SdkStateCache#1001", "{not json");
    Launch();
    EXPECT_EQ(front.Context->Token(), "");
    EXPECT_FALSE(Cache::GetSdkStateCache(*front.Cache));
}

TEST_F(AccountStateTest, ALaunchOverTheServiceFront) {
    StorePair("T", UniversalSdkType::Email);
    const auto core = std::make_shared<Core::TandelleServiceCore>(std::string("http://") + kHost, "zh", config);
    // The manager is assembled by hand here instead of through Launch, so the context is attached
    // to the core's HTTP client before any request goes out.
    core->Context->PrepareHttpClient(core->Client->Client->AsHttpClient());
    manager = std::make_shared<AccountStateManager>(core, config);
    AccountStateManager::Instance.store(manager);
    EXPECT_EQ(manager->Core, core);
    EXPECT_EQ(manager->Client->Core, core);
    EXPECT_EQ(manager->Client->Client(), core->Client);
    EXPECT_EQ(core->Context->Token(), "T");

    const auto result = Await(UserAuthExtensions::LoginByCredential(manager->Client->UserAuth, UniversalSdkType::Guest,
                                                                    R"({"UniqueId":"device-9","guestId":""})"));
    ASSERT_TRUE(result && *result && (*result)->IsOk());
    // The "?" fallback makes a missing session token fail the comparison, where an empty fallback
    // would match an empty context token.
    EXPECT_EQ(core->Context->Token(), manager->State->Session.Token.value_or("?"));
    // Login also passes the user id on to the agent hub, as decimal text.
    EXPECT_EQ(core->AgentAdaptor.AgentHub->userInfo.UserId, std::to_string(manager->State->User.Id));
    const auto sent = server->Requests().Last();
    ASSERT_TRUE(sent);
    // The request left with the restored token, and the token from the reply replaced it in the
    // context afterwards.
    EXPECT_EQ(sent->Header("Authorization"), "Bearer T") << "the restored token went with the login";
}

TEST_F(AccountStateTest, AcceptanceFollowsTheGrantTypes) {
    Launch(Config(true, PasswordAuthAccountType::PhoneAndEmail));
    EXPECT_TRUE(manager->AcceptLoginType(UniversalSdkType::Phone));
    EXPECT_TRUE(manager->AcceptLoginType(UniversalSdkType::Guest));
    EXPECT_FALSE(manager->AcceptLoginType(UniversalSdkType::GooglePlay));
    EXPECT_TRUE(manager->AcceptRegisterType(UniversalSdkType::Phone));
    // Registration is narrower than login: this configuration has both phone and email password
    // accounts, yet only Phone can register.
    EXPECT_FALSE(manager->AcceptRegisterType(UniversalSdkType::Email));
    EXPECT_FALSE(manager->OnlyLoginByOAuth());

    Launch(Config(true, PasswordAuthAccountType::Email));
    EXPECT_FALSE(manager->AcceptLoginType(UniversalSdkType::Phone));
    EXPECT_TRUE(manager->AcceptLoginType(UniversalSdkType::Email));
    EXPECT_EQ(manager->State->View.LoginPlaneType, LoginPlaneType::EmailOnly);

    // With false as its first argument the configuration accepts no Phone login, which leaves
    // OAuth as the only way in.
    Launch(Config(false));
    EXPECT_FALSE(manager->AcceptLoginType(UniversalSdkType::Phone));
    EXPECT_TRUE(manager->OnlyLoginByOAuth());
    auto none = Config(false);
    // An empty grant list must count as OAuth only too. It is cleared before the launch so that
    // the new manager is built from it.
    none->Distro.GrantTypes->clear();
    Launch(none);
    EXPECT_TRUE(manager->OnlyLoginByOAuth());

    EXPECT_EQ(AccountStateManager::MatchAccountTypeByAccount(""), UniversalSdkType::Unknown);
    EXPECT_EQ(AccountStateManager::MatchAccountTypeByAccount(kEmail), UniversalSdkType::Email);
    EXPECT_EQ(AccountStateManager::MatchAccountTypeByAccount("13800138000"), UniversalSdkType::Phone);
    // Text that is neither an email address nor a phone number gives Unknown, the same answer as
    // empty input.
    EXPECT_EQ(AccountStateManager::MatchAccountTypeByAccount("nobody"), UniversalSdkType::Unknown);
}

}  // namespace
}  // namespace accounts_test
