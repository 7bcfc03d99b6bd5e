#pragma once

// Converters of the REST clients' member tables. NumericDictionaryConverter needs the JSON
// machinery: include this header in .cpp files that convert.

#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "json/Json.h"
#include "json/OrderedMap.h"

namespace Tandelle::Services::Core {

namespace converter_detail {

template <class V>
constexpr bool PlainLong = std::is_integral_v<V> && std::is_signed_v<V> && sizeof(V) == 8;
template <class V>
constexpr bool NullableLong = false;
template <class V>
constexpr bool NullableLong<std::optional<V>> = PlainLong<V>;

}  // namespace converter_detail

// Signed 64-bit integers written as JSON strings of their decimal digits. Only the plain type: a
// nullable one goes as a JSON number (or null), unlike platform::JsonInt64AsString, which reaches
// through to the value. Reading is the reader's own rule: numbers and numeric strings alike.
struct LongToStringConverter {
    template <class V>
    static constexpr bool Converts = converter_detail::PlainLong<V> || converter_detail::NullableLong<V>;

    template <class V>
    static void Write(const V& value, platform::JsonValue& out, platform::JsonWriteContext& context) {
        if constexpr (converter_detail::PlainLong<V>) out = std::to_string(value);
        else platform::WriteJsonValue<platform::JsonDefault>(value, out, context);
    }
    template <class V>
    static void Read(const platform::JsonValue& in, V& value, platform::JsonReadContext& context) {
        platform::ReadJsonValue<platform::JsonDefault>(in, value, context);
    }
};
using ValueToStringConverter = LongToStringConverter;

namespace converter_detail {

template <class K>
constexpr bool IsNumericKey = std::is_enum_v<K> || (std::is_integral_v<K> && !std::is_same_v<K, bool>);

template <class M>
struct KeyedMap : std::false_type {};
template <class K, class V, class C, class A>
struct KeyedMap<std::map<K, V, C, A>> : std::bool_constant<IsNumericKey<K>> {};
template <class K, class V>
struct KeyedMap<platform::OrderedMap<K, V>> : std::bool_constant<IsNumericKey<K>> {};

}  // namespace converter_detail

// Dictionaries keyed by an enumeration (by member name; read by name in any case or by number)
// or an integer (in decimal). Values go as the clients' other members do: 64-bit integers as text.
struct NumericDictionaryConverter {
    template <class V>
    static constexpr bool Converts = converter_detail::KeyedMap<V>::value;

    template <class M>
    static void Write(const M& value, platform::JsonValue& out, platform::JsonWriteContext& context) {
        platform::OrderedMap<std::string, typename M::mapped_type> texts;
        for (const auto& [key, item] : value) texts.insert_or_assign(platform::json_detail::KeyText(key), item);
        platform::WriteJsonValue<LongToStringConverter>(texts, out, context);
    }

    // JSON null gives an empty dictionary. A key that does not convert, or converts to a key
    // already read, fails the whole read.
    template <class M>
    static void Read(const platform::JsonValue& in, M& value, platform::JsonReadContext& context) {
        using K = typename M::key_type;
        if (in.is_null()) {
            value.clear();
            return;
        }
        platform::OrderedMap<std::string, typename M::mapped_type> texts;
        platform::ReadJsonValue<LongToStringConverter>(in, texts, context);
        M items;
        for (auto& [text, item] : texts) {
            K key{};
            if constexpr (std::is_enum_v<K>) {
                try {
                    const auto parsed = platform::EnumParse<K>(text, true);
                    if (!parsed)
                        throw std::invalid_argument("Requested value '" + text + "' was not found.");
                    key = *parsed;
                } catch (const std::exception&) {
                    std::throw_with_nested(platform::JsonError("failed to parse json property " + text));
                }
            } else if (!platform::json_detail::ParseNumberText(text, key)) {
                throw platform::JsonError("failed to parse json property " + text + " into " + platform::JsonTypeName(typeid(K)));
            }
            if (items.find(key) != items.end()) {
                try {
                    throw std::invalid_argument("An item with the same key has already been added. Key: " + text);
                } catch (const std::exception&) {
                    std::throw_with_nested(platform::JsonError("failed to parse json property " + text));
                }
            }
            Insert(items, std::move(key), std::move(item));
        }
        value = std::move(items);
    }

private:
    template <class K, class V, class C, class A>
    static void Insert(std::map<K, V, C, A>& items, K key, V item) {
        items.emplace(std::move(key), std::move(item));
    }
    template <class K, class V>
    static void Insert(platform::OrderedMap<K, V>& items, K key, V item) {
        items.insert(std::move(key), std::move(item));
    }
};

// Text-keyed dictionaries of 64-bit and 32-bit values, in the JSON object's order.
using LongValueTypeDictionary = platform::OrderedMap<std::string, std::int64_t>;
using IntValueTypeDictionary = platform::OrderedMap<std::string, std::int32_t>;

}  // namespace Tandelle::Services::Core
