/*
 * Pins down the exact text that Format and ToInvariantString produce, and the malformed input they
 * refuse. Format reads numbered items with an optional width and format string, turns each
 * argument into text through ToInvariantString, and pads the result. Types from other namespaces
 * take part by declaring their own overloads beside the type. The number tests go from a table of
 * expected texts to random values that must read back unchanged.
 */
#include "text/Format.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace stamp {

// A value type of another module, joining in through argument-dependent lookup.
struct Stamp {
    int seconds;
};
std::string ToInvariantString(const Stamp& s) { return std::string("t").append(std::to_string(s.seconds)); }
// Throws for anything but "s", which lets the tests see that an error from a type's own overload
// reaches the caller of Format.
std::string ToInvariantString(const Stamp& s, std::string_view format) {
    if (format != "s") throw std::invalid_argument("unknown format string for a stamp");
    return std::string("sortable").append(std::to_string(s.seconds));
}

// Has no overload that takes a format string, so an item that gives one must be refused and not
// silently ignored.
struct Plain {};
std::string ToInvariantString(const Plain&) { return "plain"; }

} // namespace stamp

namespace platform {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Format, EscapesAndArguments) {
    // Text outside ASCII passes through byte for byte.
    EXPECT_EQ(Format("\xE4\xB8\x8B\xE8\xBD\xBD : {0}", 12), "\xE4\xB8\x8B\xE8\xBD\xBD : 12");
    EXPECT_EQ(Format("{{0}}", 1), "{0}");
    // Read from the left: two braces give one literal brace, then comes the item, then two closing
    // braces give one more.
    EXPECT_EQ(Format("{{{0}}}", 5), "{5}");
    // Doubled braces are reduced even when there are no arguments.
    EXPECT_EQ(Format("a}}b{{"), "a}b{");
    EXPECT_EQ(Format("{1}{0}{1}", "a", std::string("b")), "bab");
    EXPECT_EQ(Format("no items"), "no items");
    EXPECT_EQ(Format(""), "");
    // A null C string counts as empty text, which leaves the blank before it at the end of the
    // result.
    EXPECT_EQ(Format("{0} {1} {2} {3}", true, 'c', std::string_view("sv"), static_cast<const char*>(nullptr)),
              "True c sv ");
}

TEST(Format, Alignment) {
    // A positive width pads on the left and a negative one on the right. Text longer than the
    // width is kept whole, as with "abc" in a width of 1.
    EXPECT_EQ(Format("[{0,5}]", "ab"), "[   ab]");
    EXPECT_EQ(Format("[{0,-5}]", "ab"), "[ab   ]");
    EXPECT_EQ(Format("[{0,1}]", "abc"), "[abc]");
    EXPECT_EQ(Format("[{0,0}]", "abc"), "[abc]");
    // Blanks are allowed before and after the comma and after the width, though not before the
    // index, as the malformed cases below show.
    EXPECT_EQ(Format("[{0 , -4 }]", 7), "[7   ]");
    // The number is formatted first and padded afterwards: 3.14 has four characters, so three
    // blanks fill the width of 7.
    EXPECT_EQ(Format("[{0,7:F2}]", 3.14159), "[   3.14]");
    // Width counts UTF-16 units: the emoji is two.
    EXPECT_EQ(Format("[{0,3}]", "\xF0\x9F\x98\x80"), "[ \xF0\x9F\x98\x80]");
    // Two bytes but a single UTF-16 unit, so one blank is added.
    EXPECT_EQ(Format("[{0,-2}]", "\xC3\xA9"), "[\xC3\xA9 ]");
}

TEST(Format, MalformedFormatsThrow) {
    // Each is tried with two arguments, so {2} is one past the last. The large numbers check the
    // limits on index and width, and the longest would overflow an integer if its digits were
    // simply added up.
    for (const char* format : {"{", "abc{", "{0", "{0,5", "{0:F2", "}", "a}b", "{}", "{x}", "{ 0}", "{-1}",
                               "{0,}", "{0,-}", "{0,a}", "{0,5x}", "{0;}", "{0:F{1}}", "{2}", "{1000000}",
                               "{0,1000000}", "{99999999999999999999999}"}) {
        SCOPED_TRACE(format);
        try {
            (void)Format(format, 1, 2);
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument& e) {
            // The message must quote the whole format string, so that a failure can be traced to
            // its source text.
            EXPECT_NE(std::string(e.what()).find(format), std::string::npos) << e.what();
        }
    }
}

TEST(Format, FormatStringTheArgumentDoesNotTakeThrows) {
    // Which formats are accepted depends on the argument's type: D takes integers only, and a bool
    // takes none of the number formats.
    EXPECT_THROW((void)Format("{0:X}", 5), std::invalid_argument);
    EXPECT_THROW((void)Format("{0:D2}", 1.5), std::invalid_argument);
    EXPECT_THROW((void)Format("{0:F2}", true), std::invalid_argument);
    EXPECT_THROW((void)Format("{0:x}", stamp::Plain{}), std::invalid_argument);
    EXPECT_THROW((void)Format("{0:x}", stamp::Stamp{1}), std::invalid_argument);
}

TEST(Format, TextArgumentsIgnoreTheFormatString) {
    const char* pointer = "ptr";
    // Text and characters accept whatever follows the colon and ignore it, but the width still
    // applies: the last item pads c to four places.
    EXPECT_EQ(Format("{0:F2}|{1:000}|{2:s}|{3:x}|{4,4:D2}", "text", std::string("str"), std::string_view("sv"),
                     pointer, 'c'),
              "text|str|sv|ptr|   c");
}

TEST(Format, OtherTypesJoinThroughLookup) {
    // The first item has no format string and uses the one-argument overload; the second passes
    // "s" to the other one.
    EXPECT_EQ(Format("[{0}] {1:s} {2}", stamp::Stamp{3}, stamp::Stamp{4}, stamp::Plain{}), "[t3] sortable4 plain");
}

// Holds finished text, so that values of many types can share one table. The conversions run while
// the table is built, before the first comparison.
struct NumberCase {
    std::string actual;
    const char* expected;
};

TEST(Format, NumberTextForms) {
    // Without a format, negative zero keeps its sign. With one, the sign goes when every digit
    // rounds to zero: -0.4 as "0" gives 0, and -0.001 as "F2" gives 0.00. Rounding may also add a
    // digit, as 99.96 with "00.0" becomes 100.0. The limit for the exponent form gives way when
    // all digits are significant: 1e15 becomes 1E+15, but 1234567890123456 is written out in full.
    const NumberCase cases[] = {
        // integers
        {ToInvariantString(0), "0"},
        {ToInvariantString(-42), "-42"},
        {ToInvariantString(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
        {ToInvariantString(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
        {ToInvariantString(static_cast<std::uint8_t>(200)), "200"},
        {ToInvariantString(static_cast<std::int8_t>(-5)), "-5"},
        {ToInvariantString(true), "True"},
        {ToInvariantString(false), "False"},
        // double: shortest round trip; exponent form from 1E+15 (or beyond the digits) and below 1E-04
        {ToInvariantString(0.0), "0"},
        {ToInvariantString(-0.0), "-0"},
        {ToInvariantString(-60.0), "-60"},
        {ToInvariantString(0.1), "0.1"},
        {ToInvariantString(0.1 + 0.2), "0.30000000000000004"},
        {ToInvariantString(1.0 / 3), "0.3333333333333333"},
        {ToInvariantString(1e14), "100000000000000"},
        {ToInvariantString(123456789012345.0), "123456789012345"},
        {ToInvariantString(1e15), "1E+15"},
        {ToInvariantString(1234567890123456.0), "1234567890123456"},
        {ToInvariantString(12345678901234567890.0), "1.2345678901234567E+19"},
        {ToInvariantString(1e100), "1E+100"},
        {ToInvariantString(0.0001), "0.0001"},
        {ToInvariantString(0.00012345), "0.00012345"},
        {ToInvariantString(0.00001), "1E-05"},
        {ToInvariantString(1.5e-7), "1.5E-07"},
        {ToInvariantString(-1.5e300), "-1.5E+300"},
        {ToInvariantString(std::numeric_limits<double>::max()), "1.7976931348623157E+308"},
        {ToInvariantString(std::numeric_limits<double>::denorm_min()), "5E-324"},
        {ToInvariantString(kNaN), "NaN"},
        {ToInvariantString(kInf), "Infinity"},
        {ToInvariantString(-kInf), "-Infinity"},
        // float: shortest round trip as a float; exponent form from 1E+07 (or beyond the digits)
        {ToInvariantString(0.5f), "0.5"},
        {ToInvariantString(0.1f), "0.1"},
        {ToInvariantString(3.1415927f), "3.1415927"},
        {ToInvariantString(1234567.0f), "1234567"},
        {ToInvariantString(1e7f), "1E+07"},
        {ToInvariantString(16777216.0f), "16777216"},
        {ToInvariantString(1e20f), "1E+20"},
        {ToInvariantString(0.0001f), "0.0001"},
        {ToInvariantString(1e-5f), "1E-05"},
        {ToInvariantString(std::numeric_limits<float>::max()), "3.4028235E+38"},
        {ToInvariantString(-std::numeric_limits<float>::infinity()), "-Infinity"},
        // "0": nearest integer, halves away from zero
        {ToInvariantString(2.5, "0"), "3"},
        {ToInvariantString(3.5, "0"), "4"},
        {ToInvariantString(-2.5, "0"), "-3"},
        {ToInvariantString(0.5, "0"), "1"},
        {ToInvariantString(0.49, "0"), "0"},
        {ToInvariantString(-0.4, "0"), "0"},
        {ToInvariantString(0.01, "0"), "0"},
        {ToInvariantString(99.5, "0"), "100"},
        {ToInvariantString(1e20, "0"), "100000000000000000000"},
        {ToInvariantString(2.5f, "0"), "3"},
        {ToInvariantString(12, "0"), "12"},
        {ToInvariantString(kNaN, "0"), "NaN"},
        // "F": exact value, halves away from zero
        {ToInvariantString(3.14159, "F2"), "3.14"},
        {ToInvariantString(2.675, "F2"), "2.67"}, // 2.67499999... in binary
        {ToInvariantString(0.125, "F2"), "0.13"},
        {ToInvariantString(-0.125, "F2"), "-0.13"},
        {ToInvariantString(0.375, "f2"), "0.38"},
        {ToInvariantString(2.5, "F0"), "3"},
        {ToInvariantString(1.25, "F1"), "1.3"},
        {ToInvariantString(9.9999, "F2"), "10.00"},
        {ToInvariantString(1.0, "F"), "1.00"},
        {ToInvariantString(-0.001, "F2"), "0.00"},
        {ToInvariantString(1e21, "F0"), "1000000000000000000000"},
        {ToInvariantString(0.1f, "F10"), "0.1000000015"},
        {ToInvariantString(42, "F2"), "42.00"},
        {ToInvariantString(-7, "F0"), "-7"},
        {ToInvariantString(-kInf, "F2"), "-Infinity"},
        // "N": "F" with group separators
        {ToInvariantString(1234567.891, "N2"), "1,234,567.89"},
        {ToInvariantString(-1234.5, "N0"), "-1,235"},
        {ToInvariantString(999.999, "n2"), "1,000.00"},
        {ToInvariantString(100.0, "N0"), "100"},
        {ToInvariantString(1234567, "N0"), "1,234,567"},
        {ToInvariantString(-1000, "N"), "-1,000.00"},
        {ToInvariantString(123456, "N1"), "123,456.0"},
        // "D": integers, zero-padded
        {ToInvariantString(5, "D3"), "005"},
        {ToInvariantString(-5, "d3"), "-005"},
        {ToInvariantString(12345, "D3"), "12345"},
        {ToInvariantString(7, "D"), "7"},
        {ToInvariantString(0u, "D2"), "00"},
        // zero placeholders: integer digits zero-padded, decimals rounded as "0"
        {ToInvariantString(7, "000"), "007"},
        {ToInvariantString(-7, "000"), "-007"},
        {ToInvariantString(1234, "00"), "1234"},
        {ToInvariantString(0, "000"), "000"},
        {ToInvariantString(5, "00.0"), "05.0"},
        {ToInvariantString(7.0, "000"), "007"},
        {ToInvariantString(2.5, "00"), "03"},
        {ToInvariantString(3.14159, "00.0"), "03.1"},
        {ToInvariantString(-3.15, "0.0"), "-3.2"},
        {ToInvariantString(0.05, "0.0"), "0.1"},
        {ToInvariantString(0.0049, "0.00"), "0.00"},
        {ToInvariantString(-0.04, "00.0"), "00.0"},
        {ToInvariantString(99.96, "00.0"), "100.0"},
        {ToInvariantString(0.0, "00.00"), "00.00"},
        {ToInvariantString(0.25f, "0.0"), "0.3"},
        {ToInvariantString(1e20, "0.0"), "100000000000000000000.0"},
        {ToInvariantString(kNaN, "000"), "NaN"},
    };
    for (const NumberCase& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(Format, UnknownNumberFormatsThrow) {
    // F100 goes one past the largest precision, which the last check below uses. A zero pattern
    // needs digits on both sides of its point and may hold one point only, so "0.", ".0" and
    // "0.0.0" are refused.
    for (const char* format : {"X", "G", "F100", "F-1", "Fx", "D 2", "#", "0.", ".0", "0.0.0", "00a", "0,0"}) {
        SCOPED_TRACE(format);
        EXPECT_THROW((void)ToInvariantString(5, format), std::invalid_argument);
        EXPECT_THROW((void)ToInvariantString(5.0, format), std::invalid_argument);
        EXPECT_THROW((void)ToInvariantString(5.0f, format), std::invalid_argument);
    }
    // One digit, the point and 99 decimals make 101 characters.
    EXPECT_EQ(ToInvariantString(5, "F99").size(), 101u);
}

// Turns random bit patterns into values of T, writes them as text and reads them back. Working on
// bits and not on a numeric range reaches very large, very small and negative values alike.
template <class T>
void ExpectRoundTrips(std::uint64_t seed) {
    // A fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937_64 random(seed);
    using Bits = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;
    for (int i = 0; i < 20000; ++i) {
        // Keeps as many low bits as T has: all 64 for a double, 32 for a float.
        const auto bits = static_cast<Bits>(random());
        T value;
        std::memcpy(&value, &bits, sizeof value);
        // NaN never equals itself, so the comparison below would fail for it. Infinities are left
        // out too; their texts are checked in the table above.
        if (!std::isfinite(value)) continue;
        const std::string text = ToInvariantString(value);
        T back{};
        const auto result = std::from_chars(text.data(), text.data() + text.size(), back);
        // The parser must consume the whole text. Stopping early would mean that part of it is not
        // valid number syntax, even if the value happened to match.
        ASSERT_EQ(result.ptr, text.data() + text.size()) << text;
        // Compares exactly, with no tolerance, because the shortest text must still identify this
        // one value.
        ASSERT_EQ(back, value) << text;
    }
}

TEST(Format, FloatingTextsReadBackExactly) {
    ExpectRoundTrips<double>(1);
    ExpectRoundTrips<float>(2);
}

} // namespace
} // namespace platform
