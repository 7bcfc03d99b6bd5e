/*
 * Exercises the localization lookups, the plain account records and the static SDK event lists,
 * without a server. Most of what is touched here is shared by the whole process: the Localization
 * singleton, the term table, the log helper, the SdkEvents lists and the TZ variable. The fixtures
 * put the first four back around their tests, and the one test that changes TZ restores it by
 * hand. The localization tests build up from nothing injected, through fallbacks and cultures, to
 * change notification. The event tests raise through an SdkEvents object, while the handlers sit
 * in static lists.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "localization/TermTable.h"
#include "services/accounts/Features/Accounts/AccountResults.h"
#include "services/accounts/Features/Accounts/AccountSdkController.h"
#include "services/accounts/Features/Accounts/LoginErrorCode.h"
#include "services/accounts/Features/Accounts/SdkEvents.h"
#include "services/accounts/Features/Localize/ConcreteLocalization.h"
#include "services/accounts/Features/Localize/ErrCodeLocalize.h"
#include "services/accounts/Features/Localize/Localization.h"
#include "services/accounts/StateManager/SdkState.h"
#include "services/core/Libs/Logger/ConcreteLog.h"
#include "services/core/Libs/Logger/LogHelper.h"

namespace {

using namespace Tandelle::Services::Accounts;
using Tandelle::Services::Core::Libs::ConcreteLog;
using Tandelle::Services::Core::Libs::LogHelper;
using platform::localization::TermTable;

// Localization is one per process: each test starts from nothing injected and injects what it needs.
class LocalizationTest : public ::testing::Test {
protected:
    void SetUp() override {
        Localization::ResetForTests();
        // Both terms have English text alone, so a lookup for another term or language has to be
        // answered by a fallback. The language named "20" is there for the culture test.
        TermTable::Instance().Load(R"({"languages": [{"name": "Chinese", "code": "zh-CN"},
            {"name": "English", "code": "en"}, {"name": "Portuguese", "code": "pt"}, {"name": "20", "code": "x-20"}],
            "terms": {"cloudsave/password_err": {"English": "Wrong account or password"},
                      "Err/Unknow_error": {"English": "Unknown error"}}})");
    }
    void TearDown() override { TermTable::Instance().Clear(); }
};

TEST_F(LocalizationTest, A_NothingInjectedGivesTheDefaults) {
    auto& l10n = Localization::Instance();
    EXPECT_EQ(l10n.GetNetLocalization("cloudsave/password_err", "账号或密码错误"), "账号或密码错误");
    // Before an injection even an empty default comes straight back. The same call after an
    // injection, in the next test, returns the built-in Chinese message.
    EXPECT_EQ(l10n.GetErrorCodeLocalization(LegacyErrCode::Passwd_err, ""), "");
    EXPECT_EQ(l10n.CurrentLanguage(), "");
    EXPECT_EQ(l10n.GetCultureFromCurrentLanguage(), "en-US");
    EXPECT_THROW(l10n.Inject(nullptr), std::invalid_argument);
}

TEST_F(LocalizationTest, InjectedLookupsFallBackTermThenDefaultThenTableThenName) {
    auto& l10n = Localization::Instance();
    l10n.Inject(std::make_shared<ConcreteLocalization>());
    EXPECT_EQ(l10n.CurrentLanguage(), "Chinese");
    // An empty default lets the built-in message answer, while a non-empty one such as "mine" wins
    // over it. Owned and ChangeLoginSvrTooMuch come out as their own names, and 500, which names
    // no code, comes out as its digits.
    EXPECT_EQ(l10n.GetErrorCodeLocalization(LegacyErrCode::Passwd_err, ""), "您输入的密码有误, 请重新尝试");
    EXPECT_EQ(l10n.GetErrorCodeLocalization(LegacyErrCode::Passwd_err, "mine"), "mine");
    EXPECT_EQ(l10n.GetErrorCodeLocalization(LegacyErrCode::Owned, ""), "Owned");
    EXPECT_EQ(l10n.GetErrorCodeLocalization(LegacyErrCode::ChangeLoginSvrTooMuch, ""), "ChangeLoginSvrTooMuch");
    EXPECT_EQ(l10n.GetErrorCodeLocalization(static_cast<LegacyErrCode>(500), ""), "500");
    EXPECT_EQ(ErrCodeLocalize::GetMessage(LegacyErrCode::Banned), "操作频繁，请稍后再试");
    // Pins the number of built-in messages, so adding or removing an entry means changing this
    // count too.
    EXPECT_EQ(ErrCodeLocalize::err2Message().size(), 66u);

    // Login error texts, in Chinese and then where the term table has a translation.
    const std::string unknown = "未知错误";
    EXPECT_EQ(LoginErrorCodeExtension::Localize(LoginErrorCode::Cancelled), unknown);
    EXPECT_EQ(LoginErrorCodeExtension::Localize(static_cast<LoginErrorCode>(10014)), unknown);
    EXPECT_EQ(LoginErrorCodeExtension::Localize(LoginErrorCode::InternalError), "网络异常，请稍后尝试");
    EXPECT_EQ(LoginErrorCodeExtension::Localize(LoginErrorCode::UserNotExists), "该账号未注册，请注册后重新登录");
    EXPECT_EQ(LoginErrorCodeExtension::Localize(LoginErrorCode::PlayerHasBeenBanned), "您的账号已冻结了");
    l10n.SetCurrentLanguage("English");
    // Unauthenticated now gives the English text of cloudsave/password_err and Timeout that of
    // Err/Unknow_error. The beta access error has no row in the loaded table, so its Chinese
    // default stays even though the language is English.
    EXPECT_EQ(LoginErrorCodeExtension::Localize(LoginErrorCode::Unauthenticated), "Wrong account or password");
    EXPECT_EQ(LoginErrorCodeExtension::Localize(LoginErrorCode::Timeout), "Unknown error");
    EXPECT_EQ(LoginErrorCodeExtension::Localize(LoginErrorCode::PlayerBetaAccessNotAvailable), "该账号无测试资格");
}

TEST_F(LocalizationTest, LanguagesAndCultures) {
    // Names match without regard to case, and a number is accepted with blanks around it: " 7 "
    // gives Pt_Br. A name that is not known becomes English instead of failing.
    EXPECT_EQ(Localization::ClientLanguage2ServerLanguage("chinesetraditional"), ServerLanguage::Zh_Hant);
    EXPECT_EQ(Localization::ClientLanguage2ServerLanguage(" 7 "), ServerLanguage::Pt_Br);
    EXPECT_EQ(Localization::ClientLanguage2ServerLanguage("Klingon"), ServerLanguage::En);
    EXPECT_EQ(Localization::ClientLanguage2ServerLanguage(ClientLanguage::Thai), ServerLanguage::Thai);

    auto& l10n = Localization::Instance();
    l10n.Inject(std::make_shared<ConcreteLocalization>());
    l10n.SetCurrentLanguage("Portuguese");
    // The table lists Portuguese with the code "pt", yet the culture is "pt-PT", so the result is
    // not simply the code from the table.
    EXPECT_EQ(l10n.GetCultureFromCurrentLanguage(), "pt-PT");
    l10n.SetCurrentLanguage("Chinese");
    EXPECT_EQ(l10n.GetCultureFromCurrentLanguage(), "zh-CN");
    // A number that names no language: English and a warning, not an exception.
    auto log = std::make_shared<ConcreteLog>();
    // The log is attached only after the two cultures that resolve, so the single line counted
    // below belongs to "20". It is detached before the assertion because the helper outlives this
    // test.
    LogHelper::Instance().Init(log, true);
    l10n.SetCurrentLanguage("20");
    EXPECT_EQ(l10n.GetCultureFromCurrentLanguage(), "en-US");
    LogHelper::Instance().Init(nullptr, true);
    ASSERT_EQ(log->GetAllLog()->size(), 1u);
}

TEST_F(LocalizationTest, OneNotificationAfterTwoInjections) {
    auto& l10n = Localization::Instance();
    l10n.Inject(std::make_shared<ConcreteLocalization>());
    l10n.Inject(std::make_shared<ConcreteLocalization>());
    int raised = 0;
    // If each injection left its own subscription to the table, one LocalizeAll would raise this
    // twice. The handler refers to a local variable, so it is removed before the test returns.
    const auto token = l10n.OnLocalizeEvent.Add([&] { ++raised; });
    TermTable::Instance().LocalizeAll();
    EXPECT_EQ(raised, 1);
    l10n.OnLocalizeEvent.Remove(token);
}

TEST(AccountRecords, DefaultsAndTheConstructorThatTakesText) {
    const AccountFailResult phone(UniversalSdkType::Phone);
    EXPECT_EQ(phone.OriginErrCode, "0");
    EXPECT_TRUE(phone.ErrMsg.empty() && phone.OriginErrMsg.empty() && phone.Extra.empty());

    // A string literal sets the message; it must not pick the bool form.
    const AccountFailResult clicked(UniversalSdkType::Phone, "FrequentClick");
    // Turning a pointer into bool is a standard conversion, which C++ prefers to building a
    // std::string. Without a form that takes the literal as text, IsRenew would be true here and
    // ErrMsg empty.
    EXPECT_EQ(clicked.ErrMsg, "FrequentClick");
    EXPECT_FALSE(clicked.IsRenew);
    const AccountFailResult renew(UniversalSdkType::Phone, true);
    EXPECT_TRUE(renew.IsRenew);
    EXPECT_TRUE(renew.ErrMsg.empty());
    // Several neighbouring arguments are text, so each gets a different value; a swap of the
    // origin code and the extra text would show.
    const AccountFailResult full(UniversalSdkType::Email, true, 10004, "banned", "7", "origin", "x");
    EXPECT_EQ(full.ErrCode, 10004);
    EXPECT_EQ(full.OriginErrCode, "7");
    EXPECT_EQ(full.Extra, "x");

    const Session session;
    EXPECT_FALSE(session.Token);
    // A session that was never filled has no token at all, rather than an empty one, and its
    // expiry is the earliest date.
    EXPECT_EQ(session.Expire, platform::DateTimeOffset::MinValue());
    EXPECT_EQ(session.LoginBy, UniversalSdkType::Unknown);
    const User user;
    EXPECT_EQ(user.Id, 0);
    EXPECT_FALSE(user.Banned);
    EXPECT_EQ(user.RemainingBanTime, 0);
    EXPECT_EQ(SdkState().View.LoginPlaneType, LoginPlaneType::PhoneOrEmail);
    EXPECT_TRUE(SdkState().View.Closable);
    EXPECT_FALSE(AccountSdkController::ShowLoadingTransformParent);
}

TEST(AccountRecords, UserFromALoginReply) {
    const char* saved = std::getenv("TZ");
    // The text is copied because setenv may invalidate the pointer from getenv. After that the
    // pointer only tells whether TZ was set, so an unset variable is unset again instead of being
    // left empty.
    const std::string previous = saved ? saved : "";
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();

    Tandelle::Services::UserAuthService::LoginReply reply;
    reply.User.emplace();
    reply.User->Id = 42;
    reply.User->CreatedAt = 1714521600;  // 2024-05-01T00:00:00Z
    reply.User->Email = "a@b.c";
    reply.Player.emplace();
    reply.Player->Id = 7;
    reply.Player->BetaAccess = true;
    reply.IsNewUser = true;
    const User user = User::From(reply);
    // The UTC clock reading, carried with the local offset of that date.
    EXPECT_EQ(user.CreatedAt.ToString(), "2024-05-01T00:00:00+08:00");
    EXPECT_EQ(user.Id, 42);
    EXPECT_EQ(user.PlayerId, 7);
    EXPECT_TRUE(user.BetaAccess && user.IsNewUser);
    EXPECT_EQ(user.Email, "a@b.c");
    EXPECT_FALSE(user.Banned);

    // The same 1714521600 seconds give the expiry a zero offset, where the user's CreatedAt above
    // carried +08:00. The two records convert differently, so they must not share one helper
    // unnoticed.
    Tandelle::Services::UserAuthService::SessionInfoLite info{1, "T", 1714521600};
    const Session session = Session::From(info);
    EXPECT_EQ(session.Expire.ToString(), "2024-05-01T00:00:00+00:00");
    EXPECT_EQ(session.Token, "T");

    if (saved) setenv("TZ", previous.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

class SdkEventsTest : public ::testing::Test {
protected:
    void SetUp() override { LogHelper::Instance().Init(log, true); }
    void TearDown() override {
        LogHelper::Instance().Init(nullptr, true);
        // The lists are static and the handlers capture locals of finished tests, so one left
        // behind would be called with dangling references. A test that subscribes to another event
        // needs its list cleared here as well.
        SdkEvents::LoginResultAction.Clear();
        SdkEvents::OnGetLocalDataId.Clear();
        SdkEvents::OnInitialized.Clear();
    }
    std::shared_ptr<ConcreteLog> log = std::make_shared<ConcreteLog>();
    SdkEvents events;
};

// An object with a member function, so that the same pair can be added twice and removed by
// equality, without a token.
struct Listener {
    int calls = 0;
    void OnLogin(const AccountGenericResult&) { ++calls; }
};

TEST_F(SdkEventsTest, QueriesWithoutAndWithHandlers) {
    EXPECT_EQ(events.GetLocalDeviceId(), std::nullopt);
    EXPECT_EQ(events.GetLocalDataId(), std::nullopt);
    EXPECT_FALSE(events.GetLegencyAvailable());
    events.OnLoginResultAction(AccountGenericResult::Ok(AccountSuccessResult(UniversalSdkType::Guest)));

    int first = 0;
    SdkEvents::OnGetLocalDataId.Add([&]() -> std::optional<std::string> { ++first; return "one"; });
    SdkEvents::OnGetLocalDataId.Add([]() -> std::optional<std::string> { return "two"; });
    // Both handlers run, as the counter shows, but the answer of the last one is returned.
    EXPECT_EQ(events.GetLocalDataId(), "two");
    EXPECT_EQ(first, 1);
}

TEST_F(SdkEventsTest, AThrowingHandlerIsLoggedAndTheNextStillRuns) {
    bool later = false;
    SdkEvents::LoginResultAction.Add([](const AccountGenericResult&) { throw std::runtime_error("boom"); });
    SdkEvents::LoginResultAction.Add([&](const AccountGenericResult&) { later = true; });
    events.OnLoginResultAction(AccountGenericResult::Ok(AccountSuccessResult(UniversalSdkType::Guest)));
    EXPECT_TRUE(later);
    const auto lines = *log->GetAllLog();
    // Stops the test when the log is empty, since lines[0] below would then be out of range.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("CloudSavaLoginResultAction Get Err:"), std::string::npos);
    EXPECT_NE(lines[0].find("boom"), std::string::npos);

    // The unguarded raisers of old are guarded too: an initialised handler never stops the caller.
    bool second = false;
    SdkEvents::OnInitialized.Add([] { throw std::logic_error("init"); });
    SdkEvents::OnInitialized.Add([&] { second = true; });
    EXPECT_NO_THROW(events.Initialized());
    EXPECT_TRUE(second);
}

TEST_F(SdkEventsTest, EqualHandlersRunTwiceAndUnsubscribeOneAtATime) {
    Listener listener;
    SdkEvents::LoginResultAction.Add(&listener, &Listener::OnLogin);
    SdkEvents::LoginResultAction.Add(&listener, &Listener::OnLogin);
    const auto ok = AccountGenericResult::Ok(AccountSuccessResult(UniversalSdkType::Guest));
    events.OnLoginResultAction(ok);
    EXPECT_EQ(listener.calls, 2);
    EXPECT_TRUE(SdkEvents::LoginResultAction.Remove(&listener, &Listener::OnLogin));
    events.OnLoginResultAction(ok);
    // Two calls came from the first raise and one from the second, because Remove took out just
    // one of the two equal entries. The second Remove empties the list and the third finds
    // nothing.
    EXPECT_EQ(listener.calls, 3);
    EXPECT_TRUE(SdkEvents::LoginResultAction.Remove(&listener, &Listener::OnLogin));
    EXPECT_FALSE(SdkEvents::LoginResultAction.Remove(&listener, &Listener::OnLogin));
    EXPECT_TRUE(SdkEvents::LoginResultAction.Empty());
}

TEST_F(SdkEventsTest, ConcurrentSubscribesLoseNone) {
    constexpr int threads = 8, each = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([] {
            for (int i = 0; i < each; ++i) {
                const auto token = SdkEvents::LoginResultAction.Add([](const AccountGenericResult&) {});
                // Odd rounds take their own handler out again, so each thread leaves 100 of its
                // 200 behind. With 8 threads that makes 800, and a lost add or a wrong removal
                // would change the total.
                if (i % 2) SdkEvents::LoginResultAction.Remove(token);
            }
        });
    for (auto& w : workers) w.join();
    EXPECT_EQ(SdkEvents::LoginResultAction.Snapshot().size(), static_cast<std::size_t>(threads * each / 2));
}

}  // namespace
