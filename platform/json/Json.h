/*
 * Converts C++ values to and from JSON by picking a branch from the static type at compile time.
 * WriteJsonValue and ReadJsonValue are the two hubs: records, containers and pointers call back
 * into them for every nested value. Reading parses the text into a document and then fills the
 * target; writing builds a complete document before dumping it. One context per call carries the
 * options and a path that nested scopes extend and cut back, so a failure names its place.
 * Pointers to polymorphic types may leave the static dispatch through a JsonRecordType view, whose
 * untyped functions lead back to the hubs with the concrete type.
 */
#pragma once

// Reading and writing records (see "json/JsonFields.h" for how a record declares its members)
// over nlohmann::ordered_json. Include this only in .cpp files that convert.
//
//     std::string text = platform::ToJson(config);                 // 2-space indent, table order
//     auto config = platform::FromJson<GameConfig>(text, {.ignoreCase = true, .types = &registry});
//
// Writing: members in table order; a member without a value (empty optional, null pointer) is
// written as null unless it is OmitWhenNull; enumerations as numbers unless JsonEnumByName.
// Reading: members missing from the text keep their current values (a record read by FromJson
// starts from its default construction); members the table does not name are skipped; Required
// and NeverNull are enforced; an engaged optional record is filled in place, lists and maps are
// replaced; a null element of a list of records is refused. Numbers are accepted in text form ("12") and texts accept numbers, as lenient
// readers do; everything else that does not fit throws JsonError naming the path.
//
// A custom converter is a type with
//     template <class V> static constexpr bool Converts = std::is_same_v<V, Thing>;
//     static void Write(const Thing&, platform::JsonValue& out, platform::JsonWriteContext&);
//     static void Read(const platform::JsonValue& in, Thing&, platform::JsonReadContext&);
// named in a member's table entry; WriteJsonValue / ReadJsonValue give it the default handling
// of anything nested.

#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "crypto/Guid.h"
#include "json/EnumNames.h"
#include "json/JsonContext.h"
#include "json/JsonError.h"
#include "json/JsonFields.h"
#include "json/OrderedMap.h"

namespace platform {

// Deepest nesting of objects and arrays a parsed document may have (the top level counts 1).
inline constexpr int kMaxJsonDepth = 64;
// Parses a whole document (comments allowed, a leading byte-order mark skipped). Throws JsonError,
// also for a text nested deeper than kMaxJsonDepth.
JsonValue ParseJsonDocument(std::string_view text);
// indent < 0: one line. Invalid UTF-8 in texts comes out as U+FFFD.
std::string DumpJson(const JsonValue& value, int indent = 2);

// The readable (demangled) C++ name of a type, for messages.
std::string JsonTypeName(const std::type_info& type);

// Declared ahead of the helpers because the two sides call each other. The default converter is
// given here only; C++ does not allow the definitions further down to repeat it.
template <class Converter = JsonDefault, class T>
void WriteJsonValue(const T& value, JsonValue& out, JsonWriteContext& context);
template <class Converter = JsonDefault, class T>
void ReadJsonValue(const JsonValue& in, T& value, JsonReadContext& context);

template <class T>
JsonValue ToJsonValue(const T& value, const JsonWriteOptions& options = {}) {
    // Each call starts a context with an empty path. A converter handling something nested should
    // pass its own context to WriteJsonValue instead, or messages would lose the outer part of the
    // path.
    JsonWriteContext context(options);
    JsonValue out;
    WriteJsonValue(value, out, context);
    return out;
}

template <class T>
std::string ToJson(const T& value, const JsonWriteOptions& options = {}) {
    // A document is written as it is, without a copy.
    if constexpr (std::is_same_v<T, JsonValue>) return DumpJson(value, options.indent);
    else return DumpJson(ToJsonValue(value, options), options.indent);
}

template <class T>
void FromJsonValue(const JsonValue& in, T& value, const JsonReadOptions& options = {}) {
    JsonReadContext context(options);
    ReadJsonValue(in, value, context);
}

template <class T>
T FromJsonValue(const JsonValue& in, const JsonReadOptions& options = {}) {
    // Value-initialised, so members absent from the JSON end up with the defaults of T. The
    // overload taking a reference keeps what the caller's object already held.
    T value{};
    FromJsonValue(in, value, options);
    return value;
}

template <class T>
T FromJson(std::string_view text, const JsonReadOptions& options = {}) {
    // A document read as a document is the parse itself rather than a copy of it.
    if constexpr (std::is_same_v<T, JsonValue>) {
        static_cast<void>(options);
        return ParseJsonDocument(text);
    } else {
        return FromJsonValue<T>(ParseJsonDocument(text), options);
    }
}

namespace json_detail {

// Non-template helpers (Json.cpp).
const JsonValue* FindMember(const JsonValue& object, std::string_view name, bool ignoreCase);
std::string KindOf(const JsonValue& value);
// Resolves the "$type" member of `object` when the reader has a resolver and the member is there;
// null otherwise. Fails for a name that is not a registered record type.
const JsonRecordType* DeclaredType(const JsonValue& object, JsonReadContext& context);
[[noreturn]] void FailConvert(const JsonValue& in, const std::type_info& type, JsonReadContext& context);
std::string_view TrimSpace(std::string_view text);

// These traits match the exact templates only. A class derived from std::vector, for instance, is
// not taken for a list and needs a form of its own.
template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T> struct IsMap : std::false_type {};
template <class K, class V, class C, class A> struct IsMap<std::map<K, V, C, A>> : std::true_type {};
template <class K, class V> struct IsMap<OrderedMap<K, V>> : std::true_type {};
template <class T> struct IsSharedPtr : std::false_type {};
template <class T> struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

// Both directions must be callable. An adapter with only Write or only Read counts as none, and
// the type falls through to the later branches of the hubs.
template <class T>
concept HasAdapter = requires(const T& v, T& m, JsonValue& out, const JsonValue& in, JsonWriteContext& w,
                              JsonReadContext& r) {
    JsonAdapter<T>::Write(v, out, w);
    JsonAdapter<T>::Read(in, m, r);
};

// A record may opt in by a static JsonIgnoreCase constant. ReadRecord evaluates this for each
// record type separately, so the setting does not spread to the records nested inside.
template <class T>
constexpr bool RecordIgnoresCase() {
    if constexpr (requires { T::JsonIgnoreCase; }) return T::JsonIgnoreCase;
    else return false;
}

// Looks at the outermost layer of the field itself, before any converter: an engaged optional that
// holds a null document is not nullish, and an empty string or list is not either.
template <class T>
bool IsNullish(const T& value) {
    if constexpr (IsOptional<T>::value) return !value.has_value();
    else if constexpr (IsSharedPtr<T>::value) return value == nullptr;
    else if constexpr (std::is_same_v<T, JsonValue>) return value.is_null();
    else return false;
}

// The end check makes the whole text count: " +12 " gives 12, while "12a" stops after 12 and is
// refused. The plus is removed by hand because from_chars does not accept one. Text too large for
// T comes back as an error code and is refused too.
template <class T>
bool ParseNumberText(std::string_view text, T& out) {
    text = TrimSpace(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc{} && end == text.data() + text.size();
}

template <class T>
void ReadInteger(const JsonValue& in, T& value, JsonReadContext& context) {
    // The library's is_number_integer is also true for unsigned values, so the unsigned case has
    // to come first; read as int64, a value above 2^63 - 1 would change its sign. A value out of
    // range for T leaves the branch and reaches FailConvert.
    if (in.is_number_unsigned()) {
        const auto v = in.get<std::uint64_t>();
        if (std::in_range<T>(v)) { value = static_cast<T>(v); return; }
    } else if (in.is_number_integer()) {
        const auto v = in.get<std::int64_t>();
        if (std::in_range<T>(v)) { value = static_cast<T>(v); return; }
    } else if (in.is_number_float()) {
        const double d = in.get<double>();
        // Whole floats are accepted: 3.0 reads as 3, 3.5 fails. The upper bound is exclusive
        // because the maximum of a 64-bit type has no exact double: for int64 both max and max +
        // 1.0 come out as 2^63, and d < 2^63 is exactly the valid range. For a byte the test is d
        // < 256. Casting a double outside the range would be undefined behaviour.
        if (std::isfinite(d) && d == std::trunc(d) && d >= static_cast<double>(std::numeric_limits<T>::min()) &&
            d < static_cast<double>(std::numeric_limits<T>::max()) + 1.0) {
            value = static_cast<T>(d);
            return;
        }
    } else if (in.is_string()) {
        T parsed{};
        if (ParseNumberText(in.get_ref<const std::string&>(), parsed)) { value = parsed; return; }
    }
    FailConvert(in, typeid(T), context);
}

template <class T>
void ReadFloat(const JsonValue& in, T& value, JsonReadContext& context) {
    if (in.is_number()) { value = in.get<T>(); return; }
    if (in.is_string()) {
        T parsed{};
        if (ParseNumberText(in.get_ref<const std::string&>(), parsed)) { value = parsed; return; }
    }
    FailConvert(in, typeid(T), context);
}

void ReadBool(const JsonValue& in, bool& value, JsonReadContext& context);
void ReadString(const JsonValue& in, std::string& value, JsonReadContext& context);
void ReadGuid(const JsonValue& in, Guid& value, JsonReadContext& context);

template <class E>
void ReadEnum(const JsonValue& in, E& value, JsonReadContext& context) {
    using U = std::underlying_type_t<E>;
    if (in.is_number()) {
        // Reading through the underlying type applies its range check, so 300 fails for a
        // byte-sized enum. A number that fits is taken even if no enumerator has that value.
        U number{};
        ReadInteger(in, number, context);
        value = static_cast<E>(number);
        return;
    }
    if (in.is_string()) {
        if (auto parsed = EnumParse<E>(in.get_ref<const std::string&>(), true)) { value = *parsed; return; }
    }
    FailConvert(in, typeid(E), context);
}

// Falls back to the number when the type has no names or this particular value has none, so
// writing an unnamed value does not fail.
template <class E>
void WriteEnumByName(E value, JsonValue& out) {
    if constexpr (NamedEnum<E>) {
        if (auto name = EnumName(value)) { out = std::string(*name); return; }
    }
    out = static_cast<std::underlying_type_t<E>>(value);
}

// JSON keys are texts, so other key types need a text form; ParseKey is the counterpart for
// reading. The sizeof(K) == 0 condition depends on K, which delays the assertion until an
// unsupported key type is really used.
template <class K>
std::string KeyText(const K& key) {
    if constexpr (std::is_same_v<K, std::string>) return key;
    else if constexpr (std::is_enum_v<K>) {
        if constexpr (NamedEnum<K>) {
            if (auto name = EnumName(key)) return std::string(*name);
        }
        return std::to_string(static_cast<std::underlying_type_t<K>>(key));
    } else if constexpr (std::is_integral_v<K>) return std::to_string(key);
    else if constexpr (std::is_same_v<K, Guid>) return key.ToString();
    else static_assert(sizeof(K) == 0, "unsupported JSON map key type");
}

template <class K>
K ParseKey(const std::string& text, JsonReadContext& context) {
    if constexpr (std::is_same_v<K, std::string>) return text;
    else {
        // Wraps the key as a JSON text so that the ordinary value readers apply with their rules
        // and messages: for an integer key "12" gives 12, and "x" fails with the path of that
        // entry.
        const JsonValue asText = text;
        K key{};
        if constexpr (std::is_enum_v<K>) ReadEnum(asText, key, context);
        else if constexpr (std::is_integral_v<K>) ReadInteger(asText, key, context);
        else if constexpr (std::is_same_v<K, Guid>) ReadGuid(asText, key, context);
        else static_assert(sizeof(K) == 0, "unsupported JSON map key type");
        return key;
    }
}

template <class T>
void WriteRecord(const T& record, JsonValue& out, JsonWriteContext& context) {
    // Set before the members are visited, so a record whose members are all omitted still comes
    // out as {} and not as null.
    out = JsonValue::object();
    std::apply(
        [&](const auto&... member) {
            (
                [&] {
                    const auto& value = record.*(member.member);
                    // The return leaves only the lambda for this member; the fold goes on with the
                    // next one. As this test comes first, a null member marked OmitWhenNull is
                    // left out even if it is also Required and NeverNull.
                    if (HasPresence(member.presence, JsonPresence::OmitWhenNull) && IsNullish(value)) return;
                    JsonPath::Scope scope(context.Path(), member.name);
                    if (HasPresence(member.presence, JsonPresence::Required) &&
                        HasPresence(member.presence, JsonPresence::NeverNull) && IsNullish(value))
                        context.Fail("Cannot write a null value for property '" + std::string(member.name) +
                                     "'. Property requires a value.");
                    using Converter = typename std::remove_cvref_t<decltype(member)>::ConverterType;
                    // Indexing inserts the member as null and the nested call then fills it.
                    // Members keep insertion order, which is how the table order reaches the text.
                    // The reference stays valid because the nested call writes only inside it.
                    WriteJsonValue<Converter>(value, out[std::string(member.name)], context);
                }(),
                ...);
        },
        T::JsonMembers());
}

// Fills the record in place, in table order. When a member fails, those before it have already
// been changed, so a caller that needs all or nothing should read into a fresh object.
template <class T>
void ReadRecord(const JsonValue& in, T& record, JsonReadContext& context) {
    // A null resets the record to its defaults. An optional or a pointer deals with null before it
    // gets here, and a list refuses null for plain record elements.
    if (in.is_null()) {
        record = T{};
        return;
    }
    if (!in.is_object()) FailConvert(in, typeid(T), context);
    // The object already exists as a T, so a declared type must be exactly T; even a derived type
    // is refused. Only ReadPointer can create another type. Without a resolver DeclaredType
    // returns null and the check is skipped.
    if (const JsonRecordType* declared = DeclaredType(in, context); declared && declared->Type() != typeid(T))
        context.Fail("Type specified in JSON '" + declared->Name() + "' is not compatible with '" +
                     JsonTypeName(typeid(T)) + "'.");
    const bool ignoreCase = context.Options().ignoreCase || RecordIgnoresCase<T>();
    std::apply(
        [&](const auto&... member) {
            (
                [&] {
                    const JsonValue* found = FindMember(in, member.name, ignoreCase);
                    if (!found) {
                        // Checked before the scope opens, so the path names the record that lacks
                        // the member. The null check below runs inside the scope, and its path
                        // includes the member.
                        if (HasPresence(member.presence, JsonPresence::Required))
                            context.Fail("Required property '" + std::string(member.name) + "' not found in JSON.");
                        return;
                    }
                    JsonPath::Scope scope(context.Path(), member.name);
                    if (found->is_null() && HasPresence(member.presence, JsonPresence::NeverNull))
                        context.Fail("Required property '" + std::string(member.name) + "' expects a non-null value.");
                    using Converter = typename std::remove_cvref_t<decltype(member)>::ConverterType;
                    // The converter comes from the member's table entry, not from the caller: a
                    // converter given for a list of records does not reach the members of those
                    // records.
                    ReadJsonValue<Converter>(*found, record.*(member.member), context);
                }(),
                ...);
        },
        T::JsonMembers());
}

// A polymorphic base uses dynamic_cast, which also works through virtual inheritance and throws
// std::bad_cast if the object is not a T. Otherwise the cast is unchecked, and the caller must
// pass an object that really is a T.
template <class T, class Base>
T& Downcast(Base* base) {
    if constexpr (std::is_same_v<T, Base>) return *base;
    else if constexpr (std::is_polymorphic_v<Base>) return dynamic_cast<T&>(*base);
    else return static_cast<T&>(*base);
}

template <class T, class Base>
JsonRecordType::View MakeView() {
    static_assert(std::is_base_of_v<Base, T>, "a record type is registered only as itself or one of its bases");
    return JsonRecordType::View{
        std::type_index(typeid(Base)),
        []() -> std::shared_ptr<void> {
            // Converted to Base before the type is erased, so the void pointer holds the address
            // of the Base part, which can differ from that of T under multiple inheritance. The
            // read and write functions cast back to Base and rely on this. The shared_ptr still
            // destroys the object as a T.
            std::shared_ptr<Base> object = std::make_shared<T>();
            return object;
        },
        [](void* object, const JsonValue& in, JsonReadContext& context) {
            ReadJsonValue(in, Downcast<T>(static_cast<Base*>(object)), context);
        },
        [](const void* object, JsonValue& out, JsonWriteContext& context) {
            // Downcast takes a non-const pointer, so const is removed for the call and put back on
            // the result; nothing is modified. With T now the static type, the hub takes the
            // branch for T itself.
            WriteJsonValue(static_cast<const T&>(Downcast<T>(const_cast<Base*>(static_cast<const Base*>(object)))), out,
                           context);
        }};
}

template <class Converter, class U>
void WritePointer(const std::shared_ptr<U>& pointer, JsonValue& out, JsonWriteContext& context) {
    if (!pointer) {
        out = nullptr;
        return;
    }
    if constexpr (std::is_polymorphic_v<U>) {
        const U& object = *pointer;
        const std::type_info& dynamicType = typeid(object);
        // An object whose dynamic type is exactly U needs no registration and is written below
        // with the member's converter. A derived object must be known to the resolver and
        // registered for U, otherwise writing fails instead of dropping its extra members.
        if (dynamicType != typeid(U)) {
            const JsonTypeResolver* types = context.Options().types;
            const JsonRecordType* type = types ? types->FindJsonType(std::type_index(dynamicType)) : nullptr;
            const JsonRecordType::View* view = type ? type->As(typeid(U)) : nullptr;
            if (!view)
                context.Fail("Cannot write '" + JsonTypeName(dynamicType) + "' as '" + JsonTypeName(typeid(U)) +
                             "': it is not a registered record type.");
            // The pointer must be turned to void from U, because the view found for U casts it
            // back to exactly that type. The view uses the default conversion, not Converter.
            view->write(static_cast<const void*>(pointer.get()), out, context);
            return;
        }
    }
    // An abstract U cannot be the dynamic type of an object, so the block above has already
    // returned or thrown; the condition only keeps this call from being compiled.
    if constexpr (!std::is_abstract_v<U>) WriteJsonValue<Converter>(*pointer, out, context);
}

template <class Converter, class U>
void ReadPointer(const JsonValue& in, std::shared_ptr<U>& pointer, JsonReadContext& context) {
    if (in.is_null()) {
        pointer.reset();
        return;
    }
    if constexpr (std::is_polymorphic_v<U>) {
        // Only an object can carry "$type". Any other kind goes on to the code below, where an
        // abstract U fails and a concrete one is read by its own rules.
        if (in.is_object()) {
            if (const JsonRecordType* declared = DeclaredType(in, context)) {
                const JsonRecordType::View* view = declared->As(typeid(U));
                if (!view)
                    context.Fail("Type specified in JSON '" + declared->Name() + "' is not compatible with '" +
                                 JsonTypeName(typeid(U)) + "'.");
                std::shared_ptr<void> object = view->create();
                // If the declared type is a record, its ReadRecord resolves "$type" once more and
                // the check passes, since the object was created as that very type.
                view->read(object.get(), in, context);
                // Valid because the view was chosen for U, so create stored a U address. The
                // assignment comes after the read: if that throws, the caller's pointer still
                // refers to its old object.
                pointer = std::static_pointer_cast<U>(object);
                return;
            }
        }
    }
    if constexpr (std::is_abstract_v<U>) {
        context.Fail("Could not create an instance of '" + JsonTypeName(typeid(U)) +
                     "': it is abstract and the JSON names no registered \"$type\".");
    } else {
        // Builds a new object even when the pointer already holds one, so other owners of the old
        // object do not see it change. This differs from an optional, whose value is filled in
        // place.
        auto object = std::make_shared<U>();
        ReadJsonValue<Converter>(in, *object, context);
        pointer = std::move(object);
    }
}

}  // namespace json_detail

template <class Converter, class T>
void WriteJsonValue(const T& value, JsonValue& out, JsonWriteContext& context) {
    using namespace json_detail;
    // The order of branches is the precedence: converter, then adapter, then the built-in forms. A
    // converter that does not cover T itself is handed on by optionals, pointers, lists and map
    // values, so one that covers std::int64_t turns a list of 1 and 2 into ["1","2"].
    if constexpr (std::is_same_v<Converter, JsonInt64AsString> && Converter::template Converts<T>) {
        out = std::to_string(value);
    } else if constexpr (std::is_same_v<Converter, JsonEnumByName> && Converter::template Converts<T>) {
        WriteEnumByName(value, out);
    } else if constexpr (Converter::template Converts<T>) {
        Converter::Write(value, out, context);
    } else if constexpr (HasAdapter<T>) {
        JsonAdapter<T>::Write(value, out, context);
    } else if constexpr (std::is_same_v<T, JsonValue>) {
        out = value;
    } else if constexpr (IsOptional<T>::value) {
        if (value) WriteJsonValue<Converter>(*value, out, context);
        else out = nullptr;
    } else if constexpr (IsSharedPtr<T>::value) {
        WritePointer<Converter>(value, out, context);
    } else if constexpr (IsVector<T>::value) {
        out = JsonValue::array();
        std::size_t index = 0;
        for (const auto& item : value) {
            JsonPath::Scope scope(context.Path(), index++);
            JsonValue element;
            // The cast matters for std::vector<bool>, whose iterators may yield a proxy instead of
            // a bool; without it the hub could be chosen for the proxy type. For other lists it
            // refers to the item without a copy.
            WriteJsonValue<Converter>(static_cast<const typename T::value_type&>(item), element, context);
            out.push_back(std::move(element));
        }
    } else if constexpr (IsMap<T>::value) {
        out = JsonValue::object();
        for (const auto& [key, item] : value) {
            const std::string name = KeyText(key);
            JsonPath::Scope scope(context.Path(), name);
            WriteJsonValue<Converter>(item, out[name], context);
        }
    } else if constexpr (JsonRecord<T>) {
        WriteRecord(value, out, context);
    } else if constexpr (std::is_same_v<T, bool>) {
        out = value;
    } else if constexpr (std::is_enum_v<T>) {
        out = static_cast<std::underlying_type_t<T>>(value);
    } else if constexpr (std::is_arithmetic_v<T>) {
        out = value;
    } else if constexpr (std::is_same_v<T, std::string>) {
        out = value;
    } else if constexpr (std::is_same_v<T, Guid>) {
        out = value.ToString();
    } else {
        static_assert(sizeof(T) == 0, "no JSON form for this type: give it JsonMembers, a converter or a JsonAdapter");
    }
}

template <class Converter, class T>
void ReadJsonValue(const JsonValue& in, T& value, JsonReadContext& context) {
    using namespace json_detail;
    if constexpr (std::is_same_v<Converter, JsonInt64AsString> && Converter::template Converts<T>) {
        // ReadInteger takes numbers as well as texts, so both 5 and "5" are accepted for a member
        // that is written as text.
        ReadInteger(in, value, context);
    } else if constexpr (std::is_same_v<Converter, JsonEnumByName> && Converter::template Converts<T>) {
        ReadEnum(in, value, context);
    } else if constexpr (Converter::template Converts<T>) {
        Converter::Read(in, value, context);
    } else if constexpr (HasAdapter<T>) {
        JsonAdapter<T>::Read(in, value, context);
    } else if constexpr (std::is_same_v<T, JsonValue>) {
        value = in;
    } else if constexpr (IsOptional<T>::value) {
        if (in.is_null()) {
            value.reset();
        } else {
            // An empty optional gets a default value to fill. If the read then fails, the optional
            // stays engaged with whatever was read so far.
            if (!value) value.emplace();
            ReadJsonValue<Converter>(in, *value, context);
        }
    } else if constexpr (IsSharedPtr<T>::value) {
        ReadPointer<Converter>(in, value, context);
    } else if constexpr (IsVector<T>::value) {
        if (in.is_null()) {
            value.clear();
            return;
        }
        if (!in.is_array()) FailConvert(in, typeid(T), context);
        // Elements collect in a local list that replaces the target only after the last one has
        // been read, so a failing element leaves the old list as it was. Maps below work the same
        // way.
        T items;
        items.reserve(in.size());
        using Item = typename T::value_type;
        for (std::size_t i = 0; i < in.size(); ++i) {
            JsonPath::Scope scope(context.Path(), i);
            // An element is a record under its own rules: null is no record, never a blank one.
            if constexpr (JsonRecord<Item> && !Converter::template Converts<Item> && !HasAdapter<Item>)
                if (in[i].is_null()) FailConvert(in[i], typeid(Item), context);
            Item item{};
            ReadJsonValue<Converter>(in[i], item, context);
            items.push_back(std::move(item));
        }
        value = std::move(items);
    } else if constexpr (IsMap<T>::value) {
        if (in.is_null()) {
            value.clear();
            return;
        }
        if (!in.is_object()) FailConvert(in, typeid(T), context);
        T items;
        for (auto it = in.begin(); it != in.end(); ++it) {
            JsonPath::Scope scope(context.Path(), it.key());
            auto key = ParseKey<typename T::key_type>(it.key(), context);
            typename T::mapped_type item{};
            ReadJsonValue<Converter>(it.value(), item, context);
            // Different texts can parse to the same key: for an integer key "1" and "01" are both
            // 1, and in a std::map the later value wins.
            items.insert_or_assign(std::move(key), std::move(item));
        }
        value = std::move(items);
    } else if constexpr (JsonRecord<T>) {
        ReadRecord(in, value, context);
    } else if constexpr (std::is_same_v<T, bool>) {
        // Has to come before the integral branch, because bool is an integral type in C++ and
        // would otherwise end up in ReadInteger.
        ReadBool(in, value, context);
    } else if constexpr (std::is_enum_v<T>) {
        ReadEnum(in, value, context);
    } else if constexpr (std::is_integral_v<T>) {
        ReadInteger(in, value, context);
    } else if constexpr (std::is_floating_point_v<T>) {
        ReadFloat(in, value, context);
    } else if constexpr (std::is_same_v<T, std::string>) {
        ReadString(in, value, context);
    } else if constexpr (std::is_same_v<T, Guid>) {
        ReadGuid(in, value, context);
    } else {
        static_assert(sizeof(T) == 0, "no JSON form for this type: give it JsonMembers, a converter or a JsonAdapter");
    }
}

// Registers T as itself and as each listed base; As later searches these views, and a pointer to a
// base not listed here is refused. Each view instantiates both hubs for T, so T needs a JSON form
// for reading and writing, and make_shared needs it to be default-constructible.
template <class T, class... Bases>
JsonRecordType JsonRecordType::Of(std::string name) {
    std::vector<View> views{json_detail::MakeView<T, T>(), json_detail::MakeView<T, Bases>()...};
    return JsonRecordType(std::move(name), std::type_index(typeid(T)), std::move(views));
}

}  // namespace platform
