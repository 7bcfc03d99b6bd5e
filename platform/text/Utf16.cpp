/*
 * Walks UTF-8 bytes while counting UTF-16 units, so lengths, slices and most searches need no
 * converted copy. Decode is the shared step: it turns the bytes at a position into one element and
 * tells how far to advance, by at least one byte, so the loops end on malformed input too.
 * SliceUnits does the cutting for Utf16Substring and Utf16Truncate, and QuotedInput builds on the
 * latter. Utf16IndexOf searches raw bytes and converts the byte offset back into units. No state
 * is kept between calls.
 */
#include "text/Utf16.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// One decoded element: a scalar value, or U+FFFD for one maximal invalid subpart.
struct Element {
    char32_t cp;
    std::size_t size; // bytes consumed
    bool valid;
};

using Byte = unsigned char;

// Needs p < end, since the first byte is read without a check.
Element Decode(const Byte* p, const Byte* end) {
    const Byte b0 = p[0];
    if (b0 < 0x80) return {b0, 1, true};

    std::size_t tail;
    char32_t cp;
    Byte lo = 0x80, hi = 0xBF; // allowed range of the next continuation byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        tail = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        tail = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;      // no overlong forms
        else if (b0 == 0xED) hi = 0x9F; // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        tail = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;      // no overlong forms
        else if (b0 == 0xF4) hi = 0x8F; // nothing above U+10FFFF
    } else {
        return {kReplacement, 1, false};
    }

    const auto avail = static_cast<std::size_t>(end - p);
    for (std::size_t i = 1; i <= tail; ++i) {
        // Consumes only the i bytes before the one that does not fit, so that byte is decoded
        // afresh as a possible lead. E2 82 41 gives one U+FFFD of size 2, then "A".
        if (i >= avail || p[i] < lo || p[i] > hi) return {kReplacement, i, false};
        cp = (cp << 6) | (p[i] & 0x3F);
        // Only the first continuation byte can have a narrowed range; later ones take 80 to BF.
        lo = 0x80;
        hi = 0xBF;
    }
    return {cp, tail + 1, true};
}

constexpr std::size_t Units(char32_t cp) { return cp >= 0x10000 ? 2 : 1; }

const Byte* Begin(std::string_view s) { return reinterpret_cast<const Byte*>(s.data()); }
const Byte* End(std::string_view s) { return Begin(s) + s.size(); }

// Skips whole 8-byte blocks of ASCII.
const Byte* SkipAscii(const Byte* p, const Byte* end) {
    while (end - p >= 8) {
        // memcpy reads the block without p having to be aligned. The mask tests the top bit of all
        // eight bytes, so byte order does not matter.
        std::uint64_t block;
        std::memcpy(&block, p, sizeof block);
        if (block & 0x8080808080808080ULL) break;
        p += 8;
    }
    return p;
}

// Calls sink(unit) for every UTF-16 unit of the decoded text.
template <class Sink>
void ForEachUnit(std::string_view utf8, Sink&& sink) {
    const Byte* p = Begin(utf8);
    const Byte* const end = End(utf8);
    while (p < end) {
        const Element e = Decode(p, end);
        if (e.cp >= 0x10000) {
            // U+1F600 leaves v = 0xF600, which splits into 0xD83D and 0xDE00.
            const char32_t v = e.cp - 0x10000;
            sink(static_cast<char16_t>(0xD800 + (v >> 10)));
            sink(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            sink(static_cast<char16_t>(e.cp));
        }
        p += e.size;
    }
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

struct Slice {
    std::string text;
    std::size_t unitsSeen; // the full length when the walk reached the end of the input
    bool reachedEnd;
};

// The units [start, stop) as well-formed UTF-8. Half a surrogate pair inside the range becomes
// U+FFFD when keepHalves is set and is dropped otherwise. Valid runs are copied in one piece.
Slice SliceUnits(std::string_view s, std::size_t start, std::size_t stop, bool keepHalves) {
    Slice result{{}, 0, false};
    std::string& out = result.text;
    const Byte* p = Begin(s);
    const Byte* const end = End(s);
    // Start of the valid bytes not yet copied; null when none are pending.
    const Byte* run = nullptr;
    std::size_t u = 0;
    auto flush = [&](const Byte* to) {
        if (run) out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(to - run));
        run = nullptr;
    };
    while (p < end && u < stop) {
        if (*p < 0x80) {
            if (u >= start && !run) run = p;
            ++p;
            ++u;
            continue;
        }
        const Element e = Decode(p, end);
        const std::size_t w = Units(e.cp);
        // With start 0 and stop 4, a pair at units 3 and 4 is not whole, but max(3, 0) < min(5, 4)
        // makes it a half. An element that ends at or before start is neither, and leaves no
        // output.
        const bool whole = u >= start && u + w <= stop;
        const bool half = !whole && std::max(u, start) < std::min(u + w, stop);
        if (whole && e.valid) {
            if (!run) run = p;
        } else {
            // Invalid, halved and skipped elements all end the run here, so their own bytes never
            // reach the output.
            flush(p);
            if (whole || (half && keepHalves)) out += kReplacementUtf8;
        }
        p += e.size;
        u += w;
    }
    flush(p);
    // May exceed stop by one when a pair straddles it.
    result.unitsSeen = u;
    result.reachedEnd = p == end;
    return result;
}

// True when the needle decodes without replacement and holds no U+FFFD itself: then a byte
// match in any haystack is exactly a match of the decoded units (UTF-8 is self-synchronising).
bool MatchesByBytes(std::string_view needle) {
    const Byte* p = Begin(needle);
    const Byte* const end = End(needle);
    while (p < end) {
        const Element e = Decode(p, end);
        // A U+FFFD in the needle must also match malformed bytes in the haystack, and those are
        // not spelled EF BF BD.
        if (!e.valid || e.cp == kReplacement) return false;
        p += e.size;
    }
    return true;
}

[[noreturn]] void ThrowStartOutOfRange(const char* function, std::size_t start, std::size_t length) {
    throw std::out_of_range(std::string(function) + ": start " + std::to_string(start) +
                            " is beyond the length " + std::to_string(length));
}

} // namespace

std::u16string ToUtf16(std::string_view utf8) {
    std::u16string out;
    // Enough for any input: no UTF-8 sequence yields more units than it has bytes.
    out.reserve(utf8.size());
    ForEachUnit(utf8, [&](char16_t unit) { out += unit; });
    return out;
}

std::string FromUtf16(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char32_t unit = utf16[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            // 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            out += kReplacementUtf8;
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

bool IsValidUtf8(std::string_view utf8) {
    const Byte* p = Begin(utf8);
    const Byte* const end = End(utf8);
    while ((p = SkipAscii(p, end)) < end) {
        const Element e = Decode(p, end);
        if (!e.valid) return false;
        p += e.size;
    }
    return true;
}

std::string ToValidUtf8(std::string_view utf8) {
    std::string out;
    // Not an upper bound: a single invalid byte grows into the three bytes of U+FFFD.
    out.reserve(utf8.size());
    const Byte* p = Begin(utf8);
    const Byte* const end = End(utf8);
    while (p < end) {
        const Element e = Decode(p, end);
        if (e.valid) out.append(reinterpret_cast<const char*>(p), e.size);
        else out += kReplacementUtf8;
        p += e.size;
    }
    return out;
}

std::size_t Utf16Length(std::string_view utf8) {
    const Byte* p = Begin(utf8);
    const Byte* const end = End(utf8);
    std::size_t units = 0;
    while (p < end) {
        const Byte* q = SkipAscii(p, end);
        units += static_cast<std::size_t>(q - p);
        p = q;
        if (p == end) break;
        // SkipAscii stops before a block with any non-ASCII byte and before a tail shorter than
        // eight bytes, so plain ASCII can still turn up here.
        if (*p < 0x80) {
            ++p;
            ++units;
            continue;
        }
        const Element e = Decode(p, end);
        units += Units(e.cp);
        p += e.size;
    }
    return units;
}

std::string Utf16Substring(std::string_view utf8, std::size_t start, std::size_t length) {
    const bool toEnd = length == std::string_view::npos;
    // Tested by subtraction, because start + length could wrap round to a small stop and pass as a
    // valid range.
    const bool overflow = !toEnd && length > std::string_view::npos - start;
    const std::size_t stop = toEnd || overflow ? std::string_view::npos : start + length;
    Slice slice = SliceUnits(utf8, start, stop, true);
    // If the walk stopped before the end, at least stop units exist and the range is in bounds.
    // Otherwise unitsSeen is the full length: with 5 units, start 3 and length 4, stop is 7 and
    // the call throws.
    if (slice.reachedEnd) {
        const std::size_t total = slice.unitsSeen;
        if (start > total) ThrowStartOutOfRange("Utf16Substring", start, total);
        if (!toEnd && (overflow || stop > total)) {
            throw std::out_of_range("Utf16Substring: start " + std::to_string(start) + " plus length " +
                                    std::to_string(length) + " is beyond the length " +
                                    std::to_string(total));
        }
    }
    // A member is not moved implicitly on return; without std::move the text would be copied.
    return std::move(slice.text);
}

std::ptrdiff_t Utf16IndexOf(std::string_view utf8, std::string_view needle, std::size_t start) {
    // Find the first element that starts at or after unit `start`.
    const Byte* const begin = Begin(utf8);
    const Byte* const end = End(utf8);
    const Byte* p = begin;
    std::size_t u = 0;
    while (p < end && u < start) {
        const Byte* q = SkipAscii(p, end);
        const auto skipped = static_cast<std::size_t>(q - p);
        if (skipped > 0) {
            // Never steps past start inside an ASCII stretch: with u = 0, start = 5 and 16 bytes
            // skipped, take is 5.
            const std::size_t take = skipped < start - u ? skipped : start - u;
            p += take;
            u += take;
            continue;
        }
        const Element e = Decode(p, end);
        p += e.size;
        u += Units(e.cp);
    }
    // The loop ends short of start only when the text runs out, so u is the full length here.
    if (u < start) ThrowStartOutOfRange("Utf16IndexOf", start, u);
    if (needle.empty()) return static_cast<std::ptrdiff_t>(start);

    if (!MatchesByBytes(needle)) {
        // Rare: the needle itself holds U+FFFD or invalid bytes, which may match replaced bytes.
        const std::u16string hay = ToUtf16(utf8);
        const std::size_t at = std::u16string_view(hay).find(ToUtf16(needle), start);
        return at == std::u16string_view::npos ? -1 : static_cast<std::ptrdiff_t>(at);
    }
    // When start falls inside a surrogate pair, p is already behind the pair and u is start + 1.
    // No match is lost, since a needle that passed MatchesByBytes cannot begin with a low half.
    const auto from = static_cast<std::size_t>(p - begin);
    const std::size_t at = utf8.find(needle, from);
    if (at == std::string_view::npos) return -1;
    // u covers the units before from, so only the stretch between from and the match is counted.
    return static_cast<std::ptrdiff_t>(u + Utf16Length(utf8.substr(from, at - from)));
}

// A stop at maxUnits may lie beyond the end; the whole text then comes back.
std::string Utf16Truncate(std::string_view utf8, std::size_t maxUnits) {
    return std::move(SliceUnits(utf8, 0, maxUnits, false).text);
}

std::string QuotedInput(std::string_view text, std::size_t maxUnits) {
    const std::u16string units = ToUtf16(Utf16Truncate(text, maxUnits));
    // Compared by units, so a dropped pair counts as a cut: "a" plus U+1F600 with maxUnits 2 keeps
    // 1 unit of 3.
    const bool cut = Utf16Length(text) > units.size();
    std::u16string shown;
    shown.reserve(units.size() + 3);
    static constexpr char kHex[] = "0123456789abcdef";
    for (const char16_t unit : units) {
        // DEL, the C1 controls and the Unicode line and paragraph separators are escaped along
        // with the units below 0x20.
        const bool control = unit < 0x20 || (unit >= 0x7F && unit <= 0x9F) || unit == 0x2028 || unit == 0x2029;
        if (!control) {
            shown.push_back(unit);
            continue;
        }
        shown.push_back(u'\\');
        switch (unit) {
            case u'\n': shown.push_back(u'n'); break;
            case u'\r': shown.push_back(u'r'); break;
            case u'\t': shown.push_back(u't'); break;
            default:
                shown.push_back(u'u');
                // Four hex digits, highest first: 0x1B becomes 001b.
                for (int shift = 12; shift >= 0; shift -= 4)
                    shown.push_back(static_cast<char16_t>(kHex[(unit >> shift) & 0xF]));
        }
    }
    // maxUnits limits the text before escaping, so the result can be longer: one control unit may
    // take six, and the dots come on top.
    if (cut) shown.append(u"...");
    return FromUtf16(shown);
}

std::vector<std::uint8_t> Utf16LowBytes(std::string_view utf8) {
    std::vector<std::uint8_t> out;
    out.reserve(utf8.size());
    // The high byte is dropped, so U+0141 gives 0x41, and a surrogate pair gives two bytes.
    ForEachUnit(utf8, [&](char16_t unit) { out.push_back(static_cast<std::uint8_t>(unit & 0xFF)); });
    return out;
}

} // namespace platform
