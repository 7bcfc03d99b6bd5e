#pragma once

// Login requests on the user-auth service and their replies turned into login results: the
// account state, the agent hub's user info and the channel agent's confirmation on success; the
// service's error code as a login error code, with the player text, on failure. Every failure
// reaches the subscriber as a failure result, never as an error of the stream. Results arrive on
// the main thread; the handling after the reply runs for each subscriber, so callers subscribe once.

#include <map>
#include <memory>
#include <string>

#include "rx/Observable.h"
#include "rx/Unit.h"
#include "services/accounts/Features/Accounts/LoginErrorCode.h"
#include "services/accounts/StateManager/SdkState.h"
#include "services/accounts/UserAuthService/LoginReply.h"
#include "services/accounts/UserAuthService/UserAuthClient.h"
#include "services/accounts/UserAuthService/UserProfileClient.h"
#include "services/accounts/Utils/ObservableResultExtension.h"
#include "services/core/Libs/ADT/Failure.h"
#include "services/types/Errors/ApiException.h"

namespace Tandelle::Services::Accounts {

using LoginFailure = Core::Failure<LoginErrorCode>;
// The success value is the manager's own state object.
using LoginResult = Core::IResult<std::shared_ptr<SdkState>, LoginFailure>;
using LoginResultHandle = Utils::ResultHandle<std::shared_ptr<SdkState>, LoginFailure>;
using CheckResultHandle = Utils::ResultHandle<rx::Unit, LoginFailure>;

class UserAuthExtensions {
public:
    // Sends the login at once.
    static rx::Observable<LoginResultHandle> LoginByCredential(
        const std::shared_ptr<UserAuthService::UserAuthClient>& client, UniversalSdkType type,
        const std::string& credential);
    // Sends the login once both checks pass; a failed check is the result and nothing is sent.
    static rx::Observable<LoginResultHandle> LoginByPassword(
        const std::shared_ptr<UserAuthService::UserAuthClient>& client, UniversalSdkType type,
        const std::string& account, const std::string& password);

    // The distribution lets the type log in (or logs in by other accounts only): else 10000.
    static rx::Observable<CheckResultHandle> AccountTypeCheck(UniversalSdkType accountType);
    // The device reports a network: else 10005.
    static rx::Observable<CheckResultHandle> InternetReachabilityCheck(const rx::Unit& ignored);

    static rx::Observable<LoginResultHandle> SetupAgentHubUserInfoAndCatchApiException(
        UniversalSdkType type, const rx::Observable<UserAuthService::LoginReply>& reply);

    static LoginErrorCode ToLoginErrorCode(std::int32_t serviceCode);
    // The mapped code, its text (or the service's "localizedDetail"), the details and the failure.
    static LoginFailure ToLoginFailure(const Core::Errors::ApiException& failure);
    // Banned, the remaining time ("timeLeft", -1 without one) and the banned account's id ("uid").
    static void HandleBanInfo(User& user, const std::map<std::string, std::string>& details);
    // The service's error details with null values as empty text.
    static std::map<std::string, std::string> DetailsOf(const Core::Errors::ApiException& failure);

    // Revokes the current session in the background; a failure is only logged.
    static void RevokeLatestSessionOrDefault(const std::shared_ptr<UserAuthService::UserProfileClient>& client);
};

}  // namespace Tandelle::Services::Accounts
