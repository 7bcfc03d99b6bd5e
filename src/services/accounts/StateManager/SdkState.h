/*
 * Plain value records for the account state, filled by the From functions and changed in place by
 * AccountStateManager. User and Session are also copied into the stored pair, while the status,
 * current login type and view live only in memory. Each record's defaults describe a logged-out
 * state, so assigning a new one is how it is cleared.
 */
#pragma once

// The account state records: the one SdkState of the process holds the current user, session and
// login-panel settings.

#include <cstdint>
#include <optional>
#include <string>

#include "corekit/Sdk/Config/UniversalSdkType.h"
#include "services/accounts/UserAuthService/LoginReply.h"
#include "text/DateTimeOffset.h"

namespace Tandelle::Services::Accounts {

using CoreKit::Config::UniversalSdkType;

// HasLoggedIn is true for LoggedIn alone; every other value counts as not logged in.
enum class LoginStatus : std::int32_t {
    UnLogin = 0, LoggedIn = 1, Logining = 2, RegisteSuccess = 3, Registing = 4, ChangeAccountBind = 5, Banned = 6,
    Invalid = 7,
};

class User {
public:
    // The account's id, 0 until a profile is copied in; PlayerId below identifies the player
    // record instead.
    std::int64_t Id = 0;
    platform::DateTimeOffset CreatedAt;  // the minimum date when new
    std::optional<std::string> AccountName;
    std::optional<std::string> Email;
    std::optional<std::string> Phone;
    bool IsEmailValidated = false;
    std::optional<UserAuthService::GooglePlayProfile> GooglePlay;
    std::optional<UserAuthService::AppleProfile> Apple;
    // Not optional, unlike the two profiles above, so it cannot show by itself whether one was
    // given.
    UserAuthService::AppleGameCenterProfile AppleGameCenter;
    std::optional<UserAuthService::NativeUserInfo> NativeUserInfo;
    std::optional<UserAuthService::LegacyGateway> LegacyGateway;
    std::int64_t PlayerId = 0;
    bool BetaAccess = false;
    // Not filled by From: a successful login or renewal puts in a fresh user and so resets it to
    // false.
    bool Banned = false;
    // The ban's remaining time from the service's error details, -1 when they give none.
    std::int64_t RemainingBanTime = 0;
    bool IsNewUser = false;

    static User From(const UserAuthService::LoginReply& loginReply);
    static User From(const std::optional<UserAuthService::UserProfile>& userProfile,
                     const std::optional<UserAuthService::Player>& player,
                     const std::optional<UserAuthService::LegacyGateway>& legacyGateway);
    static User From(const std::optional<UserAuthService::UserProfile>& userProfile,
                     const std::optional<UserAuthService::Player>& player);
};

class Session {
public:
    std::optional<std::string> Token;  // the bearer token; never logged
    platform::DateTimeOffset Expire;
    // How the session was made. Renew compares it with the requested type, so it has to be set
    // before the session is stored.
    UniversalSdkType LoginBy = UniversalSdkType::Unknown;

    // Token and expiry; LoginBy is left for the caller.
    static Session From(const UserAuthService::SessionInfoLite& sessionInfo);
};

struct GrantInfo {
    UniversalSdkType LoginBy = UniversalSdkType::Unknown;
    std::optional<std::string> OpenId;
};

enum class LoginPlaneType : std::int32_t { PhoneOrEmail = 0, EmailOnly = 1 };
enum class RegisterPlaneType : std::int32_t { Phone = 0, Email = 1 };

class SdkLoginView {
public:
    Accounts::LoginPlaneType LoginPlaneType = Accounts::LoginPlaneType::PhoneOrEmail;
    Accounts::RegisterPlaneType RegisterPlaneType = Accounts::RegisterPlaneType::Phone;
    // Becomes false when the password grant forces login.
    bool Closable = true;
    std::optional<std::string> LastLoginAccount;
};

class SdkState {
public:
    explicit SdkState(std::string uniqueId = {}) : UniqueId(std::move(uniqueId)) {}

    std::string UniqueId;
    LoginStatus Status = LoginStatus::UnLogin;
    // Follows the latest login or renewal request, so after renewing an Email session as Phone it
    // differs from Session.LoginBy.
    UniversalSdkType CurrentLoginType = UniversalSdkType::Unknown;
    Accounts::User User;
    Accounts::Session Session;
    SdkLoginView View;
};

}  // namespace Tandelle::Services::Accounts
