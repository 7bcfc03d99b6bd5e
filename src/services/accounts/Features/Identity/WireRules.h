#pragma once

// How the members of the identity-verification service's records travel, named once for their
// member tables:
// - JSON names as the tables spell them; replies are matched by exact name, then ignoring case.
// - MayBeAbsent: a number or enumeration is always written, a text is left out while none; read, the
//   member may be missing, a JSON null makes the reply unreadable.
// - Required: read, the member must be there and not null. MayBeNull: missing or null read as none.
// - Integers (64-bit included) are plain JSON numbers; the two enumerations travel as their exact
//   member names (EnumText). A value that does not read is reported by its kind only: these records
//   carry personal data, which never goes into a failure message.
// - Members are written in table order.

#include <cstdint>
#include <type_traits>

#include "json/JsonContext.h"
#include "json/JsonFields.h"

namespace Tandelle::Idcheck::V1 {

enum class ValidateStatus : std::int32_t;
enum class EventType : std::int32_t;

namespace Wire {

inline constexpr platform::JsonPresence MayBeAbsent = platform::JsonPresence::NeverNull;
inline constexpr platform::JsonPresence MayBeAbsentText =
    platform::JsonPresence::NeverNull | platform::JsonPresence::OmitWhenNull;
inline constexpr platform::JsonPresence Required = platform::JsonPresence::Always;
inline constexpr platform::JsonPresence MayBeNull = platform::JsonPresence::OmitWhenNull;

using platform::JsonMember;

// 32- and 64-bit integers as JSON numbers (numeric text is read too).
struct Number {
    template <class V>
    static constexpr bool Converts = std::is_same_v<V, std::int32_t> || std::is_same_v<V, std::int64_t>;

    static void Write(std::int64_t value, platform::JsonValue& out, platform::JsonWriteContext&);
    static void Read(const platform::JsonValue& in, std::int32_t& value, platform::JsonReadContext& context);
    static void Read(const platform::JsonValue& in, std::int64_t& value, platform::JsonReadContext& context);
};

// The enumerations by member name, letter case as listed; a number or any other text does not read.
struct EnumText {
    template <class V>
    static constexpr bool Converts = std::is_same_v<V, ValidateStatus> || std::is_same_v<V, EventType>;

    static void Write(ValidateStatus value, platform::JsonValue& out, platform::JsonWriteContext&);
    static void Write(EventType value, platform::JsonValue& out, platform::JsonWriteContext&);
    static void Read(const platform::JsonValue& in, ValidateStatus& value, platform::JsonReadContext& context);
    static void Read(const platform::JsonValue& in, EventType& value, platform::JsonReadContext& context);
};

}  // namespace Wire

}  // namespace Tandelle::Idcheck::V1
