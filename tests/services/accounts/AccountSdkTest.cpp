/*
 * Runs the account SDK end to end against an emulated account server, with a recorded Java bridge
 * for the channel agents. A test starts the SDK, triggers a login, renewal, binding or page, feeds
 * in the answer of the server, agent or web page, and then checks results, events, toasts,
 * requests and log lines. Results come back over the main-thread dispatcher, so most tests pump it
 * until the awaited value is there, and retries and timeouts follow a virtual clock. The second
 * fixture builds on the first and adds a logged-in guest and the site's web pages.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>

#include "AccountFixture.h"
#include "crypto/Base64.h"
#include "webview/EmbeddedWebView.h"
#include "emulator/AccountCases.h"
#include "localization/TermTable.h"
#include "services/accounts/Features/Accounts/AccountSdk.h"
#include "services/accounts/Features/Accounts/AccountSdkController.h"
#include "services/accounts/Features/Accounts/Views/AccountFormViews.h"
#include "services/accounts/Features/Accounts/Views/AccountInformationView.h"
#include "services/accounts/Features/Accounts/Views/AccountLoginView.h"
#include "services/accounts/Features/Accounts/Views/AccountSdkUIFacade.h"
#include "services/accounts/StateManager/Cache.h"
#include "services/accounts/Utils/EventSystem.h"
#include "services/accounts/Utils/UI/AccountSdkPrefabs.h"
#include "services/accounts/Utils/UI/CommonUiUtil.h"
#include "services/accounts/Utils/UI/ResourcesHelper.h"
#include "services/core/TandelleServiceCore.h"
#include "task/VirtualClock.h"
#include "ui/CanvasGroup.h"

namespace accounts_test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using CoreKit::Config::PasswordAuthAccountType;
using Utils::CommonUiUtil;

// Used both to count requests and to set faults on the emulated server, so the strings must match
// the request paths exactly.
constexpr const char* kLoginPath = "/UserAuth/Login";
constexpr const char* kProfilePath = "/UserProfile/GetUserProfile";
constexpr const char* kLogoutPath = "/UserProfile/Logout";

// Toasts and loading windows, in order.
class Shown {
public:
    // The handlers capture this object, so it has to stay where it was built and must outlive each
    // call. The destructor removes them by token before the lines go away.
    Shown() {
        msg_ = CommonUiUtil::ShowMsgAction.Add([this](const std::any&, const std::string& text, float) { lines.push_back("toast:" + text); });
        // The duration is cut to whole seconds, so a 15 s window is recorded as "loading:15".
        loading_ = CommonUiUtil::ShowLoadingAction.Add([this](const std::any&, float s, const std::string&) {
            lines.push_back("loading:" + std::to_string(static_cast<int>(s)));
        });
        hide_ = CommonUiUtil::HideLoadingAction.Add([this](const std::any&) { lines.push_back("hide"); });
        dialog_ = CommonUiUtil::ShowDialogAction.Add([this](const std::any&, const std::string& title, const std::string&,
                                                          const CommonUiUtil::Action&, const CommonUiUtil::Action&,
                                                          CommonUiUtil::DialogOption) { lines.push_back("dialog:" + title); });
    }
    ~Shown() {
        CommonUiUtil::ShowMsgAction.Remove(msg_);
        CommonUiUtil::ShowLoadingAction.Remove(loading_);
        CommonUiUtil::HideLoadingAction.Remove(hide_);
        CommonUiUtil::ShowDialogAction.Remove(dialog_);
    }
    std::vector<std::string> lines;

private:
    std::uint64_t msg_, loading_, hide_, dialog_;
};

class AccountSdkTest : public AccountFixture {
protected:
    // The Google grant is added to the configuration before any test calls Start, which passes
    // that configuration to both the front and the SDK.
    void SetUp() override {
        AccountFixture::SetUp();
        auto google = std::make_shared<CoreKit::Config::NativeAuthGrantType>();
        google->Type = "Google";
        config->Distro.GrantTypes->push_back(google);
        platform::localization::TermTable::Instance().Clear();
    }
    // The SDK goes before the front it was bootstrapped over, then the process-wide state is
    // reset. The base fixture is torn down last because the others were built on its parts.
    void TearDown() override {
        sdk.reset();
        core.reset();
        AccountSdk::ResetForTests();
        platform::localization::TermTable::Instance().Clear();
        AccountFixture::TearDown();
    }

    // A launch of the game: a new front and a bootstrap over it.
    std::shared_ptr<AccountSdk> Start() {
        // Lets go of the previous SDK before a new front replaces the one it uses. The cache
        // belongs to the base fixture and is not touched, so a session stored by one launch is
        // found by the next.
        sdk.reset();
        core = std::make_shared<Core::TandelleServiceCore>(std::string("http://") + kHost, "zh", config);
        // This id appears in the credential that a guest login sends, which the guest test
        // compares literally.
        core->Context->SetUniqueId("device-1");
        core->Context->PrepareHttpClient(core->Client->Client->AsHttpClient());
        sdk = AccountSdk::Bootstrap({core, config});
        return sdk;
    }

    // A real session of a fresh guest account, stored as the last login.
    std::string StoreGuestSession(UniversalSdkType loginBy = UniversalSdkType::Guest) {
        bool created = false;
        const auto guest = server->Accounts().GuestLogin("device-9", "", created);
        const std::string token = server->Accounts().CreateSession(guest.id, "Guest", "").token;
        StorePair(token, loginBy);
        return token;
    }

    // Looked up anew on each call, because Start replaces the front and its agent hub.
    engine::Ref<CoreKit::Agent::BaseAccountAgent> GoogleAgent() const {
        return core->AgentAdaptor.AgentHub->GetAccountAgent(UniversalSdkType::Google);
    }

    // Drains the main thread until `done` holds; fails after 20 s.
    template <class F>
    static void PumpUntil(F done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            platform::MainThreadDispatcher::Instance().Drain();
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "condition not met within 20 s";
                return;
            }
            // Gives other threads time to deliver their answers before the next drain.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Subscribes and keeps the last result.
    struct Pending {
        std::shared_ptr<std::optional<LoginResultHandle>> value = std::make_shared<std::optional<LoginResultHandle>>();
        rx::Subscription subscription;
        ~Pending() { subscription.Dispose(); }
    };
    static std::unique_ptr<Pending> Watch(const rx::Observable<LoginResultHandle>& stream) {
        auto pending = std::make_unique<Pending>();
        // A stream that answers while Subscribe runs has already filled the value when Watch
        // returns; the tests that look at it without pumping rely on this.
        pending->subscription = stream.Subscribe([value = pending->value](const LoginResultHandle& r) { *value = r; });
        return pending;
    }

    // A missing or null result records a test failure and then returns Ok, so the caller can go on
    // without dereferencing nothing.
    static LoginErrorCode CodeOf(const std::optional<LoginResultHandle>& result) {
        EXPECT_TRUE(result && *result);
        return result && *result && !(*result)->IsOk() ? (*result)->Error.Error : LoginErrorCode::Ok;
    }

    // Counts log entries that contain the text, not occurrences: an entry that holds it twice adds
    // one.
    std::size_t SdkLogCount(const std::string& text) const {
        std::size_t n = 0;
        for (const auto& entry : sdkLog->Entries()) n += entry.data.find(text) != std::string::npos;
        return n;
    }

    std::shared_ptr<Core::TandelleServiceCore> core;
    std::shared_ptr<AccountSdk> sdk;
};

// ---- bootstrap and configuration ----

TEST_F(AccountSdkTest, BootstrapPublishesTheStateBeforeOnInitializedAndSetsTheParents) {
    std::shared_ptr<AccountStateManager> seen;
    // The handler reads the global instance at the moment the event fires. Had the state been
    // published afterwards, seen would stay null.
    const auto token = SdkEvents::OnInitialized.Add([&] { seen = AccountStateManager::Instance.load(); });
    Start();
    SdkEvents::OnInitialized.Remove(token);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen, sdk->StateManager);
    EXPECT_TRUE(sdk->isInit);
    ASSERT_TRUE(sdk->Root);
    EXPECT_EQ(sdk->Root->gameObject().name(), "AccountsCanvas");
    EXPECT_EQ(AccountSdkController::ShowLoadingTransformParent.get(), sdk->Root.get());
    EXPECT_EQ(AccountSdkController::ShowLoadingCloudSaveParent.get(), sdk->Root.get());
    // A second start finds the same canvas.
    const auto first = sdk->Root.get();
    Start();
    EXPECT_EQ(sdk->Root.get(), first);
}

TEST_F(AccountSdkTest, SwitchLanguageMapsChineseSimplifiedAndFallsBackToTheDeviceLanguage) {
    platform::localization::TermTable::Instance().Load(
        R"({"languages": [{"name": "English", "code": "en"}, {"name": "Chinese", "code": "zh-CN"}], "terms": {}})");
    // Sets the fallback. The table lists English and Chinese, so a language name it does not know
    // must end at English.
    engine::Application::SetSystemLanguage(engine::SystemLanguage::English);
    Start();
    // At bootstrap only the texts follow the game language; the context keeps the front's.
    EXPECT_EQ(core->Context->GameLang(), "zh");

    // The table has no entry of this name; it is mapped to "Chinese", and here the context
    // receives the mapped name too.
    sdk->SwitchLanguage("ChineseSimplified");
    EXPECT_EQ(platform::localization::TermTable::Instance().CurrentLanguage(), "Chinese");
    EXPECT_EQ(core->Context->GameLang(), "Chinese");

    // Texts and context part ways for an unknown name: the texts fall back to the device language,
    // while the context keeps the name as it was asked for.
    sdk->SwitchLanguage("Klingon");
    EXPECT_EQ(platform::localization::TermTable::Instance().CurrentLanguage(), "English");
    EXPECT_EQ(core->Context->GameLang(), "Klingon");
}

TEST_F(AccountSdkTest, ConfigBuilderSetsThePasswordGrantAndProfileFields) {
    using CoreKit::Config::EditableKind;
    auto built = AccountSdkConfigBuilder::Build(config, [](AccountSdkConfigBuilder& b) {
        b.UsePasswordAuthAccountType(PasswordAuthAccountType::Phone);
        b.UseComplexPasswordCheck(true);
    });
    // Build changes the given configuration in place and returns the same object, so other holders
    // of it see the new values.
    EXPECT_EQ(built, config);
    // Points into the configuration, so the later check through the same variable sees what the
    // second builder changed.
    const auto password = CoreKit::Config::GrantTypesExtension::GetPasswordAuth(*config->Distro.GrantTypes);
    EXPECT_EQ(password->AllowLogin, PasswordAuthAccountType::Phone);
    EXPECT_EQ(password->AllowRegister->AccountType, PasswordAuthAccountType::Phone);
    EXPECT_EQ(config->Distro.Profiles->Phone->Editable, EditableKind::Always);
    EXPECT_TRUE(config->Distro.AdditionalRules->UseComplexPasswordCheck);

    // Both types: login and register change, no profile field does.
    AccountSdkConfigBuilder builder(config);
    // Sets the phone field to Never first. Choosing both account types afterwards must leave it
    // so, which shows that the profile fields follow only a single type.
    builder.Run([](AccountSdkConfigBuilder& b) { b.DisableProfileFieldByPasswordAccountType(PasswordAuthAccountType::Phone); });
    builder.UsePasswordAuthAccountType(PasswordAuthAccountType::PhoneAndEmail);
    EXPECT_EQ(password->AllowLogin, PasswordAuthAccountType::PhoneAndEmail);
    EXPECT_EQ(config->Distro.Profiles->Phone->Editable, EditableKind::Never);
    EXPECT_FALSE(config->Distro.Profiles->Email);

    // Without a password grant nothing changes.
    auto bare = accounts_test::Config(false);
    AccountSdkConfigBuilder(bare).UsePasswordAuthAccountType(PasswordAuthAccountType::Email);
    EXPECT_FALSE(bare->Distro.Profiles);
}

TEST_F(AccountSdkTest, PrivacyRefusalThroughAChannelAgentLogsOutClearsTheStateAndQuits) {
    Start();
    Start();  // the refusal handler stays registered once
    auto login = Watch(sdk->Login(UniversalSdkType::Google));
    // Plays the channel's answer to the login; until it arrives the stream stays open.
    GoogleAgent()->recvLogin(R"({"uid":"g-1"})");
    PumpUntil([&] { return login->value->has_value(); });
    ASSERT_EQ(CodeOf(*login->value), LoginErrorCode::Ok);
    ASSERT_TRUE(sdk->HasSession());

    int refusals = 0;
    // Registered before the counting handler, so the test shows that an exception in one game
    // handler stops neither the other handlers nor the logout and quit that belong to a refusal.
    const auto throwing = SdkEvents::OnDisAgreePrivacy.Add([](const std::string&) { throw std::runtime_error("game fault"); });
    const auto counting = SdkEvents::OnDisAgreePrivacy.Add([&](const std::string& extra) {
        ++refusals;
        EXPECT_EQ(extra, "no");
    });
    // Clears the calls made by the login, so the count below covers the refusal alone. A handler
    // registered by each of the two starts would show up as two logouts.
    javaAccount->ClearCalls();
    core->AgentAdaptor.AgentHub->recvDisAgreePrivacy("no");
    SdkEvents::OnDisAgreePrivacy.Remove(throwing);
    SdkEvents::OnDisAgreePrivacy.Remove(counting);

    EXPECT_EQ(javaAccount->CountOf("callLogout"), 1);
    EXPECT_EQ(refusals, 1);
    EXPECT_TRUE(engine::Application::quitRequested());
    EXPECT_FALSE(sdk->HasSession());
    // The refusal has to clear three places: the SDK's session, the stored state and the token in
    // the front's context. A leftover stored state would be renewed at the next launch.
    EXPECT_FALSE(Cache::GetSdkStateCache(*front.Cache));
    EXPECT_EQ(core->Context->Token(), "");
}

// ---- renewal ----

TEST_F(AccountSdkTest, RenewalMatchesPasswordTypesAndRefusesOtherChannels) {
    // The last login is stored as Phone and renewed as Email. Both are password logins and count
    // as a match, whereas Guest and Phone further down do not.
    StoreGuestSession(UniversalSdkType::Phone);
    Start();
    EventRecorder events;
    const auto renewed = Await(sdk->Renew(UniversalSdkType::Email));
    ASSERT_EQ(CodeOf(renewed), LoginErrorCode::Ok);
    EXPECT_TRUE(sdk->StateManager->HasLoggedIn());
    // The state takes the type that was asked for, while the renewal event still carries the
    // stored one, Phone. The second argument true marks a renewal.
    EXPECT_EQ(sdk->StateManager->State->CurrentLoginType, UniversalSdkType::Email);
    ASSERT_THAT(events.Names(), ElementsAre("renew", "login"));
    EXPECT_EQ(events.seen[0].second.Data, AccountSuccessResult(UniversalSdkType::Phone, true));

    StoreGuestSession(UniversalSdkType::Guest);
    events.seen.clear();
    const auto refused = Await(sdk->Renew(UniversalSdkType::Phone));
    // A mismatch ends as Unauthenticated with an empty description and without events, so the game
    // is not told of a failed login.
    EXPECT_EQ(CodeOf(refused), LoginErrorCode::Unauthenticated);
    EXPECT_TRUE((*refused)->Error.Description.empty());
    EXPECT_TRUE(events.seen.empty());
}

TEST_F(AccountSdkTest, RenewalRetriesTheRetrySetThreeTimesOneSecondApart) {
    StoreGuestSession();
    Start();
    server->Faults().Set(kProfilePath, emulator::ErrorAnswer(400, 4, "busy", {}, -1));
    EventRecorder events;
    // Watched instead of awaited, because the test has to move the virtual clock while the renewal
    // is still running.
    auto renew = Watch(sdk->Renew(UniversalSdkType::Guest));
    auto& clock = platform::VirtualClock::Instance();
    // Each pass waits for the logged failure, then shows that 999 ms bring no new request. The
    // last millisecond releases the next attempt, so the third request falls outside the loop.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        // The log line is the sign that the attempt has ended. Advancing the clock before it could
        // come too early for the retry delay.
        PumpUntil([&] { return SdkLogCount("AutoRenewRetryError") == static_cast<std::size_t>(attempt); });
        EXPECT_EQ(server->Requests().CountForPath(kProfilePath), static_cast<std::size_t>(attempt));
        clock.Advance(std::chrono::milliseconds(999));
        platform::MainThreadDispatcher::Instance().Drain();
        EXPECT_EQ(server->Requests().CountForPath(kProfilePath), static_cast<std::size_t>(attempt));
        clock.Advance(std::chrono::milliseconds(1));
    }
    PumpUntil([&] { return renew->value->has_value(); });
    EXPECT_EQ(server->Requests().CountForPath(kProfilePath), 3u);
    EXPECT_EQ(SdkLogCount("AutoRenewRetryError"), 4u);  // three attempts and the final failure
    EXPECT_EQ(CodeOf(*renew->value), LoginErrorCode::UnExpectError);
    // Three attempts lead to one event. It carries ErrCode 0 and not the server's 4, with IsRenew
    // set.
    ASSERT_THAT(events.Names(), ElementsAre("renew"));
    EXPECT_EQ(events.seen[0].second.Error.Error.ErrCode, 0);
    EXPECT_TRUE(events.seen[0].second.Error.Error.IsRenew);
}

TEST_F(AccountSdkTest, BannedRenewalIsNotRetriedAndALateReplyIsNotUsed) {
    StoreGuestSession();
    Start();
    server->Faults().Set(kProfilePath, emulator::ErrorAnswer(400, 10004, "banned", {{"timeLeft", "60"}}));
    EventRecorder events;
    const auto banned = Await(sdk->Renew(UniversalSdkType::Guest));
    EXPECT_EQ(CodeOf(banned), LoginErrorCode::PlayerHasBeenBanned);
    // A ban is final: one request and no waiting. Its timeLeft text "60" reaches the state as the
    // number 60.
    EXPECT_EQ(server->Requests().CountForPath(kProfilePath), 1u);
    EXPECT_TRUE(sdk->StateManager->State->User.Banned);
    EXPECT_EQ(sdk->StateManager->State->User.RemainingBanTime, 60);
    ASSERT_THAT(events.Names(), ElementsAre("renew"));
    EXPECT_EQ(events.seen[0].second.Error.Error.ErrCode, 10004);

    server->Faults().Set(kProfilePath, emulator::Fault::Delayed(std::chrono::minutes(5)));
    auto late = Watch(sdk->Renew(UniversalSdkType::Guest));
    // Waits until the server has the request before the clock moves. Otherwise the ten seconds
    // could pass before the timeout had started to count.
    PumpUntil([&] { return server->Requests().CountForPath(kProfilePath) == 2; });
    platform::VirtualClock::Instance().Advance(std::chrono::seconds(10));
    PumpUntil([&] { return late->value->has_value(); });
    EXPECT_EQ(CodeOf(*late->value), LoginErrorCode::UnExpectError);
    // The count of two is the banned request plus this one: a timed-out renewal is not sent again,
    // unlike the busy answer in the test above.
    EXPECT_EQ(server->Requests().CountForPath(kProfilePath), 2u);
}

// ---- login ----

TEST_F(AccountSdkTest, OfflineLoginFailsAtOnceAndShowsNothing) {
    Start();
    Shown shown;
    engine::Application::SetInternetReachability(engine::NetworkReachability::NotReachable);
    const auto result = Await(sdk->Login(UniversalSdkType::Guest));
    EXPECT_EQ(CodeOf(result), LoginErrorCode::NetworkUnavailable);
    EXPECT_FALSE((*result)->Error.Description.empty());
    // With no network there is neither a loading window nor a toast, and no request leaves the
    // device; the caller gets the code and a description to show.
    EXPECT_TRUE(shown.lines.empty());
    EXPECT_EQ(server->Requests().Count(), 0u);
}

TEST_F(AccountSdkTest, GuestLoginsKeepTheGuestIdAndAStoredSessionRenewsFirst) {
    Start();
    Shown shown;
    EventRecorder events;
    const auto first = Await(sdk->Login(UniversalSdkType::Guest));
    ASSERT_EQ(CodeOf(first), LoginErrorCode::Ok);
    // The credential is a JSON text inside the JSON body, so it takes two rounds of parsing. The
    // dumped keys come out sorted by byte value, which puts UniqueId before guestId.
    auto sent = nlohmann::json::parse(nlohmann::json::parse(server->Requests().Last()->body)["credential"].get<std::string>());
    EXPECT_EQ(sent.dump(), R"({"UniqueId":"device-1","guestId":""})");
    // The server's guest id is kept per distribution id. It was empty in the request above and has
    // to be sent by later guest logins, or the player would get a new account.
    const std::string guestId = Cache::GetGuestId(*front.Cache, kDistroId);
    EXPECT_FALSE(guestId.empty());
    EXPECT_EQ(guestId, (*first)->Data->User.NativeUserInfo->Id.value_or(""));
    ASSERT_THAT(events.Names(), ElementsAre("login"));
    EXPECT_EQ(events.seen[0].second.Data, AccountSuccessResult(UniversalSdkType::Guest, false));
    EXPECT_EQ(shown.lines.front(), "loading:15");
    EXPECT_EQ(shown.lines.back(), "hide");
    const auto userId = (*first)->Data->User.Id;

    // The next launch renews the stored session instead of logging in.
    Start();
    const auto renewed = Await(sdk->Login(UniversalSdkType::Guest));
    ASSERT_EQ(CodeOf(renewed), LoginErrorCode::Ok);
    // The login count stays at one from the first launch; the second launch only asks for the
    // profile.
    EXPECT_EQ(server->Requests().CountForPath(kLoginPath), 1u);
    EXPECT_EQ(server->Requests().CountForPath(kProfilePath), 1u);
    EXPECT_EQ((*renewed)->Data->User.Id, userId);

    // A renewal refused with 10001 shows nothing and is followed by a guest login with the kept id.
    server->Faults().Set(kProfilePath, emulator::ErrorAnswer(401, 10001, "expired"));
    // Dropping the earlier lines makes the count at the end cover this login alone. Its single
    // toast is the login's own, as the refused renewal adds none.
    shown.lines.clear();
    const auto again = Await(sdk->Login(UniversalSdkType::Guest));
    ASSERT_EQ(CodeOf(again), LoginErrorCode::Ok);
    sent = nlohmann::json::parse(nlohmann::json::parse(server->Requests().Last()->body)["credential"].get<std::string>());
    EXPECT_EQ(sent["guestId"], guestId);
    EXPECT_EQ((*again)->Data->User.Id, userId);
    EXPECT_EQ(std::count_if(shown.lines.begin(), shown.lines.end(), [](const std::string& l) { return l.rfind("toast:", 0) == 0; }), 1);
}

TEST_F(AccountSdkTest, DisabledAutoLoginAfterRenewalReturnsTheRefusalAndClearsTheState) {
    StoreGuestSession();
    Start();
    server->Faults().Set(kProfilePath, emulator::ErrorAnswer(401, 10001, "expired"));
    AccountSdk::LoginOptions options = sdk->GetDefaultLoginOptionsByLoginType(UniversalSdkType::Guest);
    // Without this flag a refused renewal goes on to a fresh login, as in the guest test above.
    // With it the refusal itself is the result and no login request is sent.
    options.DisableAutoLoginAfterAutoRenew = true;
    std::vector<bool> afterRenew;
    options.AfterRenew = [&](bool ok) { afterRenew.push_back(ok); };
    const auto result = Await(sdk->Login(options));
    EXPECT_EQ(CodeOf(result), LoginErrorCode::Unauthenticated);
    // AfterRenew is called once, with false, so a game can react between the renewal and whatever
    // follows it.
    EXPECT_THAT(afterRenew, ElementsAre(false));
    EXPECT_FALSE(sdk->HasSession());
    EXPECT_EQ(server->Requests().CountForPath(kLoginPath), 0u);
}

TEST_F(AccountSdkTest, ChannelLoginRevokesFirstAndTakesOnlyTheAskedAgentsAnswer) {
    Start();
    EventRecorder events;
    auto login = Watch(sdk->Login(UniversalSdkType::Google));
    EXPECT_EQ(javaAccount->CountOf("callLogin"), 1);
    // The old session is revoked on the server while the channel login is still open, before any
    // login request is sent.
    PumpUntil([&] { return server->Requests().CountForPath(kLogoutPath) == 1; });

    // Another agent's answer leaves the wait open.
    auto stranger = engine::GameObject::Create("Stranger")->AddComponent<CoreKit::Agent::BaseAccountAgent>();
    core->AgentAdaptor.AgentHub->Callback().OnLogin(R"({"uid":"other"})", stranger);
    // Runs whatever the foreign answer may have queued, so the checks below do not pass merely
    // because nothing had run yet.
    platform::MainThreadDispatcher::Instance().Drain();
    EXPECT_FALSE(login->value->has_value());
    EXPECT_EQ(server->Requests().CountForPath(kLoginPath), 0u);

    GoogleAgent()->recvLogin(R"({"uid":"g-1"})");
    PumpUntil([&] { return login->value->has_value(); });
    ASSERT_EQ(CodeOf(*login->value), LoginErrorCode::Ok);
    EXPECT_THAT(server->Requests().Last()->body, HasSubstr("g-1"));
    ASSERT_THAT(events.Names(), ElementsAre("login"));
    // The channel's user id goes to the server but must not appear in a log line.
    for (const auto& line : AllLogLines()) EXPECT_EQ(line.find("g-1"), std::string::npos) << line;

    // A second login leaves one agent-logout handler, and the agent's answer logs out.
    const auto handlers = core->AgentAdaptor.AgentHub->Callback().onLogout.Count();
    auto second = Watch(sdk->Login(UniversalSdkType::Google));
    GoogleAgent()->recvLogin(R"({"uid":"g-1"})");
    PumpUntil([&] { return second->value->has_value(); });
    EXPECT_EQ(core->AgentAdaptor.AgentHub->Callback().onLogout.Count(), handlers);
    javaAccount->ClearCalls();
    // Channel logout has two stages: the call clears the login state at once and asks the agent,
    // and the game's event follows only when the agent answers.
    sdk->Logout(nullptr, false);
    EXPECT_EQ(javaAccount->CountOf("callLogout"), 1);
    EXPECT_FALSE(sdk->StateManager->HasLoggedIn());
    EXPECT_TRUE(events.logouts.empty());  // the event comes with the agent's answer
    GoogleAgent()->recvLogout("");
    EXPECT_THAT(events.logouts, ElementsAre(true));
}

TEST_F(AccountSdkTest, AgentFailureToastsAndEndsWithNativeClientError) {
    Start();
    Shown shown;
    EventRecorder events;
    auto login = Watch(sdk->Login(UniversalSdkType::Google));
    core->AgentAdaptor.AgentHub->Callback().OnLoginFail(CoreKit::Agent::SdkError("", "denied"), GoogleAgent());
    PumpUntil([&] { return login->value->has_value(); });
    EXPECT_EQ(CodeOf(*login->value), LoginErrorCode::NativeClientError);
    // The player sees a general failure text; the agent's own word "denied" is not what the toast
    // shows.
    EXPECT_THAT(shown.lines, Contains("toast:登录失败"));
    ASSERT_THAT(events.Names(), ElementsAre("login"));
    // The event carries the number 10008 while the stream ends with NativeClientError, so one
    // failure is reported in two forms that have to stay in step.
    EXPECT_EQ(events.seen[0].second.Error.Error.ErrCode, 10008);
}

TEST_F(AccountSdkTest, ClosingThePasswordLoginEndsItWithCancelled) {
    Start();
    auto login = Watch(sdk->Login(UniversalSdkType::Email));
    // A controller refusal before any request keeps the login open.
    sdk->StateManager->Events.OnLoginResultAction(AccountGenericResult::Err(
        [] { AccountFailure f; f.Error = AccountFailResult(UniversalSdkType::Email, "FrequentClick"); return f; }()));
    EXPECT_FALSE(login->value->has_value());
    // The last argument false delivers the broadcast directly, so the result can be read without
    // pumping.
    Utils::EventSystem::Broadcast<>(Utils::NewUIEventEnum::CloseLoginView, false);
    ASSERT_TRUE(login->value->has_value());
    EXPECT_EQ(CodeOf(*login->value), LoginErrorCode::Cancelled);
    // A later result does not reach the finished wait.
    sdk->StateManager->Events.OnLoginResultAction(AccountGenericResult::Ok(AccountSuccessResult(UniversalSdkType::Email)));
    EXPECT_EQ(CodeOf(*login->value), LoginErrorCode::Cancelled);
}

TEST_F(AccountSdkTest, PasswordLoginOpensTheAccountUiAndThePassThroughsDriveIt) {
    Start();
    auto login = Watch(sdk->Login(UniversalSdkType::Email));
    const auto facade = AccountSdkUIFacade::GetAccountSdkUIFacade();
    EXPECT_EQ(facade->transform().parent(), sdk->Root.get());
    EXPECT_EQ(sdk->Root->gameObject().name(), "AccountsCanvas");
    EXPECT_TRUE(facade->Active());
    EXPECT_TRUE(facade->_accountLoginView->Active());
    const auto group = facade->GetComponent<platform::CanvasGroup>();

    // The UI calls return the SDK itself, which makes chains such as the next one possible. Hiding
    // works through the canvas group's alpha.
    EXPECT_EQ(&sdk->HideUiView(), sdk.get());
    EXPECT_FLOAT_EQ(group->alpha(), 0);
    sdk->ShowUiView().ShowCloudSaveInfo();
    EXPECT_FLOAT_EQ(group->alpha(), 1);
    EXPECT_TRUE(facade->_cloudSaveInfoView->Active());
    // The two information views exclude each other: opening the account data closes the cloud save
    // view.
    sdk->ShowAccountData();
    EXPECT_FALSE(facade->_cloudSaveInfoView->Active());
    EXPECT_TRUE(facade->_accountInformationView->Active());
    sdk->ShowCloudInfo();
    EXPECT_TRUE(facade->_cloudSaveInfoView->Active());

    // The rule that permits the cloud button has to be set before ShowUIRightBottom, which is then
    // expected to bring that button back. Note that emplace replaces any rules already present.
    config->Distro.AdditionalRules.emplace().ShowCloudInfoButton = true;
    sdk->HideUIRightBottom();
    EXPECT_FALSE(facade->CloudSaveInfoBtn->gameObject().activeSelf());
    EXPECT_FALSE(facade->AccountInformationBtn->gameObject().activeSelf());
    sdk->ShowUIRightBottom();
    EXPECT_TRUE(facade->CloudSaveInfoBtn->gameObject().activeSelf());
    sdk->HideAccountInformationBtn();
    EXPECT_FALSE(facade->AccountInformationBtn->gameObject().activeSelf());
    sdk->ShowAccountInformationBtn();
    EXPECT_TRUE(facade->AccountInformationBtn->gameObject().activeSelf());

    Utils::EventSystem::Broadcast<>(Utils::NewUIEventEnum::CloseLoginView, false);
    EXPECT_EQ(CodeOf(*login->value), LoginErrorCode::Cancelled);
    EXPECT_FALSE(facade->_accountLoginView->Active());
}

TEST_F(AccountSdkTest, PasswordLoginWithoutAUsableLoginWindowFailsAtOnce) {
    // A login window template without its panels.
    class BareWindow : public Utils::IResources {
    public:
        engine::Ref<engine::GameObject> LoadObject(std::string_view path) override {
            if (path != Utils::UI::AccountSdkPrefabs::loginWindowPath) return engine::Resources::Load(path);
            // Created once and kept, so repeated loads return the same object and the test can
            // destroy it at the end.
            if (!bare) bare = engine::GameObject::Create("LoginWindow");
            return bare;
        }
        std::shared_ptr<const engine::TextAsset> LoadText(std::string_view path) override {
            return engine::Resources::LoadTextAsset(path);
        }
        engine::Ref<engine::GameObject> bare;
    };
    Start();
    const auto resources = std::make_shared<BareWindow>();
    Utils::ResourcesHelper::Instance().Inject(resources);
    auto login = Watch(sdk->Login(UniversalSdkType::Email));
    // The real source returns right after the login call, before any check. This works because the
    // failure is delivered during Watch, and the next line reads the value without pumping for the
    // same reason.
    Utils::ResourcesHelper::Instance().Inject(std::make_shared<Utils::ConcreteResources>());
    EXPECT_EQ(CodeOf(*login->value), LoginErrorCode::InternalError);
    engine::Object::DestroyImmediate(resources->bare);
}

TEST_F(AccountSdkTest, FailedSwitchOfUserLogsOutThroughTheEndedSessionsAgent) {
    Start();
    auto login = Watch(sdk->Login(UniversalSdkType::Google));
    GoogleAgent()->recvLogin(R"({"uid":"g-1"})");
    PumpUntil([&] { return login->value->has_value(); });
    ASSERT_EQ(CodeOf(*login->value), LoginErrorCode::Ok);

    Shown shown;
    std::vector<bool> changes;
    const auto token = SdkEvents::OnAccountChange.Add([&](const AccountChangeResult& r) { changes.push_back(r.IsOk()); });
    // The login with the new user's credential is refused. The SDK does not go back to the old
    // user: it logs out through the agent and ends without a session.
    server->Faults().Set(kLoginPath, emulator::ErrorAnswer(400, 1, "bad"));
    javaAccount->ClearCalls();
    GoogleAgent()->recvSwitchUser(R"({"uid":"g-2"})");
    PumpUntil([&] { return !changes.empty(); });
    SdkEvents::OnAccountChange.Remove(token);
    // The game is told once, with a failed change, although a logout happens as well.
    EXPECT_THAT(changes, ElementsAre(false));
    EXPECT_EQ(javaAccount->CountOf("callLogout"), 1);
    EXPECT_THAT(shown.lines, Contains("toast:切换账号失败"));
    EXPECT_FALSE(sdk->HasSession());
    EXPECT_THAT(server->Requests().Last()->body, HasSubstr("\"Google\""));
}

}  // namespace
}  // namespace accounts_test

namespace accounts_test {
namespace {

// ---- profile, binding and the accounts site's pages ----

class AccountPagesTest : public AccountSdkTest {
protected:
    void SetUp() override {
        AccountSdkTest::SetUp();
        // The site address is set before Start, and the guest login that follows gives the pages a
        // session token to work with.
        AccountSdkSettings settings;
        settings.AccountsSiteUrl = "https://accounts.example.test";
        AccountSdk::SetSettings(settings);
        Start();
        const auto login = Await(sdk->Login(UniversalSdkType::Guest));
        // A failure here skips the test body, but TearDown still runs; the handler token is then
        // still 0.
        ASSERT_EQ(CodeOf(login), LoginErrorCode::Ok);
        token = core->Context->Token();
        // Joins state and text as "state|extra". The tests below show 0 for success, 1 for failure
        // and 2 for a cancelled page.
        bindPhone = SdkEvents::OnBindPhone.Add([this](const std::string& state, const std::string& extra) {
            phoneEvents.push_back(state + "|" + extra);
        });
    }
    void TearDown() override {
        // Settings are static and would carry the test address into later tests, so they are put
        // back to their defaults.
        SdkEvents::OnBindPhone.Remove(bindPhone);
        AccountSdk::SetSettings({});
        AccountSdkTest::TearDown();
    }
    platform::EmbeddedWebView& View() { return *core->WebViewClient->GetWebView(); }
    std::string PageUrl() { return View().Url(); }
    // Encodes a text as URL-safe Base64 without padding, since +, / and = have their own meaning
    // in a query string. For example "a" becomes "YQ==" and is sent as "YQ".
    static std::string Data(const std::string& text) {
        std::string b64 = platform::Base64::Encode(platform::AsByteSpan(text));
        std::replace(b64.begin(), b64.end(), '+', '-');
        std::replace(b64.begin(), b64.end(), '/', '_');
        b64.erase(b64.find_last_not_of('=') + 1);
        return b64;
    }
    // Posts the message under the address of the page now open. The SDK checks the sender, so a
    // fixed address here would be ignored as soon as the page changed.
    void Send(const std::string& action, const std::string& data) {
        View().PostMessage(PageUrl(), "tdwv://send-message?action-name=" + action + "&data=" + Data(data));
    }

    std::string token;
    std::vector<std::string> phoneEvents;
    std::uint64_t bindPhone = 0;
};

TEST_F(AccountPagesTest, BindPhonePageAnswersByItsStateWhenItCloses) {
    // Nothing happened: cancelled.
    sdk->BindPhone();
    EXPECT_EQ(PageUrl(), "https://accounts.example.test/loading?redirectTo=/bind-phone?distroId=" + std::string(kDistroId));
    EXPECT_TRUE(View().RequestClose());
    EXPECT_THAT(phoneEvents, ElementsAre("2|Cancel"));

    // A failure is told when the page closes.
    phoneEvents.clear();
    sdk->BindPhone();
    Send("bind-phone-failure", "code wrong");
    // A failure is held back while the page is open, since the player may still correct the code;
    // only closing the page reports it.
    EXPECT_TRUE(phoneEvents.empty());
    View().RequestClose();
    EXPECT_THAT(phoneEvents, ElementsAre("1|code wrong"));

    // A success is told at once and sets the phone; data that is not JSON is passed on as it is.
    phoneEvents.clear();
    sdk->BindPhone();
    Send("bind-phone-success", "not json");
    // Text that cannot be parsed still counts as a success for the event but leaves the stored
    // phone empty.
    EXPECT_FALSE(sdk->GetUserInfo().Phone);
    Send("bind-phone-success", R"({"phone":"13800138000"})");
    View().RequestClose();
    // Exactly two events: closing the page after a success adds no cancel or failure of its own.
    EXPECT_THAT(phoneEvents, ElementsAre("0|not json", R"(0|{"phone":"13800138000"})"));
    EXPECT_EQ(sdk->GetUserInfo().Phone.value_or(""), "13800138000");
    for (const auto& line : AllLogLines()) EXPECT_EQ(line.find("13800138000"), std::string::npos) << line;
}

TEST_F(AccountPagesTest, TheSessionCookieGoesOnlyToTheAccountsSiteOverHttpsAndIsNeverLogged) {
    sdk->BindPhone();
    View().FinishLoad(200);
    ASSERT_EQ(View().PendingScripts().size(), 1u);
    EXPECT_THAT(View().PendingScripts()[0], HasSubstr("session=" + token));
    // The token is part of this answer on purpose. If the SDK logged answer texts in full, the
    // search through the log lines below would find it.
    View().AnswerScript("0", token);
    View().PostMessage(PageUrl(), "tdwv://refresh-token");
    // The page asked for a new token, so the cookie script is sent a second time; the first one
    // has been answered and no longer counts.
    EXPECT_EQ(View().PendingScripts().size(), 1u);
    View().AnswerScript("0", "");
    // A message from another page is not acted on.
    View().PostMessage("https://elsewhere.test/x", "tdwv://refresh-token");
    EXPECT_TRUE(View().PendingScripts().empty());
    View().RequestClose();
    EXPECT_GE(SdkLogCount("执行 JS 成功 0"), 2u);
    for (const auto& line : AllLogLines()) EXPECT_EQ(line.find(token), std::string::npos) << line;

    // The same page over plain http gets no cookie.
    AccountSdkSettings plain;
    // Same host, only the scheme differs, so the missing script can be put down to the plain
    // connection alone.
    plain.AccountsSiteUrl = "http://accounts.example.test";
    AccountSdk::SetSettings(plain);
    sdk->BindEmail();
    View().FinishLoad(200);
    EXPECT_TRUE(View().PendingScripts().empty());
}

TEST_F(AccountPagesTest, LogOffFinishedLogsOut) {
    EventRecorder events;
    sdk->LogOff();
    EXPECT_THAT(PageUrl(), HasSubstr("/loading?redirectTo=/new-logoff-account?distroId="));
    // The page reports the end of the deletion and the SDK logs out at once, with no agent
    // involved for a guest.
    View().PostMessage(PageUrl(), "tdwv://logoff-finished");
    EXPECT_FALSE(sdk->StateManager->HasLoggedIn());
    EXPECT_FALSE(sdk->HasSession());
    EXPECT_THAT(events.logouts, ElementsAre(true));
    // This address names another path than the page opened by LogOff above, so the two must not be
    // used for each other.
    EXPECT_EQ(AccountSdk::GetLogOffURL(), "https://accounts.example.test/logoff-account");
}

TEST_F(AccountPagesTest, InspectAndBindThroughTheGoogleAgent) {
    // The two refusals differ: an unknown type is a bad argument, while Email is a valid type that
    // cannot be bound through an agent. Both are thrown at the call and do not arrive on the
    // stream.
    EXPECT_THROW(sdk->Inspect(UniversalSdkType::Unknown), std::invalid_argument);
    EXPECT_THROW(sdk->Bind(UniversalSdkType::Email), std::logic_error);
    constexpr const char* credential = R"({"token":"t","uid":"g-7"})";

    // Subscribes first and lets the agent answer afterwards, as the stream needs the agent's
    // credential before it can ask the server.
    auto inspect = [&] {
        auto stream = sdk->Inspect(UniversalSdkType::Google);
        auto pending = std::make_shared<std::optional<AccountSdk::InspectResultHandle>>();
        auto sub = stream.Subscribe([pending](const AccountSdk::InspectResultHandle& r) { *pending = r; });
        GoogleAgent()->recvLogin(credential);
        PumpUntil([&] { return pending->has_value(); });
        return *pending;
    };
    auto first = inspect();
    ASSERT_TRUE(first && *first && (*first)->IsOk());
    // The request succeeded, but the credential is not bound yet. The same inspection turns true
    // after the bind below.
    EXPECT_FALSE((*first)->Data.Ok);
    server->Faults().Set("/UserProfile/InspectWithGooglePlay", emulator::ErrorAnswer(400, 1, "bad"));
    auto rejected = inspect();
    ASSERT_TRUE(rejected && *rejected && (*rejected)->IsOk());
    // A server refusal with code 1 is reported as an ordinary "not bound" result and not as an
    // error, so a caller cannot tell the two apart.
    EXPECT_FALSE((*rejected)->Data.Ok);

    auto bind = [&] {
        auto stream = sdk->Bind(UniversalSdkType::Google);
        auto pending = std::make_shared<std::optional<AccountSdk::BindResultHandle>>();
        auto sub = stream.Subscribe([pending](const AccountSdk::BindResultHandle& r) { *pending = r; });
        GoogleAgent()->recvLogin(credential);
        PumpUntil([&] { return pending->has_value(); });
        return *pending;
    };
    auto bound = bind();
    ASSERT_TRUE(bound && *bound && (*bound)->IsOk());
    // A successful bind updates the user held by the SDK, so no new login is needed to see it.
    EXPECT_TRUE(sdk->GetUserInfo().GooglePlay);
    // The fault set for inspection was used up by the one refused call, so this request reaches
    // the real answer again.
    EXPECT_TRUE(inspect().value()->Data.Ok);

    server->Faults().Set("/UserProfile/BindingWithGooglePlay", emulator::ErrorAnswer(400, 3, "bad argument"));
    auto refused = bind();
    ASSERT_TRUE(refused && *refused && !(*refused)->IsOk());
    // Server code 3 maps to InvalidArgument; the code 77 in the next step has no kind of its own
    // and ends as UnExpected.
    EXPECT_EQ((*refused)->Error.Error, AccountSdk::BindErrorKind::InvalidArgument);
    server->Faults().Set("/UserProfile/BindingWithGooglePlay", emulator::ErrorAnswer(400, 77, "odd"));
    EXPECT_EQ(bind().value()->Error.Error, AccountSdk::BindErrorKind::UnExpected);
}

}  // namespace
}  // namespace accounts_test
