#pragma once

// How the members of the mail-box service's records travel, named once for their member tables:
// - JSON names as the tables spell them; replies are matched by exact name, then ignoring case;
//   unknown members are skipped.
// - Value members (numbers, booleans, enumerations, GUIDs, date-times) are always written; missing in
//   a reply they keep their zero value, a JSON null makes the reply unreadable.
// - Reference members (texts, lists, maps, records, an optional date-time) are left out while none;
//   missing or null both read as none.
// - 64-bit integers and enumerations are plain JSON numbers; GUIDs lower-case hyphenated text;
//   date-times ISO 8601 text with their UTC offset (DateTimeText).
// - Members are written in table order.

#include <type_traits>

#include "json/JsonContext.h"
#include "json/JsonFields.h"
#include "text/DateTimeOffset.h"

namespace Tandelle::MailService::V1::Wire {

inline constexpr platform::JsonPresence Value = platform::JsonPresence::NeverNull;
inline constexpr platform::JsonPresence Reference = platform::JsonPresence::OmitWhenNull;

using platform::JsonMember;

// "2024-05-01T08:00:00+08:00"; a text without an offset, or out of range, does not read.
struct DateTimeText {
    template <class V>
    static constexpr bool Converts = std::is_same_v<V, platform::DateTimeOffset>;

    static void Write(const platform::DateTimeOffset& value, platform::JsonValue& out, platform::JsonWriteContext&);
    static void Read(const platform::JsonValue& in, platform::DateTimeOffset& value, platform::JsonReadContext& context);
};

}  // namespace Tandelle::MailService::V1::Wire
