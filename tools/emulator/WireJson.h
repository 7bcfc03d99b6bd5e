#pragma once

#include "emulator/Service.h"

#include <optional>
#include <string>
#include <string_view>

namespace emulator {

// Channel identities (the core kit's numbering), as the wire names them.
namespace sdk {
constexpr int Unknown = 0, AccountName = 1, Phone = 2, Email = 3, Google = 8, AppleGameCenter = 9, Guest = 11,
              Apple = 12, BiliBili = 13, ZedazEva = 14, GooglePlay = 16;
}
std::optional<int> ParseSdkType(std::string_view name);  // any letter case
std::string SdkTypeName(int type);                        // the number as text when it has no name
// The store's channel name for a login or bind type; Google and GooglePlay share one identity.
std::string ChannelName(int type);
bool IsChannelType(int type);  // not a password, guest or unknown type

// Request members: exact name first, then without regard to case; null counts as absent.
const Json* Member(const Json& object, std::string_view name);
std::string Text(const Json& object, std::string_view name);          // "" when absent
const Json* Object(const Json& object, std::string_view name);        // null when absent
int64_t Integer(const Json& object, std::string_view name);           // number or digit string; 0 when absent
int SdkType(const Json& object, std::string_view name);               // name or number; 0 when absent
// The account's id within a channel from the credential text its native login returned.
std::string ChannelIdFromCredential(std::string_view credential);

// Reply records; 64-bit integers travel as digit strings, channel types by name.
OrderedJson UserProfileJson(const AccountInfo& account);
OrderedJson LoginReplyJson(const AccountInfo& account, const SessionInfo& session, bool isNewUser);
// The refusal of a banned (10004) or deactivating (10018) account, if any.
std::optional<Reply> RefuseUnusable(AccountStore& store, const AccountInfo& account);

bool LooksLikeEmail(std::string_view text);

}  // namespace emulator
