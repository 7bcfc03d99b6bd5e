/*
 * Checks conversions between UTF-8 and UTF-16 and the string operations that take UTF-8 text but
 * count in UTF-16 units. One table of valid and malformed byte strings drives the decoder, the
 * length count and the low-byte extraction together, so the three cannot drift apart. Substring
 * and search are compared over a shared sample list with the plain std::u16string operation on the
 * converted text, which acts as the reference. The tests after those pin single results by hand,
 * including truncation, ASCII case folding and the quoting of input.
 */
#include "text/Utf16.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace platform {
namespace {

// The name becomes part of a generated test name, so it has to be unique and limited to letters,
// digits and underscores. The utf8 field may be malformed, while utf16 holds the expected result
// with the replacements already in place.
struct DecodeCase {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

// Each maximal invalid subpart becomes one U+FFFD.
const std::vector<DecodeCase> kDecodeCases = {
    {"empty", "", u""},
    {"ascii", "abc", u"abc"},
    {"two_byte", "\xC3\xA9", u"\u00E9"},
    {"three_byte", "\xE4\xB8\x8B\xE8\xBD\xBD", u"\u4E0B\u8F7D"},
    {"four_byte", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
    {"mixed", "a\xF0\x9F\x98\x80\xC3\xA9z", u"a\xD83D\xDE00\u00E9z"},
    {"long_ascii_runs", "abcdefghij\xC3\xA9klmnopqrstuvwxyz\xF0\x9F\x98\x80", u"abcdefghij\u00E9klmnopqrstuvwxyz\xD83D\xDE00"},
    {"lone_continuation", "\x80", u"\uFFFD"},
    {"truncated_two_byte", "\xC3", u"\uFFFD"},
    {"truncated_three_byte", "\xE2\x82", u"\uFFFD"},
    {"truncated_four_byte", "\xF0\x9F\x98", u"\uFFFD"},
    {"truncated_then_ascii", "\xF0\x9F\x98" "A", u"\uFFFDA"},
    {"overlong_two_byte", "\xC0\xAF", u"\uFFFD\uFFFD"},
    {"overlong_three_byte", "\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
    {"encoded_surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
    {"above_max", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"never_valid_bytes", "\xF5\xFF\xFE", u"\uFFFD\uFFFD\uFFFD"},
    {"unicode_table_3_8", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
     u"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
};

class Utf16Decode : public ::testing::TestWithParam<DecodeCase> {};

// Utf16Length and Utf16LowBytes have to treat bad bytes as ToUtf16 does: a truncated "\xE2\x82" is
// one unit, but "\xE0\x80\x80" is three.
TEST_P(Utf16Decode, ConversionLengthAndLowBytesAgree) {
    const DecodeCase& c = GetParam();
    EXPECT_EQ(ToUtf16(c.utf8), c.utf16);
    EXPECT_EQ(Utf16Length(c.utf8), c.utf16.size());
    // The low bytes are taken per unit, not per character, so a surrogate pair adds two: D83D DE00
    // gives 3D and 00.
    std::vector<std::uint8_t> low;
    for (const char16_t unit : c.utf16) low.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    EXPECT_EQ(Utf16LowBytes(c.utf8), low);
    // Back to UTF-8 is well formed and stable.
    const std::string back = FromUtf16(c.utf16);
    // This holds because no expected value in the table contains a lone surrogate; such a half
    // would come back as U+FFFD and differ.
    EXPECT_EQ(ToUtf16(back), c.utf16);
    // The limit of 1000 is above the length of every case, so nothing is cut and only the
    // replacement of invalid bytes remains visible.
    EXPECT_EQ(Utf16Truncate(c.utf8, 1000), back);
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf16Decode, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Utf16, ValidTextRoundTrips) {
    // The samples include U+10FFFF, the highest code point, and a string with an embedded NUL.
    // That one is built with an explicit length of 6, since a plain literal conversion would stop
    // after "nul".
    for (const std::string& s : std::vector<std::string>{"", "plain", "\xE4\xB8\x8B\xE8\xBD\xBD\xE5\xA4\xA7\xE5\xB0\x8F : 12",
                                "\xF0\x9F\x98\x80\xF0\x9F\x91\x8D\xC3\xA9\xF4\x8F\xBF\xBF", std::string("nul\0in", 6)}) {
        EXPECT_EQ(FromUtf16(ToUtf16(s)), s);
    }
}

TEST(Utf16, LoneSurrogatesEncodeAsReplacement) {
    EXPECT_EQ(FromUtf16(u"\xD83D\xDE00"), "\xF0\x9F\x98\x80");
    // EF BF BD is U+FFFD in UTF-8. A half without its partner has no valid UTF-8 form of its own.
    EXPECT_EQ(FromUtf16(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(FromUtf16(std::u16string{u'a', char16_t(0xDC00), u'b'}), "a\xEF\xBF\xBD" "b");
    // A low surrogate before a high one is two lone halves.
    EXPECT_EQ(FromUtf16(std::u16string{char16_t(0xDC00), char16_t(0xD800)}), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

// The UTF-16 operations must agree with the same operation on the converted text.
const std::vector<std::string> kSamples = {
    "",
    "abc",
    "a\xF0\x9F\x98\x80" "b\xC3\xA9\xF0\x9F\x98\x80" "b",
    "\xF0\x9F\x98\x80\xF0\x9F\x98\x80",
    "x\xFF" "b\xE2\x82" "c\xEF\xBF\xBD",
};

// Slices may cut through a pair. The reference then holds a lone half, which FromUtf16 turns into
// U+FFFD, and Utf16Substring must give the same text.
TEST(Utf16, SubstringMatchesUnitSlicing) {
    for (const std::string& s : kSamples) {
        const std::u16string units = ToUtf16(s);
        const std::size_t n = units.size();
        // Both loops run one past the end to reach the throwing side. A start equal to n is still
        // valid with length 0 and gives an empty string.
        for (std::size_t start = 0; start <= n + 1; ++start) {
            for (std::size_t length = 0; length <= n + 1; ++length) {
                SCOPED_TRACE(::testing::Message() << "'" << s << "' start " << start << " length " << length);
                if (start + length > n) {
                    EXPECT_THROW(Utf16Substring(s, start, length), std::out_of_range);
                } else {
                    EXPECT_EQ(Utf16Substring(s, start, length), FromUtf16(units.substr(start, length)));
                }
            }
            if (start > n) {
                EXPECT_THROW(Utf16Substring(s, start), std::out_of_range);
            } else {
                EXPECT_EQ(Utf16Substring(s, start), FromUtf16(units.substr(start)));
            }
        }
        // Here 1 + (npos - 1) is npos, the largest size_t, so the sum does not wrap. A huge length
        // has to be rejected, not shortened to what is left.
        EXPECT_THROW(Utf16Substring(s, 1, std::string_view::npos - 1), std::out_of_range);
    }
}

TEST(Utf16, SubstringAcrossSurrogatePairs) {
    const std::string s = "a\xF0\x9F\x98\x80" "b"; // a, pair (units 1-2), b
    EXPECT_EQ(Utf16Substring(s, 1, 2), "\xF0\x9F\x98\x80");
    // One unit from index 1 is only the high half D83D, hence the replacement character. Starting
    // at 2 leaves the low half DE00 in front of "b".
    EXPECT_EQ(Utf16Substring(s, 1, 1), "\xEF\xBF\xBD");
    EXPECT_EQ(Utf16Substring(s, 2), "\xEF\xBF\xBD" "b");
    EXPECT_EQ(Utf16Substring(s, 2, 0), "");
}

TEST(Utf16, IndexOfMatchesUnitSearch) {
    // The needle is decoded as well, so "\xFF" means U+FFFD: in the last sample it is found at
    // units 1, 3 and 5, which are two malformed runs and one real U+FFFD.
    const std::vector<std::string> needles = {"",  "b", "\xF0\x9F\x98\x80", "\xC3\xA9\xF0\x9F\x98\x80", "zz",
                                              "\xEF\xBF\xBD", "\xFF", "b\xC3\xA9"};
    for (const std::string& s : kSamples) {
        const std::u16string units = ToUtf16(s);
        for (const std::string& needle : needles) {
            const std::u16string n16 = ToUtf16(needle);
            // The end itself is a valid start, where the empty needle is found. In the third
            // sample the emoji searched from unit 2, inside the first pair, is found at 5.
            for (std::size_t start = 0; start <= units.size(); ++start) {
                SCOPED_TRACE(::testing::Message() << "'" << s << "' needle '" << needle << "' start " << start);
                const std::size_t at = units.find(n16, start);
                EXPECT_EQ(Utf16IndexOf(s, needle, start),
                          at == std::u16string::npos ? -1 : static_cast<std::ptrdiff_t>(at));
            }
            // The reference cannot cover this start, because std::u16string::find returns npos
            // past the end where Utf16IndexOf throws.
            EXPECT_THROW(Utf16IndexOf(s, needle, units.size() + 1), std::out_of_range);
        }
    }
}

TEST(Utf16, IndexOfCountsUnitsNotBytes) {
    const std::string s = "\xE4\xB8\x8B\xF0\x9F\x98\x80:\xC3\xA9:";
    // The first character is one unit and the emoji two, so the colon is unit 3 although it is
    // byte 7.
    EXPECT_EQ(Utf16IndexOf(s, ":"), 3);
    EXPECT_EQ(Utf16IndexOf(s, ":", 4), 5);
    EXPECT_EQ(Utf16IndexOf(s, "\xC3\xA9"), 4);
    EXPECT_EQ(Utf16IndexOf(s, "?"), -1);
    EXPECT_EQ(Utf16IndexOf(s, "", 2), 2);
}

TEST(Utf16, TruncateNeverSplitsAPair) {
    const std::string s = "a\xF0\x9F\x98\x80" "b";
    EXPECT_EQ(Utf16Truncate(s, 0), "");
    EXPECT_EQ(Utf16Truncate(s, 1), "a");
    // Two units would end between the halves of the pair, so the result is one unit shorter than
    // the limit.
    EXPECT_EQ(Utf16Truncate(s, 2), "a");
    EXPECT_EQ(Utf16Truncate(s, 3), "a\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf16Truncate(s, 4), s);
    EXPECT_EQ(Utf16Truncate(s, 100), s);
    // The invalid byte counts as one unit: a, b, U+FFFD and c fill the limit of 4.
    EXPECT_EQ(Utf16Truncate("ab\xFF" "cd", 4), "ab\xEF\xBF\xBD" "c");
}

TEST(Utf16, LowBytesOfPairsAndBmp) {
    EXPECT_EQ(Utf16LowBytes("A\xC3\xA9\xE4\xB8\x8B\xF0\x9F\x98\x80"),
              (std::vector<std::uint8_t>{0x41, 0xE9, 0x0B, 0x3D, 0x00}));
}

TEST(Utf16, AsciiCaseFolding) {
    // The two bytes of the accented capital pass through unchanged between folded letters.
    EXPECT_EQ(AsciiToLower("UserName-\xC3\x89Z09"), "username-\xC3\x89z09");
    EXPECT_TRUE(EqualsIgnoreCase("AccessToken", "accesstoken"));
    EXPECT_TRUE(EqualsIgnoreCase("", ""));
    EXPECT_FALSE(EqualsIgnoreCase("a", "ab"));
    EXPECT_FALSE(EqualsIgnoreCase("\xC3\x89", "\xC3\xA9")); // only ASCII letters fold
    EXPECT_FALSE(EqualsIgnoreCase("[", "{"));               // '[' is not 'A' + 26
}

// The limit applies to the units taken from the input; the three dots come on top, so "abcdef"
// with 4 gives seven characters. A text of exactly the limit gets no dots.
TEST(Utf16, QuotedInputIsCutAndEscaped) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t maxUnits;
        std::string quoted;
    };
    const Case cases[] = {
        {"plain", "CoreKit.Agent.X", 128, "CoreKit.Agent.X"},
        {"empty", "", 128, ""},
        {"controls", "a\nb\r\tc\x1b[31m\x7f", 128, "a\\nb\\r\\tc\\u001b[31m\\u007f"},
        {"line separators", "a\u2028b\u0085", 128, "a\\u2028b\\u0085"},
        {"exactly the limit", "abcd", 4, "abcd"},
        {"cut", "abcdef", 4, "abcd..."},
        {"cut counts units, not bytes", "\u00e9\u00e9\u00e9", 2, "\u00e9\u00e9..."},
        {"no half surrogate pair", "a\U0001F600b", 2, "a..."},
        {"invalid bytes", "a\xff", 128, "a\uFFFD"},
    };
    for (const auto& c : cases) EXPECT_EQ(QuotedInput(c.text, c.maxUnits), c.quoted) << c.name;
    // Without a second argument the limit is kQuotedInputUnits, so a 200 KiB input still yields a
    // short result.
    EXPECT_EQ(QuotedInput(std::string(200 * 1024, 'x')), std::string(kQuotedInputUnits, 'x') + "...");
}

} // namespace
} // namespace platform
