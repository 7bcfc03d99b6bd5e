// The controller's shared frame, input checks, login and logout.
#include "services/accounts/Features/Accounts/AccountSdkController.h"

#include "corekit/Sdk/Agent/AgentHub.h"
#include "services/accounts/Features/Accounts/AccountTexts.h"
#include "services/accounts/Features/Accounts/ControllerSupport.h"
#include "services/accounts/StateManager/AccountStateManager.h"
#include "services/accounts/Utils/RegexUtil.h"
#include "services/core/Libs/Logger/LogHelper.h"
#include "services/types/TypeName.h"
#include "text/Utf16.h"

namespace Tandelle::Services::Accounts {
namespace {

using namespace ControllerSupport;
using Core::Libs::LogHelper;
using platform::Task;
using CoreKit::Config::LoginType;

// Takes a login from input check through throttle and loading window to the password-account
// service, and answers with an (ok, message) pair. EmailOrPhoneLogin checks typed input and
// DefaultLogin reads cached credentials; both then go through BaseLogin. The two logouts look up
// an account agent by login type: LogoutAll clears the session before asking the agent,
// ExternalLogout when the agent's onLogout answer arrives. That waiting handler is kept in one
// static record, so a new external logout first drops the previous one.
constexpr float LogoutLoadingSeconds = 1.0f;

std::string LogoutText() { return AccountTexts::Get("cloudsave/logout_success", "退出登录成功"); }

std::string PairText(const AccountPair& pair) { return std::string("(") + (pair.first ? "True" : "False") + ", " + pair.second + ")"; }

// White space as the player's keyboards produce it, ideographic space included.
bool IsBlankUnit(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r') || c == u'\x85' || c == u'\xA0' || c == u'\x1680' ||
           (c >= u'\x2000' && c <= u'\x200A') || c == u'\x2028' || c == u'\x2029' || c == u'\x202F' ||
           c == u'\x205F' || c == u'\x3000';
}

bool IsBlank(std::string_view text) {
    for (char16_t c : platform::ToUtf16(text))
        if (!IsBlankUnit(c)) return false;
    return true;
}

// The stored account for the log: the first and last two units of the local part or number kept,
// the rest starred; an address keeps its domain.
std::string MaskAccount(std::string_view account) {
    const auto at = account.rfind('@');
    const std::string_view local = at == std::string_view::npos ? account : account.substr(0, at);
    const std::string_view domain = at == std::string_view::npos ? std::string_view{} : account.substr(at);
    const std::size_t units = platform::Utf16Length(local);
    std::string masked;
    // With four units or fewer the two kept ends would reveal the whole text, so all of it is
    // starred. The test also keeps the unsigned units - 4 below from wrapping around.
    if (units <= 4) {
        masked.assign(units, '*');
    } else {
        // A local part "abcdef" has 6 units and becomes "ab**ef"; an 11-digit number keeps 4
        // digits around 7 stars.
        masked = platform::Utf16Substring(local, 0, 2) + std::string(units - 4, '*') +
                 platform::Utf16Substring(local, units - 2, 2);
    }
    return masked + std::string(domain);
}

// An empty reference stands for a front without an agent adaptor; AccountAgentFor turns it into
// "no agent", so the logouts test only the agent.
engine::Ref<CoreKit::Agent::AgentHub> HubOf(const AccountStateManager& manager) {
    const auto& adaptor = manager.Front().AgentAdaptor;
    return adaptor ? adaptor->AgentHub : engine::Ref<CoreKit::Agent::AgentHub>{};
}

engine::Ref<CoreKit::Agent::BaseAccountAgent> AccountAgentFor(const engine::Ref<CoreKit::Agent::AgentHub>& hub,
                                                              UniversalSdkType type) {
    if (!hub) return {};
    return hub->GetAccountAgent(type);
}

// The one-shot handler ExternalLogout leaves on the hub until the asked agent answers.
struct PendingExternalLogout {
    engine::Ref<CoreKit::Agent::AgentHub> hub;
    platform::Event<CoreKit::Agent::AgentRef>::Token token = 0;
};
// One record shared by ExternalLogout, its handler and DropPendingExternalLogout. Token 0 means
// that no handler is registered.
PendingExternalLogout& Pending() {
    static PendingExternalLogout pending;
    return pending;
}

// The hub is stored beside the token because the handler must be removed from the hub it was added
// to. With nothing pending, this only resets the record.
void DropPendingExternalLogout() {
    auto& pending = Pending();
    if (pending.token != 0 && pending.hub) pending.hub->Callback().onLogout.Remove(pending.token);
    pending = {};
}

}  // namespace

PasswordAuthService& AccountSdkController::Agent() {
    static PasswordAuthService agent;
    return agent;
}

std::string AccountSdkController::expFunc(std::exception_ptr exception) {
    if (exception) LogHelper::Instance().LogError(Core::ExceptionText(exception));
    else LogHelper::Instance().LogError("异常没有捕捉到");
    return AccountTexts::Get("cloudsave/server_error", "无法连接到服务器，请稍后重试");
}

std::pair<bool, LoginType> AccountSdkController::CheckAccountValid(std::string_view str, std::string& checkResult) {
    if (Utils::RegexUtil::IsPhoneNumber(str)) return {true, LoginType::Phone};
    if (Utils::RegexUtil::IsEmail(str)) return {true, LoginType::Email};
    checkResult = AccountTexts::Get("cloudsave/account_invalid", "账号格式不正确");
    return {false, LoginType::Unknown};
}

// Blankness is tested before length, so an empty password or one of eight spaces gets the blank
// text. Both limits are inclusive: 6 and 32 units pass, 5 and 33 fail. Units are not bytes: six
// common Chinese characters count as 6, though UTF-8 needs 18 bytes.
bool AccountSdkController::CheckLoginPasswordValid(std::string_view str, std::string& checkResult) {
    if (IsBlank(str)) {
        checkResult = AccountTexts::Get("cloudsave/password_cannot_contain_blank", "密码格式错误，请确保密码中不含空格");
        return false;
    }
    const std::size_t units = platform::Utf16Length(str);
    if (units < 6) {
        checkResult = AccountTexts::Get("cloudsave/pass_short", "密码长度过短，至少需要6位");
        return false;
    }
    if (units > 32) {
        checkResult = AccountTexts::Get("cloudsave/pass_long", "密码长度过长，不能超过32位");
        return false;
    }
    return true;
}

// Does no format check and shows no toast; both are left to the caller. The callers here build exp
// with HandlerFor on a slot and consult that same slot with Pick after the await.
Task<AccountPair> AccountSdkController::BaseLogin(std::string account, std::string password, AccountExceptionHandler exp,
                                                  bool needSetChangeSvrMaxCount) {
    // Must come before CheckFrequent, since creating the service is what configures the throttle
    // for LoginTag.
    auto& agent = Agent();
    const auto [locked, seconds] = CheckFrequent(LoginTag);
    if (locked) {
        // Not hidden here: the window closes by itself, which makes the player wait.
        ShowLoading(ShowLoadingTransformParent, seconds);
        Manager()->Events.OnLoginResultAction(Failed(AccountStateManager::MatchAccountTypeByAccount(account), "FrequentClick"));
        co_return AccountPair{false, TooOftenText()};
    }
    ShowLoading(ShowLoadingTransformParent, RequestLoadingSeconds);
    auto login = agent.BaseLogin(std::move(account), std::move(password), std::move(exp), needSetChangeSvrMaxCount);
    AccountPair result = co_await login;
    HideLoading(ShowLoadingTransformParent);
    co_return result;
}

// Cached credentials skip the format checks. If the account or password is missing, the no-cache
// pair prepared below stays the result; a throttle refusal from BaseLogin is toasted like any
// other answer.
Task<AccountPair> AccountSdkController::DefaultLogin() {
    Agent();
    auto& cache = *Manager()->Front().Cache;
    const std::string account = cache.LastLoginSuccessAccount();
    LogHelper::Instance().Log("LastLoginSuccessAccount: " + MaskAccount(account));
    AccountPair result{false, AccountTexts::Get("cloudsave/no_cache_data", "默认登录失败：没有缓存数据")};
    const auto slot = FreshSlot();
    std::string password = cache.LastLoginSuccessPassword();
    if (!account.empty() && !password.empty()) {
        auto login = BaseLogin(account, std::move(password), HandlerFor(slot), true);
        AccountPair pair = co_await login;
        result = Pick(slot, std::move(pair));
    }
    Toast(result.second);
    co_return result;
}

Task<AccountPair> AccountSdkController::EmailOrPhoneLogin(std::string account, std::string password) {
    Agent();
    const auto slot = FreshSlot();
    std::string checkResult;
    // Both checks run even if the first fails, so that the reason can name both. They share
    // checkResult and the password check comes second, so when both fail the player sees the
    // password text.
    const bool accountOk = CheckAccountValid(account, checkResult).first;
    const bool passwordOk = CheckLoginPasswordValid(password, checkResult);
    if (!accountOk || !passwordOk) {
        const char* reason = !accountOk && !passwordOk ? "InvalidAccount&Password"
                             : !passwordOk             ? "InvalidPassword"
                                                       : "InvalidAccount";
        Manager()->Events.OnLoginResultAction(Failed(AccountStateManager::MatchAccountTypeByAccount(account), reason));
        Toast(checkResult);
        co_return AccountPair{false, checkResult};
    }
    auto login = BaseLogin(std::move(account), std::move(password), HandlerFor(slot), true);
    AccountPair pair = co_await login;
    co_return Pick(slot, std::move(pair));
}

// Has three ways out. A player who is not logged in gets success at once; without an account agent
// the service's own Logout decides the result; with one, success is returned without waiting for
// its answer.
AccountPair AccountSdkController::LogoutAll() {
    auto& agent = Agent();
    AccountPair result{true, LogoutText()};
    const auto manager = Manager();
    if (!manager->HasLoggedIn()) return result;
    ShowLoading(ShowLoadingTransformParent, LogoutLoadingSeconds);
    const auto account = AccountAgentFor(HubOf(*manager), manager->State->CurrentLoginType);
    if (!account) {
        AccountPair pair = agent.Logout();
        HideLoading(ShowLoadingTransformParent);
        Toast(pair.second);
        return pair;
    }
    LogHelper::Instance().Log("LogOut start");
    // Cleared and flushed before the agent is asked: the player counts as logged out from here on,
    // whenever (or whether) the agent answers; its answer raises the logout event.
    manager->ExternalLogout();
    account->callLogout("");
    return result;
}

// Keeps the session until the asked agent answers, and clears it at once only when there is no
// agent. The caller gets no result; the outcome shows up as a log line and a toast.
void AccountSdkController::ExternalLogout() {
    Agent();
    const auto manager = Manager();
    const auto hub = HubOf(*manager);
    AccountPair result{true, LogoutText()};
    // A handler left by an earlier logout whose agent never answered.
    DropPendingExternalLogout();
    const auto account = AccountAgentFor(hub, manager->State->Session.LoginBy);
    if (!account) {
        LogHelper::Instance().Log("LogOut start");
        manager->ExternalLogout();
        result = {true, LogoutText()};
        LogHelper::Instance().Log("Logout end " + PairText(result));
        Toast(result.second);
        return;
    }
    const engine::Ref<CoreKit::Agent::SdkAgent> asked = account;
    Pending().hub = hub;
    // Registered before callLogout, so an agent that answers from inside that call still finds the
    // handler.
    Pending().token = hub->Callback().onLogout.Add([asked](const CoreKit::Agent::AgentRef& who) {
        // The event names the agent that answered; an answer from a different one is ignored and
        // leaves the handler waiting.
        if (!(who == asked)) return;
        DropPendingExternalLogout();
        // The manager is looked up again at answer time, because the one used when the logout
        // began may no longer be the current one.
        if (const auto current = AccountStateManager::Instance.load()) current->ExternalLogout();
        HideLoading(ShowLoadingTransformParent);
        const AccountPair done{true, LogoutText()};
        LogHelper::Instance().Log("Logout end " + PairText(done));
        Toast(done.second);
    });
    account->callLogout("");
    LogHelper::Instance().Log("LogOut start");
    ShowLoading(ShowLoadingTransformParent, LogoutLoadingSeconds);
}

}  // namespace Tandelle::Services::Accounts
