/*
 * Turns numbers into text by short format strings and fills the "{index,width:format}" items of a
 * template. The number functions parse the format first, then work on plain digit strings from
 * std::to_chars: they round, pad and group the magnitude, and the minus sign is mostly added last,
 * once it is known whether anything but zeros is left. FormatArgs copies the literal text, has
 * each argument produce its own text from the item's format, and pads the result. A bad format
 * throws std::invalid_argument, to which FormatArgs adds the whole template and the position.
 */
#include "text/Format.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <system_error>

#include "text/Utf16.h"

namespace platform {
namespace {

constexpr std::size_t kMaxIndex = 1'000'000;     // larger indices or widths are typos, not intent
constexpr int kDefaultDecimals = 2;              // "F" and "N" without digits
constexpr int kCustomDigitsDouble = 15;          // significant digits behind the "0" format
constexpr int kCustomDigitsFloat = 7;
constexpr int kExponentFromDouble = 15;          // exponent form from this decimal exponent on
constexpr int kExponentFromFloat = 7;

[[noreturn]] void ThrowUnknownFormat(std::string_view format, const char* what) {
    throw std::invalid_argument("unknown format string \"" + std::string(format) + "\" for " + what);
}

// The same limit that two digits after a letter impose; the buffer in FixedMagnitude depends on
// it.
constexpr int kMaxPrecision = 99;

struct NumberSpec {
    char kind;     // 0 default text, 'C' zero placeholders, 'F', 'N' or 'D'
    int precision; // -1 when not given; for 'C' the integer zeros
    int decimals;  // 'C' only: the zeros after the point
};

// "000", "00.0": zeros before and after an optional point; false when `format` is not of that form.
bool ParseZeroPlaceholders(std::string_view format, NumberSpec& spec) {
    const std::size_t point = format.find('.');
    const std::string_view whole = format.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : format.substr(point + 1);
    // True for an empty part too, so the callers below test for emptiness separately: "0." and
    // ".0" are both refused.
    auto zeros = [](std::string_view part) { return part.find_first_not_of('0') == std::string_view::npos; };
    if (whole.empty() || !zeros(whole) || !zeros(fraction)) return false;
    if (point != std::string_view::npos && fraction.empty()) return false;
    if (whole.size() > kMaxPrecision || fraction.size() > kMaxPrecision) return false;
    // "00.0" becomes two integer zeros and one decimal.
    spec = {'C', static_cast<int>(whole.size()), static_cast<int>(fraction.size())};
    return true;
}

// Zero placeholders are tried first, then a letter of either case with up to two digits: "n0" is
// 'N' with precision 0, a bare "F" keeps -1 so that the caller picks its default. Everything else
// throws.
NumberSpec ParseNumberSpec(std::string_view format, const char* what) {
    if (format.empty()) return {0, -1, 0};
    NumberSpec custom{};
    if (ParseZeroPlaceholders(format, custom)) return custom;
    const char kind = AsciiToLower(format[0]) == 'f'   ? 'F'
                      : AsciiToLower(format[0]) == 'n' ? 'N'
                      : AsciiToLower(format[0]) == 'd' ? 'D'
                                                       : 0;
    if (kind == 0 || format.size() > 3) ThrowUnknownFormat(format, what);
    int precision = -1;
    if (format.size() > 1) {
        precision = 0;
        for (const char c : format.substr(1)) {
            if (c < '0' || c > '9') ThrowUnknownFormat(format, what);
            precision = precision * 10 + (c - '0');
        }
    }
    return {kind, precision, 0};
}

// Adds one to the last digit of a decimal text, carrying over '.' and nines.
void IncrementDecimal(std::string& digits) {
    // "1.29" becomes "1.30". When all digits are nines the loop runs out and a new leading 1 is
    // needed: "9.99" becomes "10.00".
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] == '.') continue;
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
}

// Expects digits without a sign, which would be counted as a digit. Works from the point to the
// left, so an inserted comma never shifts a position still to come: "1234567.5" gets its commas at
// 4, then at 1.
void GroupThousands(std::string& digits) {
    const std::size_t intEnd = std::min(digits.find('.'), digits.size());
    for (std::size_t i = intEnd; i > 3; i -= 3) digits.insert(i - 3, 1, ',');
}

// Must run after rounding: -0.001 with "F2" has become "0.00" by then and gets no minus.
std::string WithSign(bool negative, std::string digits) {
    const bool zero = digits.find_first_not_of("0.,") == std::string::npos;
    if (negative && !zero) digits.insert(digits.begin(), '-');
    return digits;
}

// For integers, whose decimals are all zeros, so no rounding is needed. Grouping comes last and
// finds the integer part by the point: 1234 with "N" gives "1,234.00".
std::string FixedDecimals(std::string digits, int decimals, bool grouped) {
    if (decimals > 0) {
        digits += '.';
        digits.append(static_cast<std::size_t>(decimals), '0');
    }
    if (grouped) GroupThousands(digits);
    return digits;
}

// True when the exact binary value ends in a 5 right after the kept decimals, i.e. it lies
// exactly halfway: a = M * 2^E with M odd has exactly -E decimals, the last one a 5.
bool IsHalfway(double a, int decimals) {
    int exponent = 0;
    const double fraction = std::frexp(a, &exponent);
    // A double has 53 significant bits, so this product is a whole number and the cast loses
    // nothing.
    auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    // Zero has no lowest set bit to count, and it is never halfway.
    if (mantissa == 0) return false;
    exponent -= 53;
    // Moves the trailing zero bits into the exponent, as if the mantissa were odd. 0.125 has
    // mantissa 2^52 and exponent -55, which becomes -3: three decimals, so it is halfway when two
    // are kept.
    exponent += std::countr_zero(mantissa);
    return exponent < 0 && -exponent == decimals + 1;
}

// |value| with `decimals` decimals, halves away from zero (to_chars alone would round them to even).
std::string FixedMagnitude(double value, int decimals) {
    const double a = std::fabs(value);
    // A halfway value is printed exactly, with one decimal more; the final 5 is then cut and the
    // rest raised: 0.125 goes "0.125", "0.12", "0.13". Other values have one nearest result, which
    // to_chars finds by itself.
    const bool halfway = IsHalfway(a, decimals);
    char buffer[512]; // 309 integer digits + '.' + 100 decimals at most
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, a, std::chars_format::fixed,
                                      halfway ? decimals + 1 : decimals);
    std::string digits(buffer, result.ptr);
    if (halfway) {
        digits.pop_back();
        if (decimals == 0) digits.pop_back(); // the '.'
        IncrementDecimal(digits);
    }
    return digits;
}

// The point belongs after the first digit: 1234.5 is "12345" with exponent 3.
struct Scientific {
    bool negative;
    std::string digits; // significant digits without the point
    int exponent;       // of the first digit
};

// to_chars in scientific form, shortest when precision is negative.
template <class T>
Scientific ToScientific(T value, int precision) {
    char buffer[64];
    const auto result = precision < 0
                            ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific)
                            : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific,
                                            precision);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    Scientific s{false, {}, 0};
    std::size_t i = 0;
    if (text[i] == '-') {
        s.negative = true;
        ++i;
    }
    const std::size_t e = text.find('e');
    for (; i < e; ++i) {
        if (text[i] != '.') s.digits += text[i];
    }
    const char* expBegin = text.data() + e + 1;
    // from_chars accepts a minus but no plus.
    if (*expBegin == '+') ++expBegin;
    std::from_chars(expBegin, text.data() + text.size(), s.exponent);
    return s;
}

// Lays out the shortest digits, either plain or with an exponent of at least two digits. With the
// limit for double, 1e15 gives "1E+15" and 0.00001 gives "1E-05", while 0.0001 stays plain.
std::string ShortestText(const Scientific& s, int exponentFrom) {
    const auto k = static_cast<int>(s.digits.size());
    std::string out = s.negative ? "-" : "";
    // The digit count raises the limit, so a number whose digits reach past the point or end right
    // at it is written plainly even above `exponentFrom`.
    if (s.exponent >= std::max(k, exponentFrom) || s.exponent < -4) {
        out += s.digits[0];
        if (k > 1) {
            out += '.';
            out.append(s.digits, 1);
        }
        out += s.exponent < 0 ? "E-" : "E+";
        const int magnitude = std::abs(s.exponent);
        if (magnitude < 10) out += '0';
        out += std::to_string(magnitude);
    } else if (s.exponent >= 0) {
        const auto intDigits = static_cast<std::size_t>(s.exponent) + 1;
        // Digits that end before the point are filled up with zeros: "12" with exponent 3 is
        // "1200".
        if (s.digits.size() <= intDigits) {
            out += s.digits;
            out.append(intDigits - s.digits.size(), '0');
        } else {
            out.append(s.digits, 0, intDigits);
            out += '.';
            out.append(s.digits, intDigits);
        }
    } else {
        out += "0.";
        out.append(static_cast<std::size_t>(-s.exponent - 1), '0');
        out += s.digits;
    }
    return out;
}

// Integer digits zero-padded to `intZeros`, then `decimals` digits after a point.
std::string ZeroPadded(std::string digits, int intZeros, int decimals) {
    const std::size_t d = static_cast<std::size_t>(decimals);
    // `digits` is the value times 10^decimals. Padding guarantees at least one digit before the
    // point: "5" with two decimals becomes "005", which ends as "0.05".
    if (digits.size() < d + 1) digits.insert(0, d + 1 - digits.size(), '0');
    std::string whole = digits.substr(0, digits.size() - d);
    // For a whole part of zeros find_first_not_of gives npos, so the minimum erases it all; the
    // width below puts the wanted zeros back.
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    const auto width = static_cast<std::size_t>(intZeros);
    if (whole.size() < width) whole.insert(0, width - whole.size(), '0');
    if (d == 0) return whole;
    return whole + '.' + digits.substr(digits.size() - d);
}

// |value| with `decimals` decimals, halves away from zero, judged on its leading significant digits.
std::string RoundedMagnitude(const Scientific& s, int intZeros, int decimals) {
    // The digits of |value| * 10^decimals, to the nearest integer.
    const int keep = s.exponent + decimals + 1;
    std::string scaled;
    // `keep` is how many leading digits survive. 1234.5 without decimals keeps 4, and the fifth
    // digit, a 5, raises "1234" to "1235".
    if (keep > 0) {
        const auto k = static_cast<std::size_t>(keep);
        scaled = s.digits.substr(0, k);
        scaled.append(k - scaled.size(), '0');
        if (k < s.digits.size() && s.digits[k] >= '5') IncrementDecimal(scaled);
    } else {
        // With `keep` at 0 the first digit stands right behind the last kept place, so 0.5 rounds
        // to 1. Below 0 the value is under a tenth of that place and rounds to 0.
        scaled = keep == 0 && s.digits[0] >= '5' ? "1" : "0";
    }
    return ZeroPadded(std::move(scaled), intZeros, decimals);
}

template <class T>
std::string FloatingText(T value, std::string_view format, int customDigits, int exponentFrom) {
    // Parsed before the value is looked at, so a bad format throws for NaN and infinity as well.
    const NumberSpec spec = ParseNumberSpec(format, "a floating-point number");
    if (spec.kind == 'D') ThrowUnknownFormat(format, "a floating-point number");
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    const bool negative = std::signbit(value);
    switch (spec.kind) {
    case 0:
        // Only the default text shows the sign of a negative zero; the other formats drop it.
        if (value == 0) return negative ? "-0" : "0";
        return ShortestText(ToScientific(value, -1), exponentFrom);
    case 'C':
        if (value == 0) return ZeroPadded("0", spec.precision, spec.decimals);
        // Rounds twice, first to `customDigits` significant digits and then to the decimals. This
        // hides binary error: the double 2.675 gives "2.68" with "0.00", but "2.67" with "F2",
        // which judges the exact value just below the half. The precision is one less because the
        // first digit stands before the point.
        return WithSign(negative,
                        RoundedMagnitude(ToScientific(std::fabs(value), customDigits - 1), spec.precision, spec.decimals));
    default: {
        const int decimals = spec.precision < 0 ? kDefaultDecimals : spec.precision;
        // Widening a float to double is exact, so the test for halfway values holds for both
        // types.
        std::string digits = FixedMagnitude(static_cast<double>(value), decimals);
        if (spec.kind == 'N') GroupThousands(digits);
        return WithSign(negative, std::move(digits));
    }
    }
}

[[noreturn]] void ThrowMalformed(std::string_view format, std::size_t position, const std::string& problem) {
    throw std::invalid_argument("malformed format \"" + std::string(format) + "\" at " +
                                std::to_string(position) + ": " + problem);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

namespace detail {

// Sign and magnitude come apart, so the most negative integer needs no negation that would
// overflow. The 24 characters hold the 20 digits of the largest 64-bit value.
std::string IntegerText(bool negative, unsigned long long magnitude, std::string_view format) {
    const NumberSpec spec = ParseNumberSpec(format, "an integer");
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude);
    std::string digits(buffer, result.ptr);
    switch (spec.kind) {
    case 'D':
        // Pads but never cuts, and the sign does not count: -7 with "D3" gives "-007".
        if (spec.precision > static_cast<int>(digits.size())) {
            digits.insert(0, static_cast<std::size_t>(spec.precision) - digits.size(), '0');
        }
        break;
    case 'F':
    case 'N':
        digits = FixedDecimals(std::move(digits), spec.precision < 0 ? kDefaultDecimals : spec.precision,
                               spec.kind == 'N');
        break;
    case 'C':
        // Scales by appending zeros, as ZeroPadded expects: 5 with "00.0" is passed as "50" and
        // gives "05.0".
        digits = ZeroPadded(digits + std::string(static_cast<std::size_t>(spec.decimals), '0'), spec.precision,
                            spec.decimals);
        break;
    default:
        break;
    }
    return WithSign(negative, std::move(digits));
}

// Staying in float matters for the default text: the shortest digits of 0.1f are "0.1", while the
// same value as a double would need many more.
std::string FloatText(float value, std::string_view format) {
    return FloatingText(value, format, kCustomDigitsFloat, kExponentFromFloat);
}

std::string DoubleText(double value, std::string_view format) {
    return FloatingText(value, format, kCustomDigitsDouble, kExponentFromDouble);
}

void ThrowFormatNotTaken(std::string_view format) {
    throw std::invalid_argument("unknown format string \"" + std::string(format) +
                                "\": the argument takes no format string");
}

// Handles one literal run and one item per pass. An item's syntax is checked in full before its
// index is compared with `count`, so a malformed item is reported as such even when its index is
// also too large.
std::string FormatArgs(std::string_view format, const FormatArg* args, std::size_t count) {
    std::string out;
    out.reserve(format.size() + 16 * count);
    const std::size_t n = format.size();
    std::size_t i = 0;
    auto skipSpaces = [&] {
        while (i < n && format[i] == ' ') ++i;
    };
    while (i < n) {
        const std::size_t brace = format.find_first_of("{}", i);
        out.append(format.substr(i, brace == std::string_view::npos ? n - i : brace - i));
        if (brace == std::string_view::npos) break;
        i = brace;
        // A doubled brace stands for one literal brace and is tested before an item can start, so
        // "{{0}}" gives "{0}".
        if (i + 1 < n && format[i + 1] == format[i]) { // "{{" or "}}"
            out += format[i];
            i += 2;
            continue;
        }
        if (format[i] == '}') ThrowMalformed(format, i, "'}' without '{' (write \"}}\" for a brace)");

        const std::size_t itemStart = i++;
        if (i >= n || !IsDigit(format[i])) ThrowMalformed(format, i, "expected an argument index after '{'");
        std::size_t index = 0;
        while (i < n && IsDigit(format[i])) {
            index = index * 10 + static_cast<std::size_t>(format[i++] - '0');
            // Checked after each digit, so a long run of digits stops here before `index` can
            // overflow.
            if (index >= kMaxIndex) ThrowMalformed(format, itemStart, "argument index too large");
        }
        skipSpaces();

        std::size_t width = 0;
        bool leftAlign = false;
        if (i < n && format[i] == ',') {
            ++i;
            skipSpaces();
            if (i < n && format[i] == '-') {
                leftAlign = true;
                ++i;
            }
            if (i >= n || !IsDigit(format[i])) ThrowMalformed(format, i, "expected an alignment after ','");
            while (i < n && IsDigit(format[i])) {
                width = width * 10 + static_cast<std::size_t>(format[i++] - '0');
                if (width >= kMaxIndex) ThrowMalformed(format, itemStart, "alignment too large");
            }
            skipSpaces();
        }

        std::string_view spec;
        // The format runs to the next '}', with no way to escape a brace inside it. "{0:}" passes
        // an empty format, just as "{0}" does.
        if (i < n && format[i] == ':') {
            const std::size_t specStart = ++i;
            while (i < n && format[i] != '}') {
                if (format[i] == '{') ThrowMalformed(format, i, "'{' inside a format string");
                ++i;
            }
            spec = format.substr(specStart, i - specStart);
        }
        // The end of the text must be ruled out before format[i] is read.
        if (i >= n) ThrowMalformed(format, itemStart, "'{' without '}'");
        if (format[i] != '}') ThrowMalformed(format, i, std::string("unexpected '") + format[i] + "' in a format item");
        ++i;

        if (index >= count) {
            ThrowMalformed(format, itemStart, "argument index " + std::to_string(index) + " with " +
                                                  std::to_string(count) + " argument(s)");
        }
        std::string text;
        try {
            // The argument's own complaint is rethrown with the template and the item's position;
            // exceptions of other types pass through unchanged.
            text = args[index].text(args[index].value, spec);
        } catch (const std::invalid_argument& e) {
            ThrowMalformed(format, itemStart, e.what());
        }
        // The width is measured by Utf16Length, not in bytes, and the count is skipped when no
        // width is given.
        const std::size_t units = width > 0 ? Utf16Length(text) : 0;
        // Text longer than the width is kept whole; the comparison also keeps the unsigned
        // subtraction from wrapping.
        const std::size_t pad = units < width ? width - units : 0;
        if (!leftAlign) out.append(pad, ' ');
        out += text;
        if (leftAlign) out.append(pad, ' ');
    }
    return out;
}

} // namespace detail
} // namespace platform
