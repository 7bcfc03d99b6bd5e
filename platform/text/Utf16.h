#pragma once

// Text is held as UTF-8 std::string, but the lengths, cuts and indices that users see count
// UTF-16 units, as the platform's own strings do. Everything here works on the UTF-8 bytes
// directly; the length and index paths do not allocate.
//
// Decoding rule: a malformed UTF-8 sequence becomes one U+FFFD per maximal invalid subpart
// (an unexpected byte, or a lead byte followed by a valid but incomplete tail), the same
// replacement a WHATWG decoder makes. Encoding rule: a lone surrogate becomes U+FFFD.
// Functions returning UTF-8 return well-formed UTF-8: invalid input bytes come out as U+FFFD.

#include <cstddef>

#include "text/Ascii.h"  // the ASCII case helpers, once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

std::u16string ToUtf16(std::string_view utf8);
std::string FromUtf16(std::u16string_view utf16);

// Whether the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view utf8);
// The text with each malformed sequence replaced by U+FFFD, by the decoding rule above.
std::string ToValidUtf8(std::string_view utf8);

// Number of UTF-16 units of the decoded text.
std::size_t Utf16Length(std::string_view utf8);

// The units [start, start + length) as UTF-8; length npos means "to the end".
// Throws std::out_of_range when start or start + length is beyond the length.
// Equal to FromUtf16(ToUtf16(s).substr(start, length)): half a surrogate pair at either
// edge comes out as U+FFFD.
std::string Utf16Substring(std::string_view utf8, std::size_t start,
                           std::size_t length = std::string_view::npos);

// Ordinal search; the unit index of the first match at or after start, or -1.
// An empty needle matches at start. Throws std::out_of_range when start is beyond the length.
std::ptrdiff_t Utf16IndexOf(std::string_view utf8, std::string_view needle, std::size_t start = 0);

// The longest prefix of at most maxUnits units. A surrogate pair that would be cut in half is
// dropped whole, so the result never ends in half a character.
std::string Utf16Truncate(std::string_view utf8, std::size_t maxUnits);

// Text from outside as it may be quoted in a log line or an error message: at most maxUnits
// units (then "..." marks the cut), control characters written as escapes ("\n", "\u001b"),
// invalid bytes as U+FFFD. So one hostile name can neither flood a log nor forge a line of it.
inline constexpr std::size_t kQuotedInputUnits = 128;
std::string QuotedInput(std::string_view text, std::size_t maxUnits = kQuotedInputUnits);

// The low byte of every UTF-16 unit, in order.
std::vector<std::uint8_t> Utf16LowBytes(std::string_view utf8);


} // namespace platform
