#pragma once

// How the members of the payment service's records travel, named once for their member tables:
// - JSON names as the tables spell them; replies are matched by exact name, then ignoring case;
//   unknown members are skipped; members are written in table order.
// - Required: always written; a reply without it, or with a null, is unreadable.
// - NeverNull: always written; may be missing from a reply (the field keeps its zero), but a null
//   is refused.
// - Optional: left out while none; missing or null both read as none.
// - 64-bit integers are written as decimal text and read from a number or a digit string
//   (platform::JsonInt64AsString); 32-bit integers and enumerations travel as numbers; GUIDs as
//   lower-case hyphenated text; date-times as ISO 8601 text with the offset.

#include "json/JsonDateTimeOffset.h"
#include "json/JsonFields.h"

namespace Tandelle::Payment::V1::Wire {

inline constexpr platform::JsonPresence Required = platform::JsonPresence::Always;
inline constexpr platform::JsonPresence NeverNull = platform::JsonPresence::NeverNull;
inline constexpr platform::JsonPresence Optional = platform::JsonPresence::OmitWhenNull;

using platform::JsonInt64AsString;
using platform::JsonMember;

}  // namespace Tandelle::Payment::V1::Wire
