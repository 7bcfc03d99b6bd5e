#pragma once

// The list of code modules the app may load, with the SHA-256 of each, signed with Ed25519.
// Its public key ships with the app; the list travels with the content (format: README.md).

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/JsonFields.h"

namespace platform {

// The list is malformed, its signature does not verify, or a key is unusable.
class ModuleTrustError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ModuleDigest {
    std::string name;    // the module's asset name ("Kestrel.Gameplay.dll")
    std::string sha256;  // lower-case hex

    static constexpr auto JsonMembers() {
        return std::tuple{
            JsonMember("name", &ModuleDigest::name, JsonPresence::Always),
            JsonMember("sha256", &ModuleDigest::sha256, JsonPresence::Always),
        };
    }
};

struct ModuleList {
    // Rises with every release, inside the signature, so an older signed list cannot be replayed
    // once a newer one ran on the device.
    std::int64_t sequence = 0;
    std::vector<ModuleDigest> modules;

    static constexpr auto JsonMembers() {
        return std::tuple{
            JsonMember("sequence", &ModuleList::sequence, JsonPresence::Always),
            JsonMember("modules", &ModuleList::modules, JsonPresence::Always),
        };
    }

    const ModuleDigest* Find(std::string_view name) const;
};

struct SigningKeyPair {
    std::string privateKeyPem;
    std::string publicKeyPem;
};

class SignedModuleList {
public:
    // The list inside `signedText` once its signature verifies with `publicKeyPem`; throws
    // ModuleTrustError otherwise.
    static ModuleList Verify(std::string_view signedText, std::string_view publicKeyPem);

    // For the content tool and tests: the signed text of `list`, and a fresh Ed25519 key pair.
    static std::string Sign(const ModuleList& list, std::string_view privateKeyPem);
    static SigningKeyPair GenerateKeyPair();
    static std::string PublicKeyOf(std::string_view privateKeyPem);
};

}  // namespace platform
