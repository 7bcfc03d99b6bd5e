/*
 * Keeps the process's login state in step across three places: the SdkState object, the token in
 * the request context and the session pair in the stored settings. Construction restores only the
 * stored session and its token. Login writes all three places, Empty clears them, and a renewal
 * reads the stored pair, asks the profile service and updates the user in the state. The remaining
 * methods answer, from the distribution's grant list, which account types may log in or register.
 */
#include "services/accounts/StateManager/AccountStateManager.h"

#include <stdexcept>

#include "json/EnumNames.h"
#include "services/accounts/Features/Accounts/Operators/UserAuthExtensions.h"
#include "services/accounts/StateManager/Cache.h"
#include "services/accounts/Utils/RegexUtil.h"
#include "services/core/Libs/CacheAdaptor/DataHelper.h"
#include "services/core/Libs/Logger/LogHelper.h"
#include "services/types/TypeName.h"

namespace Tandelle::Services::Accounts {
namespace {

using CoreKit::Config::GrantTypesExtension;
using CoreKit::Config::PasswordAuthAccountType;
using Core::Libs::LogHelper;

// E-mail and phone are the two account types governed by the single password grant; the other
// types are looked up by grant name.
bool IsPasswordType(UniversalSdkType type) { return type == UniversalSdkType::Email || type == UniversalSdkType::Phone; }

// An e-mail session renews a phone request and the reverse.
bool TypesMismatch(UniversalSdkType stored, UniversalSdkType requested) {
    return stored != requested && !(IsPasswordType(stored) && IsPasswordType(requested));
}

bool Accepts(PasswordAuthAccountType allowed, UniversalSdkType accountType) {
    switch (allowed) {
        case PasswordAuthAccountType::Email: return accountType == UniversalSdkType::Email;
        case PasswordAuthAccountType::Phone: return accountType == UniversalSdkType::Phone;
        // True whatever the account type is, so callers must first check IsPasswordType, as both
        // Accept methods do.
        case PasswordAuthAccountType::PhoneAndEmail: return true;
    }
    return false;
}

// GrantTypes returns a reference, so the empty list needs static storage; a local one would
// dangle.
const CoreKit::Config::GrantTypeList& NoGrants() {
    static const CoreKit::Config::GrantTypeList empty;
    return empty;
}

template <class T>
void Require(const std::shared_ptr<T>& part, const char* name) {
    if (!part) throw std::invalid_argument(std::string("AccountStateManager: no ") + name);
}

void LogNativeUser(const UserAuthService::LoginReply& reply) {
    LogHelper::Instance().Log(std::string("call AccountStateManager.Login reply.NativeUser is null: ") +
                              (reply.NativeUser ? "False" : "True"));
}

}  // namespace

// AgentAdaptor is a member held by value inside the front, so its pointer shares the front's own
// reference count: holding the adaptor keeps the whole front alive. The other three are copies of
// the front's pointers.
AccountFrontServices AccountFrontServices::Of(const std::shared_ptr<Core::TandelleServiceCore>& core) {
    if (!core) throw std::invalid_argument("AccountStateManager: no service front");
    return {core->Context, core->Cache, core->Client, std::shared_ptr<Core::AgentAdaptor>(core, &core->AgentAdaptor)};
}

AccountStateManager::AccountStateManager(std::shared_ptr<Core::TandelleServiceCore> core,
                                         std::shared_ptr<CoreKit::Config::GameConfig> config)
    : AccountStateManager(AccountFrontServices::Of(core), std::move(config)) {
    // The delegated constructor has already built Client without a front, so both Core fields are
    // filled in here. Core is copied first because the next line moves the parameter away.
    Core = core;
    Client->Core = std::move(core);
}

AccountStateManager::AccountStateManager(AccountFrontServices front, std::shared_ptr<CoreKit::Config::GameConfig> config)
    : State(std::make_shared<SdkState>()), Config(std::move(config)), front_(std::move(front)) {
    // These checks must come before the first use of the parts: the rest of the constructor
    // dereferences the context, cache and configuration without testing them.
    Require(front_.Context, "context");
    Require(front_.Cache, "cache");
    Require(front_.Client, "SDK HTTP client");
    Require(front_.AgentAdaptor, "agent adaptor");
    Require(Config, "configuration");
    Client = std::make_shared<APIsClient>(front_.Client);

    // Without a password grant the view keeps its defaults: phone or e-mail login, phone
    // registration, closable.
    if (const auto password = GrantTypesExtension::GetPasswordAuth(GrantTypes())) {
        SdkLoginView& view = State->View;
        // Only an allowance of exactly Email narrows the login panel. Phone and PhoneAndEmail both
        // give PhoneOrEmail.
        view.LoginPlaneType = password->AllowLogin == PasswordAuthAccountType::Email ? LoginPlaneType::EmailOnly
                                                                                      : LoginPlaneType::PhoneOrEmail;
        // Phone registration is chosen only when the account type is exactly Phone. A missing
        // AllowRegister or PhoneAndEmail gives the e-mail panel.
        const bool phone = password->AllowRegister && password->AllowRegister->AccountType == PasswordAuthAccountType::Phone;
        view.RegisterPlaneType = phone ? RegisterPlaneType::Phone : RegisterPlaneType::Email;
        if (password->ForceLogin) view.Closable = false;
    }
    State->UniqueId = front_.Context->UniqueId();

    // Only the session comes back: the state counts as logged in after a login or renewal of this launch.
    if (const auto stored = Cache::GetSdkStateCache(*front_.Cache); stored && stored->Session) {
        State->Session = *stored->Session;
        // A stored session without a token leaves the context's token untouched. Status stays
        // UnLogin either way, so HasLoggedIn is false until a login or renewal succeeds.
        if (!State->Session.Token.value_or("").empty()) front_.Context->SetToken(*State->Session.Token);
    }
    LogHelper::Instance().Log("AccountStateManager initialized");
}

// Returns a reference into Config, or to the shared empty list when the distribution names no
// grants, so callers can loop without a null check.
const CoreKit::Config::GrantTypeList& AccountStateManager::GrantTypes() const {
    return Config->Distro.GrantTypes ? *Config->Distro.GrantTypes : NoGrants();
}

bool AccountStateManager::Login(UniversalSdkType loginBy, const UserAuthService::LoginReply& reply) {
    LogNativeUser(reply);
    GrantInfo grantInfo;
    grantInfo.LoginBy = loginBy;
    return Login(reply, grantInfo);
}

// All checks come before the first write, so a refused reply leaves the state, the token and the
// stored pair as they were. After that the state is filled first, and the stored pair is copied
// from it, so both hold the same user and session.
bool AccountStateManager::Login(const UserAuthService::LoginReply& reply, const GrantInfo& grantInfo) {
    LogNativeUser(reply);
    if (!reply.Session || !reply.User || !reply.Player) {
        LogHelper::Instance().LogWarning("AccountStateManager.Login: the reply lacks its session, user or player");
        return false;
    }
    State->Status = LoginStatus::LoggedIn;
    State->User = User::From(reply);
    State->Session = Session::From(*reply.Session);
    // Session::From leaves LoginBy Unknown. It must be set before the pair is copied below,
    // because Renew later compares the stored LoginBy with the requested type.
    State->Session.LoginBy = grantInfo.LoginBy;
    State->CurrentLoginType = grantInfo.LoginBy;
    front_.Context->SetToken(State->Session.Token.value_or(""));

    SdkStateCache pair;
    pair.User = State->User;
    pair.Session = State->Session;
    Cache::SaveSdkStateCache(*front_.Cache, pair);
    // Saving the pair only writes it to the settings; this flush is what makes the login outlast a
    // crash.
    Core::Libs::DataHelper::Instance().Save();
    return true;
}

void AccountStateManager::Empty() {
    // The fields are replaced inside the same SdkState object, so holders of the State pointer,
    // such as a renewal under way, see the emptied values.
    State->User = User();
    State->Session = Session();
    State->Session.LoginBy = UniversalSdkType::Unknown;
    State->Status = LoginStatus::UnLogin;
    front_.Context->SetToken("");
    Cache::ClearSdkStateCache(*front_.Cache);
    // At once: a crash, or the quit after a privacy refusal, would bring the session back.
    Core::Libs::DataHelper::Instance().Save();
}

void AccountStateManager::Logout() {
    // Emptying comes before the event, so its handlers already find the state logged out.
    // ExternalLogout does the same clearing but raises no event.
    Empty();
    Events.OnLogoutAction(true);
}

void AccountStateManager::ExternalLogout() { Empty(); }

// Renews with the type the session was made by, so the type check in the other overload cannot
// refuse it. With no stored session or an empty token it gives false, sends no request and raises
// no event.
rx::Observable<bool> AccountStateManager::Renew() {
    const auto stored = Cache::GetSdkStateCache(*front_.Cache);
    if (!stored || !stored->Session || stored->Session->Token.value_or("").empty()) return rx::Observable<bool>::Return(false);
    return Renew(stored->Session->LoginBy);
}

rx::Observable<bool> AccountStateManager::Renew(UniversalSdkType loginType) {
    const auto stored = Cache::GetSdkStateCache(*front_.Cache);
    const std::optional<Session> session = stored ? stored->Session : std::nullopt;
    // A stored Email session passes for a requested Phone, since both are password types; for a
    // type outside that pair it is refused. Refusal gives false without a request or an event.
    if (!session || TypesMismatch(session->LoginBy, loginType) || session->Token.value_or("").empty())
        return rx::Observable<bool>::Return(false);

    UserAuthService::GetUserProfileWhereInput where;
    where.GrantTypes = Config->GetAllGrantTypeKey();
    platform::Task<UserAuthService::LoginReply> request;
    // An exception thrown while the request is being started becomes a failed task, so it takes
    // the same path through Catch as a failed reply and still raises the renewal event.
    try {
        request = Client->UserProfile->GetUserProfileAsync(where);
    } catch (...) {
        request = platform::Task<UserAuthService::LoginReply>::FromException(std::current_exception());
    }

    // The callbacks hold the state and a copy of the events instead of the manager itself, so they
    // do not depend on the manager still existing when the reply arrives.
    const std::shared_ptr<SdkState> state = State;
    const SdkEvents events = Events;
    // The timeout stands before the switch to the main thread, so a timeout error is handed over
    // there too, and both callbacks touch the state on the main thread.
    return rx::Observable<UserAuthService::LoginReply>::FromTask(std::move(request))
        .Timeout(RenewTimeout)
        .ObserveOnMainThread()
        .Select([state, events, loginType](const UserAuthService::LoginReply& reply) {
            ApplyRenewal(*state, events, reply, loginType);
            return true;
        })
        .Catch([state, events](std::exception_ptr error) {
            AccountFailure failure;
            // Starts from the type of the current session. An ApiException then fills in the
            // service's own code and message; any other error is logged and keeps what
            // AccountFailResult set.
            failure.Error = AccountFailResult(state->Session.LoginBy, true);
            failure.Exception = error;
            try {
                std::rethrow_exception(error);
            } catch (const Core::Errors::ApiException& e) {
                const auto& response = e.Result();
                // A ban is also recorded on the user in the state, from the details in the error,
                // before the failure event is raised, so handlers can read it there.
                if (response.Error == static_cast<std::int32_t>(LoginErrorCode::PlayerHasBeenBanned))
                    UserAuthExtensions::HandleBanInfo(state->User, UserAuthExtensions::DetailsOf(e));
                failure.Error.ErrCode = response.Error;
                failure.Error.ErrMsg = response.Msg.value_or("");
            } catch (...) {
                LogHelper::Instance().LogError("AccountStateManager.Renew failed: " + Core::ExceptionText(error));
            }
            events.OnRenewResultAction(AccountGenericResult::Err(std::move(failure)));
            // The error ends here: the subscriber gets an ordinary false, and the cause travels
            // only in the renewal event.
            return rx::Observable<bool>::Return(false);
        });
}

void AccountStateManager::ApplyRenewal(SdkState& state, const SdkEvents& events, const UserAuthService::LoginReply& reply,
                                       UniversalSdkType loginType) {
    // The user is replaced whole, so ban marks left by an earlier failed renewal are gone after a
    // successful one.
    state.User = User::From(reply);
    state.Status = LoginStatus::LoggedIn;
    // The events carry the session's type, not the requested one. With an Email session and a
    // Phone request, handlers are told Email, and CurrentLoginType becomes Phone once they have
    // run.
    const AccountSuccessResult ok(state.Session.LoginBy, true);
    events.OnRenewResultAction(AccountGenericResult::Ok(ok));
    events.OnLoginResultAction(AccountGenericResult::Ok(ok));
    state.CurrentLoginType = loginType;
}

// Password types are decided by the password grant's AllowLogin; any other type needs a grant
// whose Type text equals the enum value's name. A value without a name is refused, and null grants
// are skipped.
bool AccountStateManager::AcceptLoginType(UniversalSdkType accountType) const {
    if (IsPasswordType(accountType)) {
        const auto password = GrantTypesExtension::GetPasswordAuth(GrantTypes());
        return password && Accepts(password->AllowLogin, accountType);
    }
    const auto name = platform::EnumName(accountType);
    if (!name) return false;
    for (const auto& grant : GrantTypes())
        if (grant && grant->Type == *name) return true;
    return false;
}

bool AccountStateManager::AcceptRegisterType(UniversalSdkType accountType) const {
    if (IsPasswordType(accountType)) {
        const auto password = GrantTypesExtension::GetPasswordAuth(GrantTypes());
        // With AllowRegister set to Phone, Phone gives true and Email false; without AllowRegister
        // both are refused, even if login is allowed.
        return password && password->AllowRegister && Accepts(password->AllowRegister->AccountType, accountType);
    }
    // For the other types no separate registration rule is read: whoever may log in may register.
    return AcceptLoginType(accountType);
}

// One password grant is enough for false. An empty or absent grant list gives true.
bool AccountStateManager::OnlyLoginByOAuth() const {
    for (const auto& grant : GrantTypes())
        if (grant && GrantTypesExtension::IsPasswordAuth(*grant)) return false;
    return true;
}

// The e-mail pattern is tried first, so text matching both patterns counts as Email. Empty text or
// text matching neither gives Unknown.
UniversalSdkType AccountStateManager::MatchAccountTypeByAccount(std::string_view account) {
    if (account.empty()) return UniversalSdkType::Unknown;
    if (Utils::RegexUtil::IsEmail(account)) return UniversalSdkType::Email;
    if (Utils::RegexUtil::IsPhoneNumber(account)) return UniversalSdkType::Phone;
    return UniversalSdkType::Unknown;
}

}  // namespace Tandelle::Services::Accounts
