#pragma once

// How the members of the online services' records travel (server time, questionnaires,
// announcements, gift codes, configurator, agreements), named once for their member tables:
// - JSON names as the tables spell them; replies are matched by exact name, then ignoring case;
//   unknown members are skipped. Requests are written compact, in table order.
// - Value members (booleans, numbers, enumerations, GUIDs, start times) keep their default when
//   missing; a JSON null makes the reply unreadable.
// - Nullable members (texts, lists, end times) read missing or null as none and are left out of a
//   request while they hold none.
// - Required members must hold a value when written: a request without one fails before sending.
// - Enumerations travel as numbers, GUIDs as lower-case hyphenated text, times as ISO 8601 text
//   with their offset.

#include "json/JsonFields.h"

namespace Tandelle::Services::Core::Features::Wire {

inline constexpr platform::JsonPresence Value = platform::JsonPresence::NeverNull;
inline constexpr platform::JsonPresence Nullable = platform::JsonPresence::OmitWhenNull;
inline constexpr platform::JsonPresence Required = platform::JsonPresence::Always;

using platform::JsonMember;

}  // namespace Tandelle::Services::Core::Features::Wire
