#pragma once

// Reading the privacy document (JSON from the Java layer or the cache file). Include only in .cpp
// files: it brings in the JSON library.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace Tandelle::Privacy {

using Json = nlohmann::ordered_json;

// Limits on a document from outside.
inline constexpr std::size_t kMaxDocumentBytes = 1024 * 1024;
inline constexpr int kMaxDocumentDepth = 64;

// The text as a JSON object; none when it is too large, nested too deep, no JSON or no object.
std::optional<Json> ParseDocumentObject(std::string_view text);

// A boolean, or a text that reads as one ("true"/"false" in any case, blanks around ignored).
std::optional<bool> ReadBool(const Json& value);
// The same for a text.
std::optional<bool> ReadBoolText(std::string_view text);

// The member as text: a text as it is, another value as its JSON; "" when missing or null.
std::string MemberText(const Json& object, std::string_view name);

// "modalConfig" of a document: an object, or a text that holds one; none otherwise.
std::optional<Json> ModalConfig(const Json& document);

}  // namespace Tandelle::Privacy
