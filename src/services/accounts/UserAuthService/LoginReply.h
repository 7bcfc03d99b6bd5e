/*
 * Plain records that pair each JSON key with a struct member and a rule, so one generic walk over
 * JsonMembers can read and write them without a parser per type. LoginReply is the root and holds
 * the session, account, channel user, player and gateway as optional objects, each described by
 * its own table. 64-bit integers take the JsonInt64AsString option, and the channel type goes by
 * name. A renamed key or a changed rule affects both the service's replies and records already
 * stored with the user.
 */
#pragma once

// The reply of every login, of the profile fetch and of the password-account update, with the account
// records inside it. The account SDK also stores some of them with the user, so these tables shape that
// stored state too.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "corekit/Sdk/Config/UniversalSdkType.h"
#include "services/accounts/UserAuthService/WireRules.h"

namespace Tandelle::Services::UserAuthService {

// A default-built session has Uid 0, no token and Expire 0. Read as Unix time, 0 is the start of
// 1970, so such a session compares as long expired.
struct SessionInfoLite {
    std::int64_t Uid = 0;
    std::optional<std::string> Token;  // the bearer token of the session
    std::int64_t Expire = 0;           // Unix seconds (UTC)

    // The flag lets keys match whatever their letter case, so "Uid" and "uid" reach the same
    // member. It does not bridge any other difference in spelling.
    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using namespace Wire;
        // With JsonInt64AsString an Expire of 1700000000 travels as the text "1700000000". Text
        // keeps all digits, while a reader that holds JSON numbers as doubles is exact only up to
        // 9007199254740992 (2 to the 53rd).
        return std::tuple{
            JsonMember("uid", &SessionInfoLite::Uid, Value, JsonInt64AsString{}),
            JsonMember("token", &SessionInfoLite::Token, Reference),
            JsonMember("expire", &SessionInfoLite::Expire, Value, JsonInt64AsString{}),
        };
    }
};

// Also the reply of "/UserProfile/BindingWithGooglePlay".
struct GooglePlayProfile {
    // Null and empty text are different states: nullopt means there is no id, while a set optional
    // may still hold an empty string.
    std::optional<std::string> OpenId;

    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using namespace Wire;
        // A table with one entry is still a tuple, so the same walk serves records of any size.
        return std::tuple{JsonMember("openId", &GooglePlayProfile::OpenId, Reference)};
    }
};

// Also the reply of "/UserProfile/BindingWithAppleId".
struct AppleProfile {
    std::optional<std::string> Sub;

    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{JsonMember("sub", &AppleProfile::Sub, Reference)};
    }
};

// Id and user name are separate optionals, so one may be present without the other.
struct BilibiliProfile {
    std::optional<std::string> OpenId;
    std::optional<std::string> Username;

    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{
            JsonMember("openId", &BilibiliProfile::OpenId, Reference),
            JsonMember("username", &BilibiliProfile::Username, Reference),
        };
    }
};

struct ZedazEvaProfile {
    std::optional<std::string> ZedazEvaUid;

    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{JsonMember("zedazEvaUid", &ZedazEvaProfile::ZedazEvaUid, Reference)};
    }
};

// A value record: always there and always written; a null or missing object reads as both texts null.
struct AppleGameCenterProfile {
    // Both texts are optional in memory but use the NonNullText rule, so their null handling on
    // the wire differs from the Reference texts of the other records.
    std::optional<std::string> PlayerId;
    std::optional<std::string> TeamPlayerId;

    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using namespace Wire;
        // The second key is "teamPlayId" while the member is TeamPlayerId. The string in the table
        // decides what is read and written, so renaming the member leaves the wire format alone,
        // and changing the string does not.
        return std::tuple{
            JsonMember("playerId", &AppleGameCenterProfile::PlayerId, NonNullText),
            JsonMember("teamPlayId", &AppleGameCenterProfile::TeamPlayerId, NonNullText),
        };
    }
};

// The account; also the reply of "/UserProfile/Bind".
struct UserProfile {
    std::int64_t Id = 0;
    std::int64_t CreatedAt = 0;      // Unix seconds (UTC)
    // No unit is assumed for this number. As 0 is also the default, the value alone does not tell
    // a reported 0 from a field that was not filled.
    std::int64_t DeactivatedAt = 0;  // as the service reports it
    std::optional<std::string> AccountName;
    std::optional<std::string> Email;
    std::optional<std::string> Phone;
    bool IsEmailValidated = false;
    // The channel profiles have two levels of null: the object may be missing, or it may be there
    // with a null id. Test both before using the id.
    std::optional<GooglePlayProfile> GooglePlay;
    std::optional<AppleProfile> Apple;
    std::optional<BilibiliProfile> Bilibili;
    std::optional<ZedazEvaProfile> ZedazEva;
    // A plain member, unlike the channel profiles above, so there is no object to test for; look
    // at PlayerId or TeamPlayerId to see whether anything was linked.
    AppleGameCenterProfile AppleGameCenter;

    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using namespace Wire;
        // The last entry names no rule, which goes with a member that has no null state of its
        // own; its two texts carry their own rule inside AppleGameCenterProfile.
        return std::tuple{
            JsonMember("id", &UserProfile::Id, Value, JsonInt64AsString{}),
            JsonMember("createdAt", &UserProfile::CreatedAt, Value, JsonInt64AsString{}),
            JsonMember("deactivatedAt", &UserProfile::DeactivatedAt, Value, JsonInt64AsString{}),
            JsonMember("accountName", &UserProfile::AccountName, Reference),
            JsonMember("email", &UserProfile::Email, Reference),
            JsonMember("phone", &UserProfile::Phone, Reference),
            JsonMember("isEmailValidated", &UserProfile::IsEmailValidated, Value),
            JsonMember("googlePlay", &UserProfile::GooglePlay, Reference),
            JsonMember("apple", &UserProfile::Apple, Reference),
            JsonMember("bilibili", &UserProfile::Bilibili, Reference),
            JsonMember("zedazEva", &UserProfile::ZedazEva, Reference),
            JsonMember("appleGameCenter", &UserProfile::AppleGameCenter),
        };
    }
};

// The channel account the player logged in under.
struct NativeUserInfo {
    // This is UniversalSdkType, not the service's LoginType. It travels by name, so the differing
    // numbers of the two enums do not matter here.
    CoreKit::Config::UniversalSdkType Type = CoreKit::Config::UniversalSdkType::Unknown;
    std::optional<std::string> Id;
    std::optional<std::string> Name;
    std::optional<std::string> Extra;  // for the channel's native login confirmation

    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{
            JsonMember("type", &NativeUserInfo::Type, Value, JsonEnumByName{}),
            JsonMember("id", &NativeUserInfo::Id, Reference),
            JsonMember("name", &NativeUserInfo::Name, Reference),
            JsonMember("extra", &NativeUserInfo::Extra, Reference),
        };
    }
};

// Id is a number apart from UserProfile::Id and SessionInfoLite::Uid; nothing in these records
// ties the three together, so do not use one in place of another.
struct Player {
    std::int64_t Id = 0;
    std::optional<std::string> Status;
    bool BetaAccess = false;

    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{
            JsonMember("id", &Player::Id, Value, JsonInt64AsString{}),
            JsonMember("status", &Player::Status, Reference),
            JsonMember("betaAccess", &Player::BetaAccess, Value),
        };
    }
};

// Address and access token of the older game gateway.
struct LegacyGateway {
    // This token belongs to the gateway and is held apart from the bearer token in
    // SessionInfoLite.
    std::optional<std::string> Host;
    std::optional<std::string> Token;

    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{
            JsonMember("host", &LegacyGateway::Host, Reference),
            JsonMember("token", &LegacyGateway::Token, Reference),
        };
    }
};

// Any of the nested objects may be missing, so test each optional first: dereferencing an empty
// one is undefined behaviour.
struct LoginReply {
    std::optional<SessionInfoLite> Session;
    std::optional<UserProfile> User;
    std::optional<NativeUserInfo> NativeUser;
    // The type is qualified because the member has the same name. Inside the struct a plain Player
    // would first mean the type and then the member, which C++ does not allow; LegacyGateway below
    // is written out for the same reason.
    std::optional<UserAuthService::Player> Player;
    // A plain bool, so a missing answer and a sent false look alike once read.
    bool IsNewUser = false;
    std::optional<UserAuthService::LegacyGateway> LegacyGateway;

    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using namespace Wire;
        return std::tuple{
            JsonMember("session", &LoginReply::Session, Reference),
            JsonMember("user", &LoginReply::User, Reference),
            JsonMember("nativeUser", &LoginReply::NativeUser, Reference),
            JsonMember("player", &LoginReply::Player, Reference),
            JsonMember("isNewUser", &LoginReply::IsNewUser, Value),
            JsonMember("legacyGateway", &LoginReply::LegacyGateway, Reference),
        };
    }
};

}  // namespace Tandelle::Services::UserAuthService
