#pragma once

// A 128-bit identifier. Its text form is 32 lower-case hex digits in groups 8-4-4-4-12.

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Guid {
public:
    constexpr Guid() = default;  // all zero
    explicit constexpr Guid(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}

    // A random (version 4) identifier from the system's secure random source.
    static Guid NewGuid();

    // Accepts "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", the same in braces or parentheses, or 32
    // digits without hyphens; either case. Surrounding white space is ignored.
    static std::optional<Guid> Parse(std::string_view text);

    std::string ToString() const;
    bool IsEmpty() const;
    const std::array<std::uint8_t, 16>& Bytes() const { return bytes_; }

    friend auto operator<=>(const Guid&, const Guid&) = default;

private:
    // In text order: the first byte gives the first two digits.
    std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace platform
