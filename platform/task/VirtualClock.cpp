#include "task/VirtualClock.h"

#include <pthread.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "task/Unhandled.h"

namespace platform {

VirtualClock& VirtualClock::Instance() {
    // Never destroyed: timers may be scheduled while static destructors run.
    static VirtualClock* clock = new VirtualClock();
    return *clock;
}

VirtualClock::~VirtualClock() {
    if (thread_.joinable()) {
        thread_.request_stop();
        changed_.notify_all();
        thread_.join();
    }
}

void VirtualClock::UseRealTime() {
    std::lock_guard lock(mutex_);
    if (real_) return;
    realOffset_ = manualNow_;
    realBase_ = std::chrono::steady_clock::now();
    real_ = true;
    thread_ = std::jthread([this](std::stop_token stop) {
        pthread_setname_np(pthread_self(), "clock");  // for profilers and the idle count
        TimerThread(stop);
    });
}

bool VirtualClock::IsManual() const {
    std::lock_guard lock(mutex_);
    return !real_;
}

VirtualClock::Duration VirtualClock::NowLocked() const {
    if (!real_) return manualNow_;
    return realOffset_ + std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now() - realBase_);
}

VirtualClock::Duration VirtualClock::Now() const {
    std::lock_guard lock(mutex_);
    return NowLocked();
}

void VirtualClock::Advance(Duration by) {
    std::unique_lock lock(mutex_);
    if (real_) return;
    const Duration target = manualNow_ + (by > Duration::zero() ? by : Duration::zero());
    while (!timers_.empty() && timers_.begin()->first <= target) {
        auto it = timers_.begin();
        if (it->first > manualNow_) manualNow_ = it->first;
        auto fn = std::move(it->second.fn);
        byId_.erase(it->second.id);
        timers_.erase(it);
        lock.unlock();
        Fire(fn);
        lock.lock();
    }
    // A timer may have advanced the clock itself (a nested Advance): time never goes back.
    manualNow_ = std::max(manualNow_, target);
}

void VirtualClock::SetExceptionHandler(std::function<void(std::exception_ptr)> handler) {
    std::lock_guard lock(mutex_);
    onException_ = std::move(handler);
}

void VirtualClock::Fire(std::function<void()>& fn) {
    try {
        fn();
    } catch (...) {
        std::function<void(std::exception_ptr)> handler;
        {
            std::lock_guard lock(mutex_);
            handler = onException_;
        }
        ReportUnhandled("VirtualClock: timer threw", std::current_exception(), handler);
    }
    // Its captures go now, outside the lock: their destructors may call back into the clock.
    fn = nullptr;
}

VirtualClock::TimerId VirtualClock::Schedule(Duration delay, std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    const TimerId id = nextId_++;
    auto it = timers_.emplace(NowLocked() + (delay > Duration::zero() ? delay : Duration::zero()),
                              Timer{id, std::move(fn)});
    byId_.emplace(id, it);
    // The timer thread may be waiting for a later timer: it must wake for this one. A send's time-out,
    // scheduled and canceled on every call, then costs the thread no wake-up.
    if (real_ && it == timers_.begin() && it->first < wakeAt_) changed_.notify_all();
    return id;
}

bool VirtualClock::Cancel(TimerId id) {
    std::function<void()> dropped;  // destroyed after unlocking: its captures may call back into the clock
    std::lock_guard lock(mutex_);
    auto found = byId_.find(id);
    if (found == byId_.end()) return false;
    dropped = std::move(found->second->second.fn);
    timers_.erase(found->second);
    byId_.erase(found);
    return true;
}

std::size_t VirtualClock::PendingTimers() const {
    std::lock_guard lock(mutex_);
    return timers_.size();
}

void VirtualClock::TimerThread(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        if (timers_.empty()) {
            ++waits_;
            wakeAt_ = Duration::max();
            changed_.wait(lock, stop, [this] { return !timers_.empty(); });
            wakeAt_ = Duration::min();
            continue;
        }
        const Duration due = timers_.begin()->first;
        const Duration now = NowLocked();
        if (due > now) {
            // Ends early when an earlier timer arrives. A canceled one is not waited for: the wait ends at
            // its time and finds the next.
            ++waits_;
            wakeAt_ = due;
            changed_.wait_for(lock, stop, due - now, [this, due] { return !timers_.empty() && timers_.begin()->first < due; });
            wakeAt_ = Duration::min();
            continue;
        }
        auto it = timers_.begin();
        auto fn = std::move(it->second.fn);
        byId_.erase(it->second.id);
        timers_.erase(it);
        lock.unlock();
        Fire(fn);
        lock.lock();
    }
}

std::uint64_t VirtualClock::TimerThreadWaits() const {
    std::lock_guard lock(mutex_);
    return waits_;
}

namespace {
void CheckTimeout(std::int64_t ms, const char* what) {
    if (ms < -1)
        throw std::invalid_argument(std::string(what) + ": the time-out must be -1 (none) or at least 0, not " +
                                    std::to_string(ms));
}
}  // namespace

Task<void> Delay(std::int64_t ms, std::stop_token stop) {
    CheckTimeout(ms, "Delay");
    TaskCompletionSource<void> tcs;
    if (stop.stop_requested()) {
        tcs.TrySetCanceled();
        return tcs.GetTask();
    }
    if (ms == -1 && !stop.stop_possible()) return tcs.GetTask();  // never completes
    struct Pending {
        std::optional<std::stop_callback<std::function<void()>>> onStop;
        VirtualClock::TimerId timer = 0;
    };
    auto pending = std::make_shared<Pending>();
    if (ms >= 0) {
        pending->timer = VirtualClock::Instance().ScheduleMs(ms, [tcs, pending]() mutable {
            tcs.TrySetResult();
            pending.reset();
        });
    } else {
        // No timer to hold the stop callback: the task holds it until it is done.
        tcs.GetTask().State()->AddContinuation([pending] {}, true);
    }
    if (stop.stop_possible()) {
        std::weak_ptr<detail::TaskState<void>> weakTask = tcs.GetTask().State();
        std::weak_ptr<Pending> weakPending = pending;
        pending->onStop.emplace(stop, std::function<void()>([weakTask, weakPending] {
                                    // Releasing the pending state may destroy this callback, so
                                    // its captures are copied first and never touched afterwards.
                                    auto task = weakTask.lock();
                                    auto p = weakPending.lock();
                                    const VirtualClock::TimerId timer = p ? p->timer : 0;
                                    if (task) task->TryCancel();
                                    task.reset();
                                    p.reset();
                                    if (timer != 0) VirtualClock::Instance().Cancel(timer);
                                }));
    }
    return tcs.GetTask();
}

VirtualClock::TimerId CancelAfter(std::stop_source source, std::int64_t ms) {
    CheckTimeout(ms, "CancelAfter");
    if (ms == -1) return 0;
    return VirtualClock::Instance().ScheduleMs(ms, [source]() mutable { source.request_stop(); });
}

}  // namespace platform
