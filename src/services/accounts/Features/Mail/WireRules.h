#pragma once

// How the members of the mail-box service's records travel, named once for their member tables:
// - JSON names as the tables spell them; replies are matched by exact name, then ignoring case;
//   unknown members are skipped.
// - Value members (numbers, booleans, enumerations, GUIDs, date-times) are always written; missing in
//   a reply they keep their zero value, a JSON null makes the reply unreadable.
// - Reference members (texts, lists, maps, records, an optional date-time) are left out while none;
//   missing or null both read as none.
// - 64-bit integers and enumerations are plain JSON numbers; GUIDs lower-case hyphenated text;
//   date-times ISO 8601 text with their UTC offset (the platform adapter of DateTimeOffset).
// - Members are written in table order.

#include "json/JsonDateTimeOffset.h"
#include "json/JsonFields.h"

namespace Tandelle::MailService::V1::Wire {

inline constexpr platform::JsonPresence Value = platform::JsonPresence::NeverNull;
inline constexpr platform::JsonPresence Reference = platform::JsonPresence::OmitWhenNull;

using platform::JsonMember;

}  // namespace Tandelle::MailService::V1::Wire
