/*
 * Keeps account and role texts as optionals, so that unset and empty stay distinct in memory.
 * Account members are written one at a time and take whatever they are given, while role and
 * server members are merged together from a UserInfoProperties. The member table at the end drives
 * the JSON text that ToString returns.
 */
#pragma once

// The player's account and role data that the hub sends to the Java side with the role calls.

#include <optional>
#include <string>
#include <tuple>

#include "json/JsonFields.h"

namespace CoreKit::Agent {

// A partial update of the role and server members: a caller fills in what it knows and leaves the
// rest unset.
struct UserInfoProperties {
    std::optional<std::string> RoleId;
    std::optional<std::string> RoleName;
    std::optional<std::string> ServerId;
    std::optional<std::string> ServerName;
    std::optional<std::string> RoleLevel;
};

class UserInfo {
public:
    std::optional<std::string> UserId;
    std::optional<std::string> ThirdPartyUserId;
    std::optional<std::string> UserName;
    std::optional<std::string> ServerId;
    std::optional<std::string> ServerName;
    std::optional<std::string> RoleId;
    std::optional<std::string> RoleName;
    std::optional<std::string> RoleLevel;
    std::optional<std::string> Extra;

    // These four setters replace the value outright, so passing nullopt or empty text clears what
    // was stored, unlike SetUserInfoProperties.
    void SetUserId(std::optional<std::string> value) { UserId = std::move(value); }
    void SetUserName(std::optional<std::string> value) { UserName = std::move(value); }
    void SetThirdPartyUserId(std::optional<std::string> value) { ThirdPartyUserId = std::move(value); }
    void SetExtra(std::optional<std::string> value) { Extra = std::move(value); }

    // The getters return references to the members: a held reference shows later changes and must
    // not outlive this object, so copy the value to keep it.
    const std::optional<std::string>& GetUserId() const { return UserId; }
    const std::optional<std::string>& GetThirdPartyUserId() const { return ThirdPartyUserId; }
    const std::optional<std::string>& GetRoleId() const { return RoleId; }
    const std::optional<std::string>& GetRoleName() const { return RoleName; }
    const std::optional<std::string>& GetRoleLevel() const { return RoleLevel; }
    const std::optional<std::string>& GetServerId() const { return ServerId; }
    const std::optional<std::string>& GetServerName() const { return ServerName; }
    const std::optional<std::string>& GetExtra() const { return Extra; }

    // Copies every non-empty member of `properties`; empty or absent ones keep the stored value.
    UserInfo& SetUserInfoProperties(const UserInfoProperties& properties);

    // Indented JSON of all nine members in declaration order, absent ones as null.
    std::string ToString() const;

    // The strings are the JSON keys and match the member names. A new member stays out of the JSON
    // until it gets an entry here.
    static constexpr auto JsonMembers() {
        using platform::JsonMember;
        using U = UserInfo;
        return std::tuple{JsonMember("UserId", &U::UserId),         JsonMember("ThirdPartyUserId", &U::ThirdPartyUserId),
                          JsonMember("UserName", &U::UserName),     JsonMember("ServerId", &U::ServerId),
                          JsonMember("ServerName", &U::ServerName), JsonMember("RoleId", &U::RoleId),
                          JsonMember("RoleName", &U::RoleName),     JsonMember("RoleLevel", &U::RoleLevel),
                          JsonMember("Extra", &U::Extra)};
    }
};

}  // namespace CoreKit::Agent
