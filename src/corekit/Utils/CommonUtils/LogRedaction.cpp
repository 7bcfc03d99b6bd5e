#include "corekit/Utils/CommonUtils/LogRedaction.h"

#include <array>
#include <cstddef>

#include "text/Utf16.h"

namespace CoreKit::Util {

namespace {

enum class Key { Bearer, Header, Plain };

struct Keyword {
    std::string_view text;  // lower case
    Key kind;
};

constexpr std::array<Keyword, 4> kKeywords{{
    {"bearer ", Key::Bearer},
    {"authorization", Key::Header},
    {"password", Key::Plain},
    {"token", Key::Plain},
}};

bool StartsWithIgnoreCase(std::string_view text, std::size_t at, std::string_view lower) {
    if (text.size() - at < lower.size()) return false;
    for (std::size_t i = 0; i < lower.size(); ++i)
        if (platform::AsciiToLower(text[at + i]) != lower[i]) return false;
    return true;
}

bool IsSpace(char c) { return c == ' ' || c == '\t'; }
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

// End of a quoted value that starts after its opening quote at `from` (backslash escapes skipped).
std::size_t QuotedEnd(std::string_view text, std::size_t from, char quote) {
    std::size_t i = from;
    while (i < text.size() && text[i] != quote) i += text[i] == '\\' && i + 1 < text.size() ? 2 : 1;
    return i;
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
        if (found->kind == Key::Bearer) {
            while (j < text.size() && IsSpace(text[j])) ++j;
            copyTo(j);
            while (j < text.size() && !EndsPlainValue(text[j])) ++j;
            mask(j);
            continue;
        }
        // A key: its suffix, a closing quote, then ':' or '=' before the value.
        while (j < text.size() && IsKeyChar(text[j])) ++j;
        if (j < text.size() && (text[j] == '"' || text[j] == '\'')) ++j;
        while (j < text.size() && IsSpace(text[j])) ++j;
        if (j >= text.size() || (text[j] != ':' && text[j] != '=')) {
            copyTo(j);
            continue;
        }
        ++j;
        while (j < text.size() && IsSpace(text[j])) ++j;
        if (j < text.size() && (text[j] == '"' || text[j] == '\'')) {
            const char quote = text[j];
            copyTo(j + 1);
            mask(QuotedEnd(text, i, quote));
            continue;
        }
        copyTo(j);
        if (found->kind == Key::Header) {
            while (j < text.size() && text[j] != '\r' && text[j] != '\n') ++j;
        } else {
            while (j < text.size() && !EndsPlainValue(text[j])) ++j;
        }
        mask(j);
    }
    return out;
}

}  // namespace CoreKit::Util
