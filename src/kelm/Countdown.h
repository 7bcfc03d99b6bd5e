#pragma once

// Interval timers read the engine clock at each call; they hold no callback and no frame hook.

#include <algorithm>

#include "engine/Time.h"

namespace Kelm {

namespace detail {

// The interval arithmetic shared by both timers; `Derived::Now()` is the timer's clock.
template <class Derived>
class CountdownCore {
public:
    explicit CountdownCore(float interval) : m_LastFlushTime(-2 * interval), m_Interval(interval) {}
    CountdownCore(float interval, float startTime) : m_LastFlushTime(startTime), m_Interval(interval) {}

    float interval() const { return m_Interval; }
    void SetInterval(float value) { m_Interval = value; }
    float lastFlushTime() const { return m_LastFlushTime; }
    void SetLastFlushTime(float value) { m_LastFlushTime = value; }

    bool isCountdownOver() const { return Now() >= m_LastFlushTime + m_Interval; }
    void Flush() { m_LastFlushTime = Now(); }
    void CountDownRestartLeftNow() { Flush(); }

    bool IfCountdownOverThenFlush() {
        if (!isCountdownOver()) return false;
        m_LastFlushTime = Now();
        return true;
    }

    // Keeps a fixed beat: a late caller gets true on consecutive calls until the start catches up.
    // A negative start (fresh or reset timer) restarts from now so it does not catch up from it.
    bool IfCountdownOverThenFlushWithIntervalMode() {
        if (!isCountdownOver()) return false;
        m_LastFlushTime = m_LastFlushTime < 0 ? Now() : m_LastFlushTime + m_Interval;
        return true;
    }

    float time() const { return Now() - m_LastFlushTime; }
    float timeLeft() const { return std::max(m_LastFlushTime + m_Interval - Now(), 0.0f); }
    float overTime() const { return std::max(Now() - m_LastFlushTime - m_Interval, 0.0f); }
    float timeLeftRatio() const {
        if (m_Interval == 0) return 1;
        return (m_Interval + m_LastFlushTime - Now()) / m_Interval;
    }
    float timeRatio() const {
        const float r = timeLeftRatio();
        return r < 0 ? 1.0f : 1.0f - std::min(r, 1.0f);
    }

    void SetTimeLeft(float timeLeft) { m_LastFlushTime = Now() - m_Interval + timeLeft; }
    void TimeJump(float timeLength) { m_LastFlushTime = m_LastFlushTime - timeLength; }
    void CountDownOverRightNow() { m_LastFlushTime = -2 * m_Interval; }

private:
    float Now() const { return static_cast<const Derived*>(this)->Now(); }

    float m_LastFlushTime;
    float m_Interval;
};

}  // namespace detail

// Interval timer on the scaled game clock, with a freeze.
class Countdown : public detail::CountdownCore<Countdown> {
public:
    using CountdownCore::CountdownCore;

    float NowTime() const { return Now(); }

    // While frozen every member sees the clock value taken when the freeze began.
    void SetFreeze(bool value) {
        if (value == m_IsFreeze) return;
        m_IsFreeze = value;
        if (value) mFreezeFlushTime = engine::Time::time();
    }

private:
    friend class detail::CountdownCore<Countdown>;
    float Now() const { return m_IsFreeze ? mFreezeFlushTime : engine::Time::time(); }

    bool m_IsFreeze = false;
    float mFreezeFlushTime = 0;
};

// The same interval timer on the unscaled clock; no freeze.
class CountdownUnscaleTime : public detail::CountdownCore<CountdownUnscaleTime> {
public:
    using CountdownCore::CountdownCore;

private:
    friend class detail::CountdownCore<CountdownUnscaleTime>;
    static float Now() { return engine::Time::unscaledTime(); }
};

}  // namespace Kelm
