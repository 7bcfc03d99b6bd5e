/*
 * Limits how often tagged operations run, using one map of records shared with whoever registered
 * them. CanExecute counts calls and starts a lock once the limit is passed; Update clears the
 * count when the detection window has run out. Without regular Update calls a count would return
 * to 0 only through an expired lock or an explicit refresh.
 */
#include "corekit/Sdk/Util/ThrottleUtils.h"

#include <cmath>
#include <limits>

#include "engine/Time.h"

namespace CoreKit::Util {

namespace {

// The clock and the lock lengths are 32-bit values that wrap rather than trap on overflow.
std::int32_t Wrap(std::int64_t value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }
// Subtracting in 64 bits avoids signed overflow, and wrapping keeps short spans right across the
// limit: -2147483648 minus 2147483647 gives 1.
std::int32_t Sub(std::int32_t a, std::int32_t b) { return Wrap(static_cast<std::int64_t>(a) - b); }

}  // namespace

std::map<std::string, std::shared_ptr<ThrottleConfig>, std::less<>>& ThrottleUtils::Configs() {
    // Never freed, so the map stays usable while other static objects are destroyed at exit.
    static auto* configs = new std::map<std::string, std::shared_ptr<ThrottleConfig>, std::less<>>();
    return *configs;
}

std::int32_t ThrottleUtils::NowMs() {
    const float ms = engine::Time::realtimeSinceStartup() * 1000.0f;
    // Must come before the cast, because converting an out-of-range float to an integer is
    // undefined.
    if (!std::isfinite(ms) || ms >= 2147483648.0f || ms < -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(ms);
}

std::shared_ptr<ThrottleConfig> ThrottleUtils::Find(std::string_view tag) {
    auto& configs = Configs();
    const auto it = configs.find(tag);
    return it == configs.end() ? nullptr : it->second;
}

void ThrottleUtils::AddThrottleMethod(std::shared_ptr<ThrottleConfig> config) {
    if (!config) return;
    // The key is a copy of Tag; changing Tag on the record later does not move the entry.
    Configs().insert_or_assign(config->Tag, std::move(config));
}

bool ThrottleUtils::CanExecute(std::string_view tag) {
    const auto config = Find(tag);
    if (!config) return true;
    const std::int32_t now = NowMs();
    ThrottleConfig& c = *config;
    if (c.IsLocked) {
        if (Sub(now, c.LastLockedTime) < c.LockTimes) return false;
        // Current keeps HasLockedCounts, so the next lock still grows.
        ReFreshThrottleMethod(tag, ReFreshThrottleType::Current);
    }
    if (c.CurrentCounts == 0) c.CurrentLifeStartTime = now;
    c.CurrentCounts = Wrap(static_cast<std::int64_t>(c.CurrentCounts) + 1);
    // With LimitCounts 3, calls 1 to 3 pass; the fourth is refused and starts the lock.
    if (c.CurrentCounts <= c.LimitCounts) return true;

    c.IsLocked = true;
    c.HasLockedCounts = Wrap(static_cast<std::int64_t>(c.HasLockedCounts) + 1);
    // HasLockedCounts is already raised, so the first lock includes one step: base 1000 and delta
    // 500 give 1500, then 2000.
    c.LockTimes = Wrap(static_cast<std::int64_t>(c.BaseLockTime) + static_cast<std::int64_t>(c.DeltaTimes) * c.HasLockedCounts);
    c.LastLockedTime = now;
    return false;
}

void ThrottleUtils::ReFreshThrottleMethod(std::string_view tag, ReFreshThrottleType freshThrottleType) {
    const auto config = Find(tag);
    if (!config) return;
    config->CurrentCounts = 0;
    config->IsLocked = false;
    if (freshThrottleType == ReFreshThrottleType::Complete) config->HasLockedCounts = 0;
}

void ThrottleUtils::RemoveThrottleMethod(std::string_view tag) {
    auto& configs = Configs();
    if (const auto it = configs.find(tag); it != configs.end()) configs.erase(it);
}

void ThrottleUtils::Update() {
    const std::int32_t now = NowMs();
    for (auto& [tag, config] : Configs()) {
        ThrottleConfig& c = *config;
        if (Sub(now, c.LastLockedTime) <= c.LockTimes) continue;  // a running lock freezes the window
        if (c.CurrentLifeStartTime <= 0) continue;                 // nothing counted yet
        if (Sub(now, c.CurrentLifeStartTime) <= c.DetectTimes) continue;
        c.CurrentCounts = 0;
        // Only provisional: with the count at 0, the next counted call sets the start to its own
        // time.
        c.CurrentLifeStartTime = now;
    }
}

}  // namespace CoreKit::Util
