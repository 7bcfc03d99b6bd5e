/*
 * Turns text from outside into a JSON object and reads single values out of it, reporting bad
 * input as an empty result. ParseDocumentObject is the gate: size, then nesting, then syntax, then
 * type. ModalConfig sends a text member through the same gate, so the limits hold for JSON inside
 * JSON too.
 */
#include "services/core/Features/Privacy/PrivacyJson.h"

#include "text/Ascii.h"

namespace Tandelle::Privacy {
namespace {

// Deepest bracket nesting outside strings; stops counting past `limit`.
int NestingDepth(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            // An escaped character is skipped, so in "a\"[" the inner quote does not end the
            // string and the bracket is not counted.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '{' || c == '[') {
            if (++depth > deepest) deepest = depth;
            // Stops at the first bracket past the limit: with 64 the answer is 65, enough for the
            // caller to refuse.
            if (deepest > limit) return deepest;
        } else if (c == '}' || c == ']') --depth;
    }
    return deepest;
}

std::string_view Trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<Json> ParseDocumentObject(std::string_view text) {
    if (text.size() > kMaxDocumentBytes || NestingDepth(text, kMaxDocumentDepth) > kMaxDocumentDepth) return std::nullopt;
    // The last argument turns exceptions off; bad syntax then gives a discarded value, tested
    // below.
    Json parsed = Json::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    return parsed;
}

std::optional<bool> ReadBoolText(std::string_view text) {
    const std::string_view t = Trim(text);
    if (platform::EqualsIgnoreCase(t, "true")) return true;
    if (platform::EqualsIgnoreCase(t, "false")) return false;
    return std::nullopt;
}

std::optional<bool> ReadBool(const Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_string()) return ReadBoolText(value.get_ref<const std::string&>());
    // Numbers are not converted: 1 gives none, not true.
    return std::nullopt;
}

std::string MemberText(const Json& object, std::string_view name) {
    if (!object.is_object()) return {};
    const auto it = object.find(name);
    if (it == object.end() || it->is_null()) return {};
    // The replace handler puts a substitute for invalid UTF-8 where dump would otherwise throw.
    return it->is_string() ? it->get<std::string>() : it->dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<Json> ModalConfig(const Json& document) {
    if (!document.is_object()) return std::nullopt;
    const auto it = document.find("modalConfig");
    if (it == document.end()) return std::nullopt;
    if (it->is_object()) return *it;
    if (it->is_string()) return ParseDocumentObject(it->get_ref<const std::string&>());
    return std::nullopt;
}

}  // namespace Tandelle::Privacy
