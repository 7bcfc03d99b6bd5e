#pragma once

// The one clock of the process. Real time, the engine's frame times and every timer read it.
//
// Manual mode (the default, used by tests): time stands still until Advance() moves it; the timers
// that fall due fire on the advancing thread, in due order, each seeing its own due time as now.
// Real mode (the running player): time follows the steady clock and a timer thread fires timers.
// A timer that throws is reported to the exception handler; the timers after it still fire.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <stop_token>
#include <thread>

#include "task/Task.h"

namespace platform {

class VirtualClock {
public:
    using Duration = std::chrono::nanoseconds;
    using TimerId = std::uint64_t;

    static VirtualClock& Instance();

    VirtualClock() = default;
    ~VirtualClock();
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    // Switches to following the steady clock from the current reading on.
    void UseRealTime();
    bool IsManual() const;

    Duration Now() const;
    double NowSeconds() const { return std::chrono::duration<double>(Now()).count(); }
    std::int64_t NowMs() const { return std::chrono::duration_cast<std::chrono::milliseconds>(Now()).count(); }

    // Manual mode only: moves time forward, firing every timer due up to and including the new time.
    // Called from inside a timer, it may move time further; time never goes back.
    void Advance(Duration by);
    void AdvanceSeconds(double seconds) {
        Advance(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds)));
    }

    // Runs `fn` once `delay` has passed (a delay <= 0 fires at the next advance or timer-thread pass).
    TimerId Schedule(Duration delay, std::function<void()> fn);
    TimerId ScheduleMs(std::int64_t delayMs, std::function<void()> fn) {
        return Schedule(std::chrono::milliseconds(delayMs), std::move(fn));
    }
    // False when the timer already fired or was canceled.
    bool Cancel(TimerId id);
    std::size_t PendingTimers() const;

    // Real mode: how often the timer thread has begun to wait (lets a test know it sleeps).
    std::uint64_t TimerThreadWaits() const;

    // Default: prints to stderr. The engine routes it to its log.
    void SetExceptionHandler(std::function<void(std::exception_ptr)> handler);

private:
    struct Timer {
        TimerId id;
        std::function<void()> fn;
    };
    using Queue = std::multimap<Duration, Timer>;

    Duration NowLocked() const;
    void TimerThread(std::stop_token stop);
    void Fire(std::function<void()>& fn);

    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    Queue timers_;
    std::map<TimerId, Queue::iterator> byId_;
    TimerId nextId_ = 1;
    Duration manualNow_{0};
    bool real_ = false;
    std::chrono::steady_clock::time_point realBase_;
    Duration realOffset_{0};
    std::function<void(std::exception_ptr)> onException_;
    std::uint64_t waits_ = 0;
    // When the timer thread's current wait ends (max: it waits for a timer; min: it is not waiting).
    // A new timer wakes it only when due before that.
    Duration wakeAt_ = Duration::min();
    std::jthread thread_;
};

// Completes after `ms` on the process clock; canceled (and its timer dropped) when `stop` is requested.
// -1 waits without end (until `stop`); below -1 throws std::invalid_argument.
Task<void> Delay(std::int64_t ms, std::stop_token stop = {});

// Requests stop on `source` once `ms` have passed on the process clock. -1 never does (no timer,
// id 0); below -1 throws std::invalid_argument.
VirtualClock::TimerId CancelAfter(std::stop_source source, std::int64_t ms);

}  // namespace platform
