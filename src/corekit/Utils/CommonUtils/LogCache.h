#pragma once

// The local log cache behind LogUtils: every engine log entry is collected in memory (masked by
// LogRedaction) and a writer appends what was collected to "mt" in the given folder, as the
// Base64 text of its UTF-8 bytes, one pass per interval. The cap counts 2 bytes per UTF-16 unit
// of collected text and holds for the life of the object: once a batch would reach it, the writer
// ends, nothing is written again and collecting stops.

#include <cstdint>
#include <memory>
#include <string>

#include "task/Executor.h"
#include "task/ThreadPool.h"

namespace CoreKit::Util {

class LogCache {
public:
    static constexpr std::int64_t kDefaultMaxLogSize = 0xA00000;

    // The writer's passes run on `executor`, which must outlive the cache.
    explicit LogCache(std::string folder, platform::Executor& executor = platform::ThreadPool::Shared());
    ~LogCache();  // stops
    LogCache(const LogCache&) = delete;
    LogCache& operator=(const LogCache&) = delete;

    // Takes the interval (ms) and cap also when already running, then reports that and returns.
    // Otherwise the last cache file becomes "mt_last" and a fresh "mt" begins.
    void Start(std::int32_t cacheInterval, std::int64_t cacheSize);
    // Blocks until the writer has ended. Harmless when never started.
    void Stop();
    // Stops, then deletes "mt" and "mt_last".
    void Clear();

    bool IsEnabled() const;
    const std::string& LogPath() const;
    const std::string& BackupPath() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace CoreKit::Util
