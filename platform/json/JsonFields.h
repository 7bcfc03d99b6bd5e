#pragma once

// The member table of a JSON record: the one place that says how a record looks on the wire.
// This header is light (no JSON library), so record headers include it freely; the reading and
// writing machinery is in "json/Json.h", included only by the .cpp files that convert.
//
// A record is a class with a static JsonMembers() returning a tuple of JsonMember entries, in
// the order the members are written:
//
//     struct AdConfig {
//         AdType adType{};
//         std::optional<std::string> adName;
//         std::int64_t amount = 0;
//
//         static constexpr auto JsonMembers() {
//             using platform::JsonMember;
//             return std::tuple{
//                 JsonMember("adType", &AdConfig::adType, platform::JsonEnumByName{}),
//                 JsonMember("adName", &AdConfig::adName, platform::JsonPresence::OmitWhenNull),
//                 JsonMember("amount", &AdConfig::amount, platform::JsonInt64AsString{}),
//             };
//         }
//     };
//
// A derived record lists its base's members with std::tuple_cat(Base::JsonMembers(), std::tuple{...}).
// Members missing from the text keep the values the record was constructed with; members the
// table does not name are skipped. A record whose members are matched ignoring case declares
// `static constexpr bool JsonIgnoreCase = true;` (or the reader asks for it in JsonReadOptions).
//
// Value kinds: bool, integers, floating point, std::string, enumerations (numbers; names are read
// too when the enumeration has EnumMembers), platform::Guid (text), nested records,
// std::optional, std::vector, std::map / platform::OrderedMap (keys: text, enumerations by
// name, integers), std::shared_ptr (null <-> null; a pointer to a polymorphic base is read by
// "$type" through a JsonTypeResolver), and any type with a platform::JsonAdapter.

#include <string_view>
#include <tuple>
#include <type_traits>

namespace platform {

// How a member may be absent or null. Flags combine with |.
enum class JsonPresence : unsigned {
    Optional = 0,            // may be missing or null when read; written as null when it holds none
    Required = 1u << 0,      // must be present when read (null allowed unless NeverNull)
    NeverNull = 1u << 1,     // a null is refused when read
    OmitWhenNull = 1u << 2,  // not written at all while it holds no value
    Always = Required | NeverNull,  // also refused when written while it holds no value
};

constexpr JsonPresence operator|(JsonPresence a, JsonPresence b) {
    return static_cast<JsonPresence>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool HasPresence(JsonPresence set, JsonPresence flag) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(flag)) != 0;
}

// Converters. A converter applies to the innermost value of a member that it Converts: for a
// member of type std::optional<std::vector<std::int64_t>>, JsonInt64AsString applies to each
// integer. Custom converters follow the same shape (see "json/Json.h").
struct JsonDefault {
    template <class V>
    static constexpr bool Converts = false;
};

// 64-bit integers as decimal text; numbers are accepted too when read.
struct JsonInt64AsString {
    template <class V>
    static constexpr bool Converts = std::is_integral_v<V> && !std::is_same_v<V, bool> && sizeof(V) == 8;
};

// Enumerations as member names (numbers for values that are no member); read ignoring case,
// numbers accepted.
struct JsonEnumByName {
    template <class V>
    static constexpr bool Converts = std::is_enum_v<V>;
};

template <class Owner, class Member, class Converter>
struct JsonMemberInfo {
    using OwnerType = Owner;
    using MemberType = Member;
    using ConverterType = Converter;

    std::string_view name;
    Member Owner::*member;
    JsonPresence presence;
};

template <class Owner, class Member>
constexpr auto JsonMember(std::string_view name, Member Owner::*member,
                          JsonPresence presence = JsonPresence::Optional) {
    return JsonMemberInfo<Owner, Member, JsonDefault>{name, member, presence};
}

template <class Owner, class Member, class Converter>
    requires(!std::is_same_v<Converter, JsonPresence>)
constexpr auto JsonMember(std::string_view name, Member Owner::*member, Converter) {
    return JsonMemberInfo<Owner, Member, Converter>{name, member, JsonPresence::Optional};
}

template <class Owner, class Member, class Converter>
constexpr auto JsonMember(std::string_view name, Member Owner::*member, JsonPresence presence, Converter) {
    return JsonMemberInfo<Owner, Member, Converter>{name, member, presence};
}

template <class T>
concept JsonRecord = requires { T::JsonMembers(); };

// Extension point for value types declared elsewhere (a date-time, a decimal): specialise
// with static Write(const T&, JsonValue&, JsonWriteContext&) and
// Read(const JsonValue&, T&, JsonReadContext&), declared next to T and defined in a .cpp.
// The specialisation must be visible wherever T is converted.
template <class T>
struct JsonAdapter;

}  // namespace platform
