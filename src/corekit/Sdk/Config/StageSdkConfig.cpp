/*
 * Keeps the SDK package settings of a build in a process-wide map backed by a JSON file. GetConfig
 * fills an empty map from the file and then answers from memory. CacheConfigBeforeBuild asks
 * GetConfig for each package, makes the answers the new map and writes them back to the file.
 */
#include "corekit/Sdk/Config/StageSdkConfig.h"
#include "corekit/Sdk/Config/StageSdkConfigForTests.h"

#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

#include "corekit/Utils/CommonUtils/JsonUtil.h"
#include "engine/Application.h"
#include "engine/Debug.h"

namespace CoreKit::Config {

namespace {

using Cache = std::map<StageSdkType, std::shared_ptr<const StageSdkConfig>>;
// The file form: member names as keys, as the configuration files write enumerations.
using CacheFileForm = platform::OrderedMap<std::string, StageSdkConfig>;

struct Held {
    // Recursive because CacheConfigBeforeBuild holds the lock while it calls GetConfig, which
    // takes it again; a plain mutex must not be locked twice by one thread.
    std::recursive_mutex mutex;
    Cache cache;
};

Held& State() {
    static Held* held = new Held();
    return *held;
}

// An unreadable cache is logged and read as empty: the next CacheConfigBeforeBuild replaces it.
Cache LoadCacheFile() {
    Cache cache;
    try {
        const std::optional<CacheFileForm> stored = Util::JsonUtil::LoadJson<CacheFileForm>(StageSdkConfig::CacheFile());
        if (!stored) return cache;
        for (const auto& [name, config] : *stored) {
            const auto type = platform::EnumParse<StageSdkType>(name);
            // An entry with an unknown name is skipped, so it does not cost the rest of the file.
            if (!type || *type == StageSdkType::None || !platform::IsEnumMember(*type)) continue;
            cache[*type] = std::make_shared<const StageSdkConfig>(config);
        }
    } catch (const std::exception& e) {
        engine::Debug::LogError("[MT] StageSdkConfig cannot read " + StageSdkConfig::CacheFile() + ": " + e.what());
        // Drops entries stored before the exception, so a half-read file gives no partial result.
        cache.clear();
    }
    return cache;
}

}  // namespace

std::string StageSdkConfig::CachePath() {
    return (std::filesystem::path(engine::Application::persistentDataPath()) / "Build").string();
}

std::string StageSdkConfig::CacheFile() { return (std::filesystem::path(CachePath()) / "stage_sdk_configs.json").string(); }

std::shared_ptr<const StageSdkConfig> StageSdkConfig::GetConfig(StageSdkType sdkType) {
    if (sdkType == StageSdkType::None) return nullptr;
    Held& held = State();
    std::lock_guard lock(held.mutex);
    // Empty stands for not loaded, so a file without usable entries is read again on the next
    // call.
    if (held.cache.empty()) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(CacheFile(), ec)) held.cache = LoadCacheFile();
    }
    const auto it = held.cache.find(sdkType);
    return it == held.cache.end() ? nullptr : it->second;
}

void StageSdkConfig::CacheConfigBeforeBuild() {
    Held& held = State();
    std::lock_guard lock(held.mutex);
    std::filesystem::create_directories(CachePath());
    Cache fresh;
    for (const auto& member : EnumMembers(StageSdkType{}))
        if (auto config = GetConfig(member.value)) fresh[member.value] = std::move(config);
    // Memory is updated before the file is written, so a failed write leaves the new map in use.
    held.cache = fresh;

    CacheFileForm file;
    // The types come from EnumMembers, which is what lets EnumName be dereferenced without a
    // check.
    for (const auto& [type, config] : fresh) file.insert(std::string(*platform::EnumName(type)), *config);
    Util::JsonUtil::SaveJson(file, CacheFile());
}

namespace test_support {

void ForgetStageSdkConfigCache() {
    Held& held = State();
    std::lock_guard lock(held.mutex);
    held.cache.clear();
}

}  // namespace test_support

}  // namespace CoreKit::Config
