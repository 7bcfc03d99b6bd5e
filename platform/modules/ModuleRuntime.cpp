/*
 * Loads native code modules from bytes in memory, after checking them against a signed module
 * list. LoadAssembly verifies the list, its release number and the module's digest, records the
 * release, then maps the image with dlopen and runs its entry point with a Host. Through that Host
 * the module registers scenes and types, which keep pointers into its code, so each module that
 * reaches its entry point is kept from then on. mutex_ guards the runtime's settings, hook and
 * lists, and releaseMutex_ the update of the release file.
 */
#include "modules/ModuleRuntime.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>

#include "assets/AssetCatalog.h"
#include "files/DurableFile.h"
#include "files/StoredFile.h"
#include "crypto/Bytes.h"
#include "crypto/Digest.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "modules/ModuleHost.h"
#include "modules/SignedModuleList.h"

namespace platform {

namespace {

// What one loaded module is handed; lives as long as the process, like the module.
class Host final : public ModuleHost {
public:
    // The name is copied because ModuleName hands out a pointer into it, which stays valid as long
    // as this Host.
    Host(const ModuleRuntime& runtime, std::string name) : runtime_(runtime), name_(std::move(name)) {}

    int Version() const override { return kModuleHostVersion; }
    const char* ModuleName() const override { return name_.c_str(); }
    void Log(const char* message) override { engine::Debug::Log(message ? message : ""); }
    void LogError(const char* message) override { engine::Debug::LogError(message ? message : ""); }
    void RegisterScene(const char* sceneName, ModuleSceneBuilder builder, void* userData) override {
        if (!sceneName || !builder) return;
        // The scene callback keeps this Host and the module's function pointer, so both must
        // outlive the registration; the runtime's loaded list holds them.
        engine::SceneManager::RegisterScene(sceneName, [this, builder, userData](engine::Scene) { builder(this, userData); });
    }
    void CreateObject(const char* name) override {
        // Nothing may unwind into the module's frames.
        try {
            engine::GameObject::Create(name ? name : "");
        } catch (const std::exception& e) {
            engine::Debug::LogException(e);
        }
    }

    bool RegisterType(const char* fullName, ModuleTypeFactory factory, void* userData) override {
        if (!fullName || !factory) return false;
        // Nothing may unwind into the module's frames: a refusal is logged and answered false.
        try {
            // A copy of the hook is taken under the runtime's lock and called after the lock is
            // released, so the hook may itself use the runtime.
            ModuleTypeHook hook = runtime_.TypeRegistrationHook();
            if (!hook) {
                engine::Debug::LogError("Module " + name_ + ": no type registry takes " + fullName);
                return false;
            }
            // The factory is wrapped together with its userData, so the registry can make objects
            // without knowing about either.
            hook(ModuleTypeRegistration{name_, fullName, [factory, userData] { return factory(userData); }});
            return true;
        } catch (const std::exception& e) {
            engine::Debug::LogException(e);
        } catch (...) {
            engine::Debug::LogError("Module " + name_ + ": type " + fullName + " was refused");
        }
        return false;
    }

private:
    const ModuleRuntime& runtime_;
    std::string name_;
};

// Both the check and the recording get the path here, so they read and write the same file.
std::filesystem::path ReleaseRecordPath(const ModuleTrustSettings& settings) {
    if (!settings.releaseRecord.empty()) return settings.releaseRecord;
    return std::filesystem::path(engine::Application::persistentDataPath()) / "module_release";
}

// The highest release loaded from so far; 0 when none was. A damaged record is moved aside (and
// logged) rather than left to refuse every release.
std::int64_t ReadHighestRelease(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return 0;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::int64_t value = 0;
    // The whole file must be one non-negative decimal number: "12" is accepted, while an empty
    // file, "-3" or "12" followed by a newline counts as damaged.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc() && end == text.data() + text.size() && value >= 0) return value;
    std::error_code moved;
    // The error_code overload keeps a failed rename from throwing; the result is 0 either way.
    std::filesystem::rename(path, path.string() + ".damaged", moved);
    engine::Debug::LogError("The module release record " + path.string() + " is damaged and was moved aside");
    return 0;
}

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

// Everything that must stay alive for one module. It is held by pointer, so the Host address given
// to the module does not move when the list grows.
struct ModuleRuntime::Loaded {
    std::string name;
    void* handle = nullptr;
    Fd file;  // open for good: the loader knows a module by its path, and a reused fd number would alias it
    std::unique_ptr<Host> host;
    bool started = false;  // its entry point answered success
};

ModuleRuntime& ModuleRuntime::Instance() {
    static ModuleRuntime runtime;
    return runtime;
}

ModuleRuntime::ModuleRuntime() = default;
ModuleRuntime::~ModuleRuntime() = default;  // modules are never unloaded: their code may still be referenced

void ModuleRuntime::SetTrustSettings(ModuleTrustSettings settings) {
    std::lock_guard lock(mutex_);
    settings_ = std::move(settings);
}

// Returns a copy, so callers can go on to read files and verify without holding mutex_.
ModuleTrustSettings ModuleRuntime::TrustSettings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

void ModuleRuntime::SetTypeRegistrationHook(ModuleTypeHook hook) {
    std::lock_guard lock(mutex_);
    typeHook_ = std::move(hook);
}

ModuleTypeHook ModuleRuntime::TypeRegistrationHook() const {
    std::lock_guard lock(mutex_);
    return typeHook_;
}

// The mode does not affect the result, and repeated images are not detected: each non-empty one
// adds an entry.
MetadataResult ModuleRuntime::RegisterSupplementaryMetadata(std::string_view image, MetadataMode) {
    if (image.empty()) return MetadataResult::BadImage;
    std::lock_guard lock(mutex_);
    metadata_.emplace_back(image);
    return MetadataResult::Ok;
}

std::size_t ModuleRuntime::MetadataCount() const {
    std::lock_guard lock(mutex_);
    return metadata_.size();
}

// Runs the same checks as a load but drops the release number, so nothing is recorded.
std::optional<std::string> ModuleRuntime::Check(std::string_view name, std::string_view bytes) const {
    std::int64_t sequence = 0;
    return CheckAgainstList(name, bytes, sequence);
}

// Returns the reason for a refusal, or nullopt when the module may load. The order matters: the
// list's signature is verified before its release number or digests are used.
std::optional<std::string> ModuleRuntime::CheckAgainstList(std::string_view name, std::string_view bytes,
                                                           std::int64_t& sequence) const {
    ModuleTrustSettings settings = TrustSettings();
    auto publicKey = engine::Application::ReadStreamingAsset(settings.publicKeyAsset);
    if (!publicKey) return "the module signing key '" + settings.publicKeyAsset + "' is missing";
    auto catalog = AssetCatalog::Current();
    auto signedList = catalog ? catalog->ReadLocalAsset(settings.moduleListKey) : std::nullopt;
    if (!signedList) return "the signed module list '" + settings.moduleListKey + "' is not on the device";
    ModuleList list;
    try {
        list = SignedModuleList::Verify(*signedList, *publicKey);
    } catch (const ModuleTrustError& e) {
        return e.what();
    }
    const std::int64_t highest = ReadHighestRelease(ReleaseRecordPath(settings));
    // An equal release passes, so several modules of one release can load in turn: with 7
    // recorded, lists 7 and 8 are accepted and 6 is refused.
    if (list.sequence < highest)
        return "the signed module list is release " + std::to_string(list.sequence) + ", older than release " +
               std::to_string(highest) + " already loaded on this device";
    sequence = list.sequence;
    const ModuleDigest* digest = list.Find(name);
    std::string quoted = std::string(1, '\'').append(name).append("'");
    if (!digest) return quoted + " is not in the signed module list";
    // The digests are compared as text, so the list must write its hex in the same letter case as
    // ToHex does here.
    if (ToHex(Digest::Sha256(AsByteSpan(bytes)), false) != digest->sha256) return quoted + " does not match its signed digest";
    return std::nullopt;
}

// Throws ModuleLoadError for a refusal and for each failing step after it. Once the entry point is
// about to run, the module stays in the loaded list even if starting fails, but LoadedModules
// leaves it out.
void ModuleRuntime::LoadAssembly(std::string_view name, std::string_view bytes) {
    std::string moduleName(name);
    std::int64_t sequence = 0;
    if (auto refused = CheckAgainstList(name, bytes, sequence))
        throw ModuleLoadError("Module " + moduleName + " refused: " + *refused);
    // Recorded before the image is mapped, so a module that later fails to load or start still
    // raises the recorded release.
    RecordRelease(sequence);

    // The bytes never touch the file system: an anonymous in-memory file is loaded by its fd path.
    Fd file{::memfd_create(moduleName.c_str(), MFD_CLOEXEC)};
    if (file.fd < 0) throw ModuleLoadError("Module " + moduleName + ": memfd_create failed: " + std::strerror(errno));
    std::size_t written = 0;
    // write may take only part of the image: if 4096 of 10000 bytes go in, the next round
    // continues at offset 4096 with 5904 left. An interrupted call is repeated, and a result of 0
    // counts as failure so the loop cannot spin.
    while (written < bytes.size()) {
        ssize_t n = ::write(file.fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw ModuleLoadError("Module " + moduleName + ": cannot write its image: " + std::strerror(errno));
        written += static_cast<std::size_t>(n);
    }
    std::string path = "/proc/self/fd/" + std::to_string(file.fd);
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call; RTLD_LOCAL keeps the
    // module's symbols from resolving those of libraries loaded afterwards.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        throw ModuleLoadError("Module " + moduleName + " does not load: " + (why ? why : "unknown error"));
    }
    auto entry = reinterpret_cast<ModuleEntryPoint>(::dlsym(handle, kModuleEntryPoint));
    if (!entry) {
        ::dlclose(handle);
        throw ModuleLoadError("Module " + moduleName + " has no entry point " + kModuleEntryPoint);
    }

    auto loaded = std::make_unique<Loaded>();
    loaded->name = moduleName;
    loaded->handle = handle;
    // Ownership of the descriptor moves to the record. Leaving -1 behind stops the local Fd from
    // closing it on return; on the earlier error paths that same destructor does close it.
    loaded->file.fd = std::exchange(file.fd, -1);
    loaded->host = std::make_unique<Host>(*this, moduleName);
    // Taken before the move below, which leaves loaded null.
    Host* host = loaded->host.get();
    {
        // Kept before the entry point runs: what it registered may call back into its code.
        std::lock_guard lock(mutex_);
        loaded_.push_back(std::move(loaded));
    }
    int result = 0;
    try {
        // Called without mutex_: a module that registers a type comes back through
        // TypeRegistrationHook, which locks it.
        result = entry(host);
    } catch (const std::exception& e) {
        throw ModuleLoadError("Module " + moduleName + " failed to start: " + e.what());
    } catch (...) {
        throw ModuleLoadError("Module " + moduleName + " failed to start");
    }
    if (result != 0) throw ModuleLoadError("Module " + moduleName + " failed to start: entry point answered " + std::to_string(result));
    std::lock_guard lock(mutex_);
    // Looked up by Host rather than taken as the last entry, since other loads may have added
    // modules while the entry point ran.
    for (auto& m : loaded_)
        if (m->host.get() == host) m->started = true;
}

void ModuleRuntime::RecordRelease(std::int64_t sequence) {
    const auto path = ReleaseRecordPath(TrustSettings());
    // Makes reading, comparing and replacing one step. Otherwise, with loads of releases 8 and 9
    // at once, 8 could be written over 9.
    std::lock_guard lock(releaseMutex_);
    // An equal release returns here too, so further modules of one release do not rewrite the
    // file.
    if (sequence <= ReadHighestRelease(path)) return;
    try {
        ReplaceFile(path, std::to_string(sequence));
    } catch (const std::exception& e) {
        // The release is vouched for; a full disk only costs the replay guard until the next load.
        engine::Debug::LogError(std::string("Cannot record the module release: ") + e.what());
    }
}

std::vector<std::string> ModuleRuntime::LoadedModules() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const auto& m : loaded_)
        if (m->started) names.push_back(m->name);
    return names;
}

}  // namespace platform
