#pragma once

// The one account state of the process: who is logged in, the account services' REST clients, the
// distribution's configuration and the account events. The bootstrap makes it once and publishes
// it in Instance. It restores the stored session's token into the request context at construction,
// makes a login reply the current state and stores it, empties it at logout, and renews the stored
// session with the profile service. Main thread only.

#include <atomic>
#include <memory>
#include <string_view>

#include "corekit/Sdk/Config/GameConfig.h"
#include "rx/Observable.h"
#include "services/accounts/Features/Accounts/SdkEvents.h"
#include "services/accounts/StateManager/APIsClient/APIsClient.h"
#include "services/accounts/StateManager/SdkState.h"
#include "services/core/Libs/CacheAdaptor/SdkCache.h"
#include "services/core/Libs/Singleton.h"
#include "services/core/State/AgentAdaptor.h"
#include "services/core/State/SdkContext.h"
#include "services/core/TandelleServiceCore.h"

namespace Tandelle::Services::Accounts {

// What the account SDK reads of the service front.
struct AccountFrontServices {
    std::shared_ptr<Core::SdkContext> Context;
    std::shared_ptr<Core::Libs::SdkCache> Cache;
    std::shared_ptr<Core::TandelleSdkHttpClient> Client;
    std::shared_ptr<Core::AgentAdaptor> AgentAdaptor;

    // The front's own members, sharing its ownership.
    static AccountFrontServices Of(const std::shared_ptr<Core::TandelleServiceCore>& core);
};

class AccountStateManager : public Core::Libs::Singleton<AccountStateManager> {
public:
    // A renewal that gets no reply within this fails.
    static constexpr auto RenewTimeout = std::chrono::seconds(10);

    // Throws when the SDK HTTP client has no HTTP transport or a service is missing.
    AccountStateManager(std::shared_ptr<Core::TandelleServiceCore> core, std::shared_ptr<CoreKit::Config::GameConfig> config);
    // Over the front's members alone (Core stays null).
    AccountStateManager(AccountFrontServices front, std::shared_ptr<CoreKit::Config::GameConfig> config);

    // The current manager, published by the bootstrap.
    static inline std::atomic<std::shared_ptr<AccountStateManager>> Instance;

    std::shared_ptr<APIsClient> Client;
    // The service front the manager reads its context, cache, clients and agent adaptor from.
    std::shared_ptr<Core::TandelleServiceCore> Core;
    // Kept for the manager's life: its fields change, the object does not.
    std::shared_ptr<SdkState> State;
    SdkEvents Events;
    std::shared_ptr<CoreKit::Config::GameConfig> Config;

    const AccountFrontServices& Front() const { return front_; }
    bool HasLoggedIn() const { return State->Status == LoginStatus::LoggedIn; }

    // Makes a login reply the current state, puts its token into the context and stores and flushes
    // the pair. A reply without its session, user or player changes nothing and gives false.
    [[nodiscard]] bool Login(UniversalSdkType loginBy, const UserAuthService::LoginReply& reply);
    [[nodiscard]] bool Login(const UserAuthService::LoginReply& reply, const GrantInfo& grantInfo);

    // Empty the state, the context token and the stored pair (flushed); Logout then raises the
    // logout event with true.
    void Logout();
    void ExternalLogout();

    // One bool on the main thread: whether the stored session was renewed (the renewal and login
    // events are raised on success, the renewal event alone on failure).
    rx::Observable<bool> Renew();
    rx::Observable<bool> Renew(UniversalSdkType loginType);

    // A renewal's reply: the returned user, logged in, the renewal and login events, then the
    // requested type as the current one. The session stays as it is.
    static void ApplyRenewal(SdkState& state, const SdkEvents& events, const UserAuthService::LoginReply& reply,
                             UniversalSdkType loginType);

    bool AcceptLoginType(UniversalSdkType accountType) const;
    bool AcceptRegisterType(UniversalSdkType accountType) const;
    bool OnlyLoginByOAuth() const;
    static UniversalSdkType MatchAccountTypeByAccount(std::string_view account);

private:
    void Empty();
    const CoreKit::Config::GrantTypeList& GrantTypes() const;

    AccountFrontServices front_;
};

}  // namespace Tandelle::Services::Accounts
