#pragma once

// Per-tag call limiter: each tag has a detection window (ms), a number of calls allowed in it and
// a lock that begins when the limit is passed and grows with every further lock. Times are
// milliseconds of the engine's unscaled real time. Main thread only: the registry and the
// records (which stay the caller's live objects) are not guarded.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace CoreKit::Util {

class ThrottleConfig {
public:
    std::string Tag;
    std::int32_t DetectTimes = 0;
    std::int32_t LimitCounts = 0;
    std::int32_t LockTimes = 0;
    std::int32_t DeltaTimes = 0;
    std::int32_t HasLockedCounts = 0;
    std::int32_t CurrentCounts = 0;
    std::int32_t LastLockedTime = 0;
    bool IsLocked = false;
    std::int32_t CurrentLifeStartTime = -1;
    std::int32_t BaseLockTime = 0;
};

enum class ReFreshThrottleType : std::int32_t { Current = 0, Complete = 1 };

class ThrottleUtils {
public:
    // Registers (or replaces, with all its counts and locks) the record under config->Tag.
    static void AddThrottleMethod(std::shared_ptr<ThrottleConfig> config);
    // True when the operation may run now; counts the call. Unregistered tags always pass.
    static bool CanExecute(std::string_view tag);
    // Current: count 0 and unlocked; Complete: also the lock count back to 0.
    static void ReFreshThrottleMethod(std::string_view tag, ReFreshThrottleType freshThrottleType);
    static void RemoveThrottleMethod(std::string_view tag);
    // Advances every window; the agent hub calls it once per physics step.
    static void Update();

    // The clock: unscaled seconds (32-bit float) x 1000, truncated; non-finite or out-of-range
    // values read as the smallest 32-bit integer.
    static std::int32_t NowMs();

private:
    static std::shared_ptr<ThrottleConfig> Find(std::string_view tag);
    static std::map<std::string, std::shared_ptr<ThrottleConfig>, std::less<>>& Configs();
};

}  // namespace CoreKit::Util
