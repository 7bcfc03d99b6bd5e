#include "corekit/Utils/CommonUtils/LogRedaction.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

#include "text/Utf16.h"

namespace CoreKit::Util {

namespace {

enum class Key { Bearer, Header, Plain };

struct Keyword {
    std::string_view text;  // lower case
    Key kind;
    bool percent;  // the keyword itself is percent-encoded
};

constexpr std::array<Keyword, 5> kKeywords{{
    {"bearer ", Key::Bearer, false},
    {"bearer%20", Key::Bearer, true},
    {"authorization", Key::Header, false},
    {"password", Key::Plain, false},
    {"token", Key::Plain, false},
}};

bool StartsWithIgnoreCase(std::string_view text, std::size_t at, std::string_view lower) {
    if (text.size() - at < lower.size()) return false;
    for (std::size_t i = 0; i < lower.size(); ++i)
        if (platform::AsciiToLower(text[at + i]) != lower[i]) return false;
    return true;
}

bool IsKeyChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}
bool EndsPlainValue(char c) {
    switch (c) {
        case ' ': case '\t': case '\r': case '\n': case ',': case ';': case '&':
        case '}': case ']': case ')': case '"': case '\'': case '<': case '>':
            return true;
        default:
            return false;
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = platform::AsciiToLower(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The character that "%XX" at `at` stands for; none when there is no such escape.
std::optional<char> PercentAt(std::string_view text, std::size_t at) {
    if (at + 2 >= text.size() || text[at] != '%') return std::nullopt;
    const int high = HexDigit(text[at + 1]), low = HexDigit(text[at + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    return static_cast<char>(high * 16 + low);
}

// The ASCII character that a JSON unicode escape at `at` stands for (some writers escape '=' and
// '&' so); none when there is no such escape.
std::optional<char> UnicodeEscapeAt(std::string_view text, std::size_t at) {
    if (at + 5 >= text.size() || text[at] != '\\' || platform::AsciiToLower(text[at + 1]) != 'u' ||
        text[at + 2] != '0' || text[at + 3] != '0')
        return std::nullopt;
    const int high = HexDigit(text[at + 4]), low = HexDigit(text[at + 5]);
    if (high < 0 || high > 7 || low < 0) return std::nullopt;
    return static_cast<char>(high * 16 + low);
}

// The spellings of the characters around a value: as they are; a quote behind backslashes
// (JSON inside a JSON text, one more level per doubling); percent-encoded (inside a URL).
struct Quote {
    std::size_t length = 0;  // 0: no quote here
    char quote = '"';
    std::size_t backslashes = 0;
    bool percent = false;
};

Quote QuoteAt(std::string_view text, std::size_t at) {
    std::size_t j = at;
    while (j < text.size() && text[j] == '\\') ++j;
    if (j < text.size() && (text[j] == '"' || text[j] == '\'')) return {j + 1 - at, text[j], j - at, false};
    if (j == at)
        if (const auto c = PercentAt(text, at); c && (*c == '"' || *c == '\'')) return {3, *c, 0, true};
    return {};
}

// Length of a ':' or '=' spelled at `at` (0 for none); `percent` tells the encoded spelling.
std::size_t SeparatorAt(std::string_view text, std::size_t at, bool& percent) {
    if (at < text.size() && (text[at] == ':' || text[at] == '=')) return 1;
    if (const auto c = PercentAt(text, at); c && (*c == ':' || *c == '=')) {
        percent = true;
        return 3;
    }
    if (const auto c = UnicodeEscapeAt(text, at); c && (*c == ':' || *c == '=')) return 6;
    return 0;
}

std::size_t SkipSpaces(std::string_view text, std::size_t j, bool percent) {
    while (j < text.size()) {
        if (text[j] == ' ' || text[j] == '\t') ++j;
        else if (percent && PercentAt(text, j) == ' ') j += 3;
        else break;
    }
    return j;
}

// End of a quoted value that starts at `from`, after its opening quote `open`. With n backslashes
// before the opening quote, the closing one has n too after the value's own escaped backslashes
// (pairs of 2n + 2), while a quote inside the value has more; fewer closes an outer level. A value
// never runs past its line, whether or not its quote closes.
std::size_t QuotedEnd(std::string_view text, std::size_t from, const Quote& open) {
    std::size_t j = from;
    while (j < text.size() && text[j] != '\n' && text[j] != '\r') {
        if (open.percent) {
            const auto c = PercentAt(text, j);
            if (c == '\\') j += PercentAt(text, j + 3) ? 6 : 3;  // an escaped character
            else if (c == open.quote) return j;
            else ++j;
            continue;
        }
        std::size_t run = j;
        while (run < text.size() && text[run] == '\\') ++run;
        if (run == text.size()) return run;
        if (text[run] == '\n' || text[run] == '\r') return run;
        const std::size_t slashes = run - j;
        if (text[run] == open.quote) {
            if (slashes < open.backslashes) return j;
            if (slashes % (2 * open.backslashes + 2) == open.backslashes) return run - open.backslashes;
        }
        j = run + 1;
    }
    return j;
}

// End of an unquoted value: a separator, a quote behind backslashes, or, in a percent-encoded
// text, an encoded separator.
std::size_t PlainEnd(std::string_view text, std::size_t from, bool percent) {
    std::size_t j = from;
    while (j < text.size() && !EndsPlainValue(text[j])) {
        if (text[j] == '\\' && QuoteAt(text, j).length > 0) break;
        if (const auto c = UnicodeEscapeAt(text, j); c && EndsPlainValue(*c)) break;
        if (percent)
            if (const auto c = PercentAt(text, j); c && EndsPlainValue(*c)) break;
        ++j;
    }
    return j;
}

}  // namespace

std::string LogRedaction::Redact(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    // Copies text[i, end) and moves on.
    auto copyTo = [&](std::size_t end) {
        out.append(text.substr(i, end - i));
        i = end;
    };
    auto mask = [&](std::size_t end) {
        if (end > i) out.append(kMask);
        i = end;
    };
    while (i < text.size()) {
        const Keyword* found = nullptr;
        for (const Keyword& k : kKeywords)
            if (StartsWithIgnoreCase(text, i, k.text)) {
                found = &k;
                break;
            }
        if (!found) {
            out.push_back(text[i++]);
            continue;
        }
        std::size_t j = i + found->text.size();
        bool percent = found->percent;
        if (found->kind == Key::Bearer) {
            j = SkipSpaces(text, j, percent);
            copyTo(j);
            mask(PlainEnd(text, j, percent));
            continue;
        }
        // A key: its suffix, a closing quote, then ':' or '=' before the value.
        while (j < text.size() && IsKeyChar(text[j])) ++j;
        j += QuoteAt(text, j).length;
        j = SkipSpaces(text, j, percent);
        const std::size_t separator = SeparatorAt(text, j, percent);
        if (separator == 0) {
            copyTo(j);
            continue;
        }
        j = SkipSpaces(text, j + separator, percent);
        if (const Quote open = QuoteAt(text, j); open.length > 0) {
            copyTo(j + open.length);
            mask(QuotedEnd(text, i, open));
            continue;
        }
        copyTo(j);
        if (found->kind == Key::Header) {
            while (j < text.size() && text[j] != '\r' && text[j] != '\n') ++j;
        } else {
            j = PlainEnd(text, j, percent);
        }
        mask(j);
    }
    return out;
}

}  // namespace CoreKit::Util
