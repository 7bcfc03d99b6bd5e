/*
 * Filters debug lines before they reach the engine log, and hands start, stop and clear requests
 * to one log cache shared by the process. Switches and cache are built on first use. One mutex
 * guards the switches, so threads may print and flip them at the same time.
 */
#include "corekit/Utils/CommonUtils/LogUtils.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "corekit/Utils/CommonUtils/LogCache.h"
#include "engine/Application.h"
#include "engine/Debug.h"

namespace CoreKit::Util {

namespace {

struct Switches {
    std::mutex mutex;
    // The transparent comparator lets find take a string_view without building a string; only a
    // newly added module allocates its key.
    std::map<std::string, bool, std::less<>> moduleState{{"StageIAP", false}};
};

Switches& ModuleSwitches() {
    static Switches switches;
    return switches;
}

// The general switch of the one-argument ShowLog; nothing turns it on.
std::atomic<bool> enabled{false};

// The folder is read once, at whichever cache call comes first, even a stop or a clear.
LogCache& Cache() {
    // Never destroyed: a writer may still be ending while the process exits.
    static LogCache* cache = new LogCache(engine::Application::persistentDataPath());
    return *cache;
}

}  // namespace

void LogUtils::SetLogEnbale(std::string_view moduleName, bool state) {
    Switches& s = ModuleSwitches();
    std::lock_guard lock(s.mutex);
    const auto found = s.moduleState.find(moduleName);
    if (found != s.moduleState.end()) found->second = state;
    else s.moduleState.emplace(std::string(moduleName), state);
}

void LogUtils::ShowLog(std::string_view moduleName, std::string_view msg) {
    {
        // A module with no entry prints. The lock ends with this block, so the engine's log call
        // runs without it.
        Switches& s = ModuleSwitches();
        std::lock_guard lock(s.mutex);
        const auto found = s.moduleState.find(moduleName);
        if (found != s.moduleState.end() && !found->second) return;
    }
    engine::Debug::Log("[MT] " + std::string(moduleName) + " " + std::string(msg));
}

void LogUtils::ShowLog(std::string_view msg) {
    if (enabled.load()) engine::Debug::Log(std::string(msg));
}

void LogUtils::StartLogCache(std::int32_t cacheInterval, std::int64_t cacheSize) { Cache().Start(cacheInterval, cacheSize); }

void LogUtils::StopLogCache() { Cache().Stop(); }

void LogUtils::ClearLogCache() { Cache().Clear(); }

}  // namespace CoreKit::Util
