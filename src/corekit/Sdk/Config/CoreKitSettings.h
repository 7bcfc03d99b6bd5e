#pragma once

// Deployment settings of the core kit's protected files, all in one place. Every DES file of the
// kit (configuration, state, purchase records, order cache) uses the one IV; the build tool writes
// the configuration files with these same values.
//
// Key texts are stored scrambled with XorCrypt and the XOR password, as the shipped builds keep
// them, and unscrambled when used.

#include <string>

namespace CoreKit::Config {

struct CoreKitSettings {
    std::string xorPassword = "mt#corekit";
    // Unscrambles to the DES IV text; only its first 8 characters are used.
    std::string desIvScrambled = std::string("\x20\x01\x16\x1c\x4d\x1d\x52\x5c", 8);
    // Unscrambles to the key text of "distroConfig.bytes" and "stage_state".
    std::string configKeyScrambled = std::string("\x09\x16\x17\x04\x19\x4b", 6);
    // Key text of "project.bytes" (DES uses its first 8 characters).
    std::string projectKeyText = "vormu_pendrake";
    // Key text of "purchase_records.bytes" (DES uses its first 8 characters).
    std::string purchaseRecordKeyText = "mintyvault_ledger";

    std::string DesIvText() const;
    std::string ConfigKeyText() const;

    static CoreKitSettings Current();
    // For a deployment with its own keys (and tests); set before the first file is read.
    static void Set(CoreKitSettings settings);
};

}  // namespace CoreKit::Config
