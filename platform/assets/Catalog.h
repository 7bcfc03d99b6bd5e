#pragma once

// A catalogue file: one id, a version and the assets it lists (format: README.md).

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/JsonFields.h"

namespace platform {

struct CatalogEntry {
    std::string key;
    std::vector<std::string> labels;
    std::string bundle;     // file name under "bundles/" of the content source
    std::int64_t size = 0;  // bytes of the bundle
    std::string sha256;     // lower-case hex digest of the bundle

    bool Matches(std::string_view keyOrLabel) const;
    // The entry for a bundle holding `bytes` (size and digest filled in).
    static CatalogEntry For(std::string key, std::vector<std::string> labels, std::string bundle, std::string_view bytes);

    static constexpr auto JsonMembers() {
        return std::tuple{
            JsonMember("key", &CatalogEntry::key, JsonPresence::Always),
            JsonMember("labels", &CatalogEntry::labels, JsonPresence::NeverNull),
            JsonMember("bundle", &CatalogEntry::bundle, JsonPresence::Always),
            JsonMember("size", &CatalogEntry::size, JsonPresence::Always),
            JsonMember("sha256", &CatalogEntry::sha256, JsonPresence::Always),
        };
    }
};

struct Catalog {
    std::string id;
    std::string version;
    std::vector<CatalogEntry> entries;

    static constexpr auto JsonMembers() {
        return std::tuple{
            JsonMember("id", &Catalog::id, JsonPresence::Always),
            JsonMember("version", &Catalog::version, JsonPresence::Always),
            JsonMember("entries", &Catalog::entries, JsonPresence::Always),
        };
    }

    // Throws AssetOperationException when the text is no valid catalogue.
    static Catalog Parse(std::string_view text);
    std::string ToText() const;

    // Keys and labels of every entry, each once, in entry order.
    std::vector<std::string> AllKeys() const;
};

// Ids and bundle names become file names: letters, digits, '.', '-' and '_' only, not "." or "..".
bool IsSafeFileName(std::string_view name);

// The name an asset is known by: the key's last part without its last extension
// ("Assets/Dlls/Kestrel.Gameplay.dll.bytes" -> "Kestrel.Gameplay.dll").
std::string AssetNameOfKey(std::string_view key);

}  // namespace platform
