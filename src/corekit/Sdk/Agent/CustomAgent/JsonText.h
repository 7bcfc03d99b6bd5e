#pragma once

// The text form of JSON members in Java's answers (texts as they are, other values as JSON).
// Includes the JSON library: for .cpp files only.

#include <optional>
#include <string>
#include <string_view>

#include "json/Json.h"

namespace CoreKit::Agent {

inline std::string JsonText(const platform::JsonValue& value) {
    return value.is_string() ? value.get<std::string>() : platform::DumpJson(value, -1);
}

// Unset when the member is absent or null.
inline std::optional<std::string> MemberText(const platform::JsonValue& object, std::string_view name) {
    if (!object.is_object()) return std::nullopt;
    const auto found = object.find(std::string(name));
    if (found == object.end() || found->is_null()) return std::nullopt;
    return JsonText(*found);
}

}  // namespace CoreKit::Agent
