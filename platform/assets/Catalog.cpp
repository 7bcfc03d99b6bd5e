/*
 * Turns catalogue text into checked entries and back. Parse reads the JSON, then rejects the whole
 * catalogue at the first bad id, key, bundle name, size or digest, so code that builds file names
 * from the result can rely on these rules. CatalogEntry::For goes the other way and derives an
 * entry's size and digest from the bundle's bytes.
 */
#include "assets/Catalog.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "assets/AssetOperation.h"
#include "crypto/Bytes.h"
#include "crypto/Digest.h"
#include "json/Json.h"

namespace platform {

namespace {

// Upper-case digits fail because digests are compared as text, which needs a single spelling.
// Empty text passes, so the caller checks the length itself.
bool IsLowerHex(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

bool CatalogEntry::Matches(std::string_view keyOrLabel) const {
    return key == keyOrLabel || std::find(labels.begin(), labels.end(), keyOrLabel) != labels.end();
}

CatalogEntry CatalogEntry::For(std::string key, std::vector<std::string> labels, std::string bundle,
                               std::string_view bytes) {
    return CatalogEntry{std::move(key), std::move(labels), std::move(bundle), static_cast<std::int64_t>(bytes.size()),
                        ToHex(Digest::Sha256(AsByteSpan(bytes)), false)};
}

bool IsSafeFileName(std::string_view name) {
    // Both dot names would pass the character check below yet mean a directory, so they are
    // refused first.
    if (name.empty() || name == "." || name == "..") return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
               c == '_';
    });
}

std::string AssetNameOfKey(std::string_view key) {
    auto slash = key.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
    auto dot = name.find_last_of('.');
    // A leading dot starts no extension: "a/.config" gives ".config", while "a/b.tar.gz" gives
    // "b.tar". A key ending in '/' gives an empty name.
    if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    return std::string(name);
}

Catalog Catalog::Parse(std::string_view text) {
    Catalog catalog;
    try {
        catalog = FromJson<Catalog>(text);
    } catch (const JsonError& e) {
        throw AssetOperationException(std::string("Malformed catalogue: ") + e.what());
    } catch (const JsonValue::exception&) {
        // The parser's own failure for a number past a double's range ("size": 1e999).
        throw AssetOperationException("Malformed catalogue: a number out of range");
    }
    if (!IsSafeFileName(catalog.id)) throw AssetOperationException("Malformed catalogue: bad id '" + catalog.id + "'");
    // Kept only to detect overflow: two entries of 2^62 bytes each are refused together, though
    // either alone would pass.
    std::int64_t total = 0;
    for (const auto& entry : catalog.entries) {
        if (entry.key.empty()) throw AssetOperationException("Malformed catalogue: an entry has no key");
        if (!IsSafeFileName(entry.bundle))
            throw AssetOperationException("Malformed catalogue: bad bundle name '" + entry.bundle + "'");
        // Comes before the sum, since a negative size could offset a large one and hide an
        // overflow.
        if (entry.size < 0) throw AssetOperationException("Malformed catalogue: negative size of '" + entry.key + "'");
        // Download sizes add these up.
        if (__builtin_add_overflow(total, entry.size, &total))
            throw AssetOperationException("Malformed catalogue: its sizes add up to more than 2^63 - 1 bytes");
        if (entry.sha256.size() != 64 || !IsLowerHex(entry.sha256))
            throw AssetOperationException("Malformed catalogue: bad sha256 of '" + entry.key + "'");
    }
    return catalog;
}

std::string Catalog::ToText() const { return ToJson(*this); }

std::vector<std::string> Catalog::AllKeys() const {
    std::vector<std::string> keys;
    // Hashed, not ordered: the boot hands a large catalogue's whole list to the size query.
    std::unordered_set<std::string_view> seen;
    // The views point into entries rather than keys, whose strings may move as it grows.
    seen.reserve(entries.size());
    auto add = [&](const std::string& k) {
        // Entry a with label x, then entry b with labels x and a, give a, x, b.
        if (seen.insert(k).second) keys.push_back(k);
    };
    for (const auto& entry : entries) {
        add(entry.key);
        for (const auto& label : entry.labels) add(label);
    }
    return keys;
}

}  // namespace platform
