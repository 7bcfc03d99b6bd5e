#pragma once

// The text form of a value, as results and failures print their errors: texts as they are,
// enumerations by member name (the number when the member has no name), numbers in decimal,
// a value with a ToString() member by that, an exception as "<type>: <message>", an empty
// handle as "", and any other record by its qualified type name.
//
// Enumerations name their members with EnumMembers (json/EnumNames.h).

#include <concepts>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "json/EnumNames.h"
#include "services/types/TypeName.h"
#include "text/Format.h"

namespace Tandelle::Services::Core {

namespace detail {

template <class T>
struct IsHandle : std::false_type {};
template <class T>
struct IsHandle<std::optional<T>> : std::true_type {};
template <class T>
struct IsHandle<std::shared_ptr<T>> : std::true_type {};
template <class T, class D>
struct IsHandle<std::unique_ptr<T, D>> : std::true_type {};

template <class T>
concept HasToString = requires(const T& v) {
    { v.ToString() } -> std::convertible_to<std::string>;
};

}  // namespace detail

// True for an empty handle (optional, shared or unique pointer, exception_ptr); false otherwise.
template <class V>
bool IsAbsent(const V& value) {
    if constexpr (detail::IsHandle<V>::value || std::is_same_v<V, std::exception_ptr>) return !value;
    else return false;
}

template <class V>
std::string TextForm(const V& value) {
    if constexpr (detail::IsHandle<V>::value) {
        return value ? TextForm(*value) : std::string();
    } else if constexpr (std::is_same_v<V, std::exception_ptr>) {
        return ExceptionText(value);
    } else if constexpr (std::is_convertible_v<const V&, std::string_view>) {
        return std::string(std::string_view(value));
    } else if constexpr (detail::HasToString<V>) {
        return value.ToString();
    } else if constexpr (std::is_enum_v<V>) {
        if constexpr (platform::NamedEnum<V>) {
            if (const auto name = platform::EnumName(value)) return std::string(*name);
        }
        return std::to_string(static_cast<std::underlying_type_t<V>>(value));
    } else if constexpr (std::is_arithmetic_v<V>) {
        return platform::Format("{0}", value);
    } else if constexpr (std::is_base_of_v<std::exception, V>) {
        return QualifiedTypeName(typeid(value)) + ": " + value.what();
    } else {
        return QualifiedTypeName(typeid(V));
    }
}

}  // namespace Tandelle::Services::Core
