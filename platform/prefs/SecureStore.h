#pragma once

// The platform's protected value storage: text values encrypted at rest with AES-256-GCM under a
// random per-install key. The key lives in its own file, readable by the owner only; the sealed
// values live in a store file of their own. Each value is bound to its key name, so sealed values
// cannot be swapped between keys. Thread-safe.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "prefs/PrefsStore.h"

namespace platform {

class SecureStore {
public:
    // Opens (or creates) the sealed values in `storeFile` and the key in `keyFile`. A missing or
    // damaged key file gets a fresh key. Stored values of which none opens under the key (sealed
    // under a lost one) are moved aside under a dated name, with an error log, and a fresh store
    // begun. Processes starting at once settle on one key and one store.
    SecureStore(std::filesystem::path storeFile, std::filesystem::path keyFile);
    ~SecureStore();
    SecureStore(const SecureStore&) = delete;
    SecureStore& operator=(const SecureStore&) = delete;

    bool HasKey(std::string_view key);
    void SetString(std::string_view key, std::string_view value);
    // nullopt when nothing is stored or the stored value does not open under this install's key.
    std::optional<std::string> GetString(std::string_view key);
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // The app's store: "secure_prefs.db" and "secure_prefs.key" in the persistent-data folder.
    static SecureStore& Default();
    static void CloseDefault();

private:
    static constexpr std::size_t KeySize = 32;

    std::string Seal(std::string_view key, std::string_view value) const;
    std::optional<std::string> Open(std::string_view key, std::string_view sealed) const;
    enum class KeyFile { Loaded, Missing, Damaged };
    KeyFile LoadKey(const std::filesystem::path& keyFile);
    bool CreateKey(const std::filesystem::path& keyFile);
    bool ValuesOpen();

    std::filesystem::path storeFile_;
    std::unique_ptr<PrefsStore> store_;
    std::array<std::uint8_t, KeySize> key_{};
};

}  // namespace platform
