/*
 * Converts the values that need more than the general record code: integers, enumeration names and
 * the two stored identities. Number and EnumText report a failure through FailKind, which names
 * the JSON kind and the wanted type but not the value. For an identity, the general code handles
 * the declared members first; ReadIdentity then collects the others as JSON text, and
 * WriteIdentity parses that text and adds it to the output. IsDeclared draws the line between the
 * two groups from the record's own table.
 */
#include "services/accounts/Features/Identity/WireRules.h"

#include <string>
#include <vector>

#include "json/Json.h"
#include "text/Utf16.h"
#include "services/accounts/Features/Identity/IdcheckRecords.h"

namespace Tandelle::Idcheck::V1 {

namespace {

using platform::JsonReadContext;
using platform::JsonValue;
using platform::JsonWriteContext;

// The failure of a value that does not read: its kind and the wanted type, never the value.
[[noreturn]] void FailKind(const JsonValue& in, const std::type_info& type, const JsonReadContext& context) {
    context.Fail("Error converting value of kind " + platform::json_detail::KindOf(in) + " to type '" +
                 platform::JsonTypeName(type) + "'.");
}

template <class T>
void ReadNumber(const JsonValue& in, T& value, JsonReadContext& context) {
    // A JsonError from ReadInteger is replaced, not passed on, so whatever its message says about
    // the value goes no further.
    try {
        platform::json_detail::ReadInteger(in, value, context);
    } catch (const platform::JsonError&) {
        FailKind(in, typeid(T), context);
    }
}

template <class E>
void WriteName(E value, JsonValue& out) {
    // A value outside the enumeration has no name and is written as its number, for example 7.
    // ReadName takes text only, so that output does not read back.
    if (const auto name = platform::EnumName(value)) out = std::string(*name);
    else out = static_cast<std::underlying_type_t<E>>(value);
}

template <class E>
void ReadName(const JsonValue& in, E& value, JsonReadContext& context) {
    // The number 1 is not accepted for PASS; only the text "PASS" is.
    if (in.is_string()) {
        const std::string& text = in.get_ref<const std::string&>();
        for (const auto& member : EnumMembers(E{}))
            if (member.name == text) {
                value = member.value;
                return;
            }
    }
    // Reached for a value that is not text as well as for an unlisted name; the target keeps its
    // earlier value in both cases.
    FailKind(in, typeid(E), context);
}

// The names the record declares; a member of the object that matches none is an additional property.
template <class T>
std::vector<std::string_view> DeclaredNames() {
    // The tuple is a temporary, so the views stay valid only because the names come from string
    // literals and not from storage inside the tuple.
    return std::apply([](const auto&... member) { return std::vector<std::string_view>{member.name...}; },
                      T::JsonMembers());
}

template <class T>
bool IsDeclared(std::string_view name, bool ignoreCase) {
    // Built once for each record type, on the first call, and only read afterwards.
    static const std::vector<std::string_view> names = DeclaredNames<T>();
    for (const std::string_view declared : names)
        if (declared == name || (ignoreCase && platform::EqualsIgnoreCase(declared, name))) return true;
    return false;
}

template <class T>
void ReadIdentity(const JsonValue& in, T& value, JsonReadContext& context) {
    // Runs first, so a reply that lacks a required member throws before AdditionalProperties is
    // touched.
    platform::json_detail::ReadRecord(in, value, context);
    AdditionalPropertiesMap extra;
    if (in.is_object()) {
        // The declared test uses the reader's own case setting. When case is ignored, "Birthday"
        // has already filled the birthday field and must not be kept a second time as an extra.
        const bool ignoreCase = context.Options().ignoreCase;
        for (auto it = in.begin(); it != in.end(); ++it)
            if (!IsDeclared<T>(it.key(), ignoreCase)) extra.insert_or_assign(it.key(), platform::DumpJson(it.value(), -1));
    }
    // Replaces the whole map, so reusing a record leaves no extras from an earlier read.
    value.AdditionalProperties = std::move(extra);
}

template <class T>
void WriteIdentity(const T& value, JsonValue& out, JsonWriteContext& context) {
    platform::json_detail::WriteRecord(value, out, context);
    for (const auto& [name, text] : value.AdditionalProperties) {
        // The comparison is exact here, because JSON keys that differ in case are different keys:
        // an extra named "Birthday" is still written.
        if (IsDeclared<T>(name, false)) continue;  // a declared member is written once, from its field
        // The stored text has to be complete JSON, so a string needs its own quotes: "\"abc\"",
        // not "abc".
        out[name] = platform::ParseJsonDocument(text);
    }
}

}  // namespace

namespace Wire {

// One overload serves both widths, since a 32-bit value widens to 64 bits without loss. Reading
// needs two, because the reference must match the field's type.
void Number::Write(std::int64_t value, JsonValue& out, JsonWriteContext&) { out = value; }
void Number::Read(const JsonValue& in, std::int32_t& value, JsonReadContext& context) { ReadNumber(in, value, context); }
void Number::Read(const JsonValue& in, std::int64_t& value, JsonReadContext& context) { ReadNumber(in, value, context); }

void EnumText::Write(ValidateStatus value, JsonValue& out, JsonWriteContext&) { WriteName(value, out); }
void EnumText::Write(EventType value, JsonValue& out, JsonWriteContext&) { WriteName(value, out); }
void EnumText::Read(const JsonValue& in, ValidateStatus& value, JsonReadContext& context) { ReadName(in, value, context); }
void EnumText::Read(const JsonValue& in, EventType& value, JsonReadContext& context) { ReadName(in, value, context); }

}  // namespace Wire

}  // namespace Tandelle::Idcheck::V1

namespace platform {

using Tandelle::Idcheck::V1::UserIdentity;
using Tandelle::Idcheck::V1::VNUserIdentity;

// The record type selects the instantiation of WriteIdentity, so both identities follow the same
// rules and differ only in their tables.
void JsonAdapter<UserIdentity>::Write(const UserIdentity& value, JsonValue& out, JsonWriteContext& context) {
    Tandelle::Idcheck::V1::WriteIdentity(value, out, context);
}
void JsonAdapter<UserIdentity>::Read(const JsonValue& in, UserIdentity& value, JsonReadContext& context) {
    Tandelle::Idcheck::V1::ReadIdentity(in, value, context);
}
void JsonAdapter<VNUserIdentity>::Write(const VNUserIdentity& value, JsonValue& out, JsonWriteContext& context) {
    Tandelle::Idcheck::V1::WriteIdentity(value, out, context);
}
void JsonAdapter<VNUserIdentity>::Read(const JsonValue& in, VNUserIdentity& value, JsonReadContext& context) {
    Tandelle::Idcheck::V1::ReadIdentity(in, value, context);
}

}  // namespace platform
