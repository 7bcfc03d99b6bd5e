#pragma once

// The code-module runtime: loads a module's bytes into the running process as a shared object
// and runs its entry point (ModuleHost.h), and keeps the supplementary metadata images of
// ahead-of-time compiled code (recorded only; nothing runs from them).
//
// No module runs unchecked: its SHA-256 must match the entry of its name in the signed module
// list (SignedModuleList.h), read from the device's content through the current asset
// catalogue, verified with the public key packaged with the app, and of a release no older than
// the newest one this device has loaded from.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class ModuleLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class MetadataMode { Consistent, SuperSet };
enum class MetadataResult { Ok = 0, BadImage = 1 };

// A type a module registers (ModuleHost::RegisterType), as the type-registration hook sees it.
struct ModuleTypeRegistration {
    std::string moduleName;  // "Kestrel.Gameplay.dll"
    std::string fullName;
    std::function<void*()> create;  // the module's factory
};
// Installed by the layer that keeps the app's type registry; it throws to refuse a registration.
using ModuleTypeHook = std::function<void(const ModuleTypeRegistration&)>;

struct ModuleTrustSettings {
    // File in the packaged-assets folder holding the Ed25519 public key (PEM).
    std::string publicKeyAsset = "module_signing_key.pem";
    // Catalogue key of the signed module list.
    std::string moduleListKey = "Assets/HotUpdateDlls/Hot/Android/modules.signed.json";
    // File keeping the highest release sequence of a module list this device has loaded from; a
    // list of a lower one is refused. Empty: "module_release" in the persistent-data folder.
    std::string releaseRecord;
};

class ModuleRuntime {
public:
    static ModuleRuntime& Instance();

    ModuleRuntime();
    ~ModuleRuntime();
    ModuleRuntime(const ModuleRuntime&) = delete;
    ModuleRuntime& operator=(const ModuleRuntime&) = delete;

    void SetTrustSettings(ModuleTrustSettings settings);
    ModuleTrustSettings TrustSettings() const;

    // Where the types modules register go; without a hook, ModuleHost::RegisterType answers false.
    void SetTypeRegistrationHook(ModuleTypeHook hook);
    ModuleTypeHook TypeRegistrationHook() const;

    MetadataResult RegisterSupplementaryMetadata(std::string_view image, MetadataMode mode);
    std::size_t MetadataCount() const;

    // Nullopt when `bytes` may be loaded as module `name`; else why not.
    std::optional<std::string> Check(std::string_view name, std::string_view bytes) const;
    // Checks the bytes, loads them and runs the module's entry point (main thread). Throws
    // ModuleLoadError saying why when any step fails. Modules stay loaded for the process.
    void LoadAssembly(std::string_view name, std::string_view bytes);
    // Names of the modules loaded and started, in load order.
    std::vector<std::string> LoadedModules() const;

    struct Loaded;

private:
    // As Check; on success `sequence` is the list's release.
    std::optional<std::string> CheckAgainstList(std::string_view name, std::string_view bytes, std::int64_t& sequence) const;
    // Raises the device's release record to `sequence` (durably) when it is higher.
    void RecordRelease(std::int64_t sequence);

    std::mutex releaseMutex_;

    mutable std::mutex mutex_;
    ModuleTrustSettings settings_;
    ModuleTypeHook typeHook_;
    std::vector<std::string> metadata_;
    std::vector<std::unique_ptr<Loaded>> loaded_;
};

}  // namespace platform
