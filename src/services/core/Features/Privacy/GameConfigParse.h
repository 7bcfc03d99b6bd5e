#pragma once

// The privacy module's own reader of the distribution configuration: "distroConfig.bytes", or the
// older "abo.bytes", from the packaged files, decrypted as the core kit does and kept as a JSON
// document (read again while none is loaded).

#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace platform {
using JsonValue = nlohmann::ordered_json;
}

namespace Tandelle::Privacy {

class GameConfigParse {
public:
    static std::string GameConfigPath();
    static std::string GameConfigPathOld();

    // The decrypted configuration; null when neither file reads. Throws
    // CoreKit::Util::DecryptFailedException when the chosen file does not decrypt.
    static std::shared_ptr<const platform::JsonValue> gameConfigJObject();

    // "distro" -> "additionalRules" -> "showPrivacyPolicy"; false when missing or with no
    // configuration; throws std::runtime_error for a value that is no boolean.
    static bool GetPrivacySwitch();

    // The kit's XOR unscrambler over the UTF-8 bytes.
    static std::string DecryptXor(std::string_view cypherText, std::string_view password);

    static std::string GetDistroId() { return {}; }
    static std::string GetPrivacyGateWay() { return {}; }

    // Tests: forget the loaded configuration.
    static void ResetForTests();
};

}  // namespace Tandelle::Privacy
