#pragma once

// Names of enumeration members, for enumerations that travel or are compared by name.
//
// An enumeration gets names by a function EnumMembers(E) in its own namespace (found by
// argument-dependent lookup) that returns an array of {value, "Name"} pairs:
//
//     enum class AdType { RewardVideo = 0, Interstitial = 1 };
//     constexpr auto EnumMembers(AdType) {
//         using enum AdType;
//         return std::to_array<platform::EnumMember<AdType>>({{RewardVideo, "RewardVideo"},
//                                                             {Interstitial, "Interstitial"}});
//     }

#include <array>
#include <charconv>
#include <optional>
#include <string_view>
#include <type_traits>

namespace platform {

template <class E>
struct EnumMember {
    E value;
    std::string_view name;
};

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) { EnumMembers(e); };

// The member's name; nullopt for a value that is no member.
template <NamedEnum E>
constexpr std::optional<std::string_view> EnumName(E value) {
    for (const auto& m : EnumMembers(E{}))
        if (m.value == value) return m.name;
    return std::nullopt;
}

template <NamedEnum E>
constexpr bool IsEnumMember(E value) {
    return EnumName(value).has_value();
}

namespace enum_detail {

constexpr bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
constexpr char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }
constexpr bool SameName(std::string_view a, std::string_view b, bool ignoreCase) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ignoreCase ? Lower(a[i]) != Lower(b[i]) : a[i] != b[i]) return false;
    return true;
}

}  // namespace enum_detail

// A member name (exact, or ignoring ASCII case) or a decimal number (any value of the underlying
// type, member or not); white space around the text is ignored. Nullopt when neither.
template <class E>
    requires std::is_enum_v<E>
std::optional<E> EnumParse(std::string_view text, bool ignoreCase = false) {
    while (!text.empty() && enum_detail::IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && enum_detail::IsSpace(text.back())) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    const char first = text.front();
    if ((first >= '0' && first <= '9') || first == '-' || first == '+') {
        if (first == '+') text.remove_prefix(1);
        std::underlying_type_t<E> number{};
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
        return static_cast<E>(number);
    }
    if constexpr (NamedEnum<E>) {
        for (const auto& m : EnumMembers(E{}))
            if (enum_detail::SameName(m.name, text, ignoreCase)) return m.value;
    }
    return std::nullopt;
}

}  // namespace platform
