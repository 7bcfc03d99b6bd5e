#pragma once

// How the members of the account service's records travel, named once for their member tables:
// - JSON names as the tables spell them; replies are matched by exact name, then ignoring case
//   (every record sets JsonIgnoreCase); unknown members are skipped.
// - Value members (integers, booleans, enumerations) are always written; missing in a reply they
//   keep their default, a JSON null makes the reply unreadable.
// - Reference members (texts, records, lists) are left out while null; missing or null both read as null.
// - 64-bit integers are written as decimal text and read from a number or a digit string
//   (platform::JsonInt64AsString); UniversalSdkType travels by name (platform::JsonEnumByName);
//   every other enumeration by number.
// - Members are written in table order.

#include "json/JsonFields.h"

namespace Tandelle::Services::UserAuthService::Wire {

inline constexpr platform::JsonPresence Value = platform::JsonPresence::NeverNull;
inline constexpr platform::JsonPresence Reference = platform::JsonPresence::OmitWhenNull;
// A text inside a value record: left out while null, but a JSON null is refused.
inline constexpr platform::JsonPresence NonNullText = platform::JsonPresence::NeverNull | platform::JsonPresence::OmitWhenNull;

using platform::JsonEnumByName;
using platform::JsonInt64AsString;
using platform::JsonMember;

}  // namespace Tandelle::Services::UserAuthService::Wire
