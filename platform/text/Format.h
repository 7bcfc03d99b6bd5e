#pragma once

// Composite formatting of "{0}"-style texts and the invariant text form of plain values.
//
// Format items: "{index}", "{index,alignment}", "{index:format}", "{index,alignment:format}";
// "{{" and "}}" stand for single braces. A positive alignment pads on the left, a negative one on
// the right, counting UTF-16 units. A malformed format (unclosed or lone brace, bad index or
// alignment, index without an argument, a format string a number or value type does not take)
// throws std::invalid_argument. A text argument (string, character) takes any format string and
// is written as it is.
//
// Default text forms: strings as they are; bool "True"/"False"; integers in decimal; float and
// double as the shortest text that reads back to the same value, in exponent form ("1E+20",
// "1.5E-07") when the decimal exponent is below -4 or at least max(digits, P), with P = 7 for
// float and 15 for double; "NaN", "Infinity", "-Infinity"; negative zero "-0".
//
// Number format strings (letters in either case):
//   "0"   nearest integer, halves away from zero (of 15 significant digits for double, 7 for float)
//   "000", "00.0"  zero placeholders: at least as many integer digits as zeros before the point
//         (zero-padded), exactly as many decimals as zeros after it, rounded as "0" (up to 99 each)
//   "Fn"  fixed with n decimals (default 2), halves away from zero
//   "Nn"  like "Fn" with "," between groups of three integer digits
//   "Dn"  integers only: at least n digits, zero-padded
// n is 0..99. A rounded result of zero has no minus sign. Any other format string throws.
//
// Other value types join in with free functions found by argument-dependent lookup:
//   std::string ToInvariantString(const T&);                     // "{0}"
//   std::string ToInvariantString(const T&, std::string_view);   // "{0:fmt}", optional

#include <array>
#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

namespace platform {

namespace detail {

template <class T>
concept InvariantInteger = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> &&
                           !std::same_as<T, wchar_t> && !std::same_as<T, char8_t> &&
                           !std::same_as<T, char16_t> && !std::same_as<T, char32_t>;

template <class T>
concept InvariantFloat = std::same_as<T, float> || std::same_as<T, double>;

std::string IntegerText(bool negative, unsigned long long magnitude, std::string_view format);
std::string FloatText(float value, std::string_view format);
std::string DoubleText(double value, std::string_view format);

} // namespace detail

inline std::string ToInvariantString(std::string_view text) { return std::string(text); }
inline std::string ToInvariantString(const std::string& text) { return text; }
inline std::string ToInvariantString(const char* text) { return text ? std::string(text) : std::string(); }

// Templates, so that neither a pointer nor a number silently turns into bool (or bool into a number).
template <std::same_as<bool> B>
std::string ToInvariantString(B value) {
    return value ? "True" : "False";
}

template <std::same_as<char> C>
std::string ToInvariantString(C value) {
    return std::string(1, value);
}

template <detail::InvariantInteger I>
std::string ToInvariantString(I value, std::string_view format = {}) {
    if constexpr (std::is_signed_v<I>) {
        const auto wide = static_cast<long long>(value);
        const auto magnitude = wide < 0 ? 0ULL - static_cast<unsigned long long>(wide)
                                        : static_cast<unsigned long long>(wide);
        return detail::IntegerText(wide < 0, magnitude, format);
    } else {
        return detail::IntegerText(false, static_cast<unsigned long long>(value), format);
    }
}

template <detail::InvariantFloat F>
std::string ToInvariantString(F value, std::string_view format = {}) {
    if constexpr (std::same_as<F, float>) {
        return detail::FloatText(value, format);
    } else {
        return detail::DoubleText(value, format);
    }
}

namespace detail {

template <class T>
concept HasInvariantString = requires(const T& value) {
    { ToInvariantString(value) } -> std::convertible_to<std::string>;
};

struct FormatArg {
    const void* value;
    std::string (*text)(const void* value, std::string_view format);
};

[[noreturn]] void ThrowFormatNotTaken(std::string_view format);

// Text has no formats to apply: it is written as it is, whatever the format string.
template <class T>
concept TextArgument = std::same_as<T, char> || std::is_convertible_v<const T&, std::string_view>;

template <class T>
std::string ArgText(const void* value, std::string_view format) {
    const T& v = *static_cast<const T*>(value);
    if (format.empty() || TextArgument<T>) return ToInvariantString(v);
    if constexpr (requires { ToInvariantString(v, format); }) {
        return ToInvariantString(v, format);
    } else {
        ThrowFormatNotTaken(format);
    }
}

std::string FormatArgs(std::string_view format, const FormatArg* args, std::size_t count);

} // namespace detail

template <class... Args>
std::string Format(std::string_view format, const Args&... args) {
    static_assert((detail::HasInvariantString<Args> && ...),
                  "every argument needs a ToInvariantString overload");
    const std::array<detail::FormatArg, sizeof...(Args)> list{
        detail::FormatArg{static_cast<const void*>(&args), &detail::ArgText<Args>}...};
    return detail::FormatArgs(format, list.data(), list.size());
}

} // namespace platform
