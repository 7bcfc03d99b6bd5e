#pragma once

// The click throttle behind every account button that sends a request. Each tag keeps a history of
// click times that survives restarts (settings key "FrequentCheckCache_" + tag, a JSON array of
// ISO 8601 texts); too many clicks in one window lock the tag, and each lock lasts `Factorial`
// seconds longer than the one before. Lock times and unfreeze moments live in memory only.
// Main-thread use; a lock keeps a stray worker call from corrupting the tables.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "text/DateTimeOffset.h"

namespace Tandelle::Services::Accounts::Utils {

class FrequentCheckUtil {
public:
    struct FrequentCheckConfig {
        float FreezeTime = 0;
        float Factorial = 0;
        std::int32_t ThrottleMillSeconds = 0;
        std::int32_t CheckLockCount = 0;
        std::int32_t CacheCount = 0;
    };
    using Moment = platform::DateTimeOffset;
    using Clock = std::function<Moment()>;

    static void FreshFreezeTime(const std::string& tag, float freezeTime, float factorial, std::int32_t millSeconds,
                                std::int32_t checkLockCount, std::int32_t cache);
    // Records a click now: (locked, lock seconds; 0 when not locked). A tag never configured throws
    // std::invalid_argument (the click stays in memory, nothing is saved).
    static std::pair<bool, float> CheckFrequent(const std::string& tag);
    static float GetFreezeTime(const std::string& tag, bool addFactorial);
    // (false, the zero moment) until a check of the tag ran in this process.
    static std::pair<bool, Moment> GetUnFreezeTime(const std::string& tag);
    static std::vector<Moment> GetDateCache(const std::string& tag);
    static std::vector<Moment> AddDateCache(const std::string& tag, const Moment& moment);
    // Forgets the tag's history, in memory and stored.
    static void ClearDateCache(const std::string& tag);

    // Groups anchored at their first entry; an entry at most `millSeconds` after it (or before it)
    // joins. An empty list gives one empty group.
    static std::vector<std::vector<Moment>> Throttle(const std::vector<Moment>& list, std::int32_t millSeconds);
    static std::vector<std::vector<std::int64_t>> Throttle(const std::vector<std::int64_t>& unixSeconds,
                                                           std::int32_t millSeconds);

    template <class T>
    static std::vector<T> TakeLast(const std::vector<T>& source, int n) {
        if (n <= 0) return {};
        const std::size_t keep = std::min(source.size(), static_cast<std::size_t>(n));
        return std::vector<T>(source.end() - static_cast<std::ptrdiff_t>(keep), source.end());
    }

    // The local clock (tests pin it). Empty restores the device clock.
    static void SetClock(Clock clock);
    static Moment Now();
    // Tests: every table emptied (stored histories stay).
    static void ResetForProcess();

private:
    static std::vector<Moment>& Cache(const std::string& tag);  // under the lock
    static void Save(const std::string& tag, const std::vector<Moment>& list);
};

}  // namespace Tandelle::Services::Accounts::Utils
