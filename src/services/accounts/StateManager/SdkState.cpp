/*
 * Builds the user and session records from the login service's replies. The shorter User::From
 * overloads end in the one that takes a whole reply, so the field mapping exists once. Missing
 * parts and dates out of range leave default values instead of failing, so the caller must check
 * beforehand that the parts it needs are present.
 */
#include "services/accounts/StateManager/SdkState.h"

#include "services/core/Libs/Logger/LogHelper.h"

namespace Tandelle::Services::Accounts {
namespace {

// The creation time as the account records always held it: the UTC clock reading of the seconds,
// labelled with the device's offset at that date.
platform::DateTimeOffset CreatedAtFrom(std::int64_t unixSeconds) {
    // 1714521600 is 2024-05-01 00:00:00 UTC. On a device at +08:00 the result is 2024-05-01
    // 00:00:00 +08:00: the clock digits stay, and the instant it names is eight hours earlier.
    const auto utc = platform::DateTimeOffset::FromUnixTimeSeconds(unixSeconds);
    return platform::DateTimeOffset::FromClock(utc.Year(), utc.Month(), utc.Day(), utc.Hour(), utc.Minute(),
                                               utc.Second(), platform::DateTimeOffset::LocalOffsetAt(unixSeconds));
}

}  // namespace

User User::From(const UserAuthService::LoginReply& reply) {
    User user;
    if (reply.User) {
        const auto& profile = *reply.User;
        user.Id = profile.Id;
        // An unusable creation time costs only that field: it keeps the minimum date, and the rest
        // of the profile is still copied.
        try {
            user.CreatedAt = CreatedAtFrom(profile.CreatedAt);
        } catch (const std::out_of_range&) {
            Core::Libs::LogHelper::Instance().LogWarning("User.From: createdAt out of range");
        }
        user.AccountName = profile.AccountName;
        user.Email = profile.Email;
        user.Phone = profile.Phone;
        user.IsEmailValidated = profile.IsEmailValidated;
        user.GooglePlay = profile.GooglePlay;
        user.Apple = profile.Apple;
        user.AppleGameCenter = profile.AppleGameCenter;
    }
    // The player is a separate record with its own id, so PlayerId and Id must not be mixed up.
    // Without a player it stays 0.
    if (reply.Player) {
        user.PlayerId = reply.Player->Id;
        user.BetaAccess = reply.Player->BetaAccess;
    }
    // Banned and RemainingBanTime are not taken from the reply, so a user built here starts as not
    // banned.
    user.NativeUserInfo = reply.NativeUser;
    user.LegacyGateway = reply.LegacyGateway;
    user.IsNewUser = reply.IsNewUser;
    return user;
}

User User::From(const std::optional<UserAuthService::UserProfile>& userProfile,
                const std::optional<UserAuthService::Player>& player,
                const std::optional<UserAuthService::LegacyGateway>& legacyGateway) {
    Core::Libs::LogHelper::Instance().Log(
        "[nativeUserInfo] call StateManager.Login from login reply, nativeUserInfo is null");
    // NativeUser and IsNewUser keep the defaults of a new reply, as these arguments do not carry
    // them.
    UserAuthService::LoginReply reply;
    reply.User = userProfile;
    reply.Player = player;
    reply.LegacyGateway = legacyGateway;
    return From(reply);
}

User User::From(const std::optional<UserAuthService::UserProfile>& userProfile,
                const std::optional<UserAuthService::Player>& player) {
    Core::Libs::LogHelper::Instance().Log(
        "[nativeUserInfo] call StateManager.Login from login reply, nativeUserInfo is null");
    return From(userProfile, player, std::nullopt);
}

Session Session::From(const UserAuthService::SessionInfoLite& sessionInfo) {
    Session session;
    session.Token = sessionInfo.Token;
    // An expiry beyond the date range leaves the default date; the token is already set, so the
    // session can still be used.
    try {
        session.Expire = platform::DateTimeOffset::FromUnixTimeSeconds(sessionInfo.Expire);
    } catch (const std::out_of_range&) {
        Core::Libs::LogHelper::Instance().LogWarning("Session.From: expire out of range");
    }
    return session;
}

}  // namespace Tandelle::Services::Accounts
