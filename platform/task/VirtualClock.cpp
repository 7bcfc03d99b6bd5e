#include "task/VirtualClock.h"

#include <cstdio>
#include <memory>
#include <optional>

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
    thread_ = std::jthread([this](std::stop_token stop) { TimerThread(stop); });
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
        fn();
        lock.lock();
    }
    manualNow_ = target;
}

VirtualClock::TimerId VirtualClock::Schedule(Duration delay, std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    const TimerId id = nextId_++;
    auto it = timers_.emplace(NowLocked() + (delay > Duration::zero() ? delay : Duration::zero()),
                              Timer{id, std::move(fn)});
    byId_.emplace(id, it);
    if (real_) changed_.notify_all();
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
            changed_.wait(lock, stop, [this] { return !timers_.empty(); });
            continue;
        }
        const Duration due = timers_.begin()->first;
        const Duration now = NowLocked();
        if (due > now) {
            changed_.wait_for(lock, stop, due - now, [] { return false; });
            continue;
        }
        auto it = timers_.begin();
        auto fn = std::move(it->second.fn);
        byId_.erase(it->second.id);
        timers_.erase(it);
        lock.unlock();
        try {
            fn();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "VirtualClock: timer threw: %s\n", e.what());
        }
        lock.lock();
    }
}

Task<void> Delay(std::int64_t ms, std::stop_token stop) {
    TaskCompletionSource<void> tcs;
    if (stop.stop_requested()) {
        tcs.TrySetCanceled();
        return tcs.GetTask();
    }
    auto& clock = VirtualClock::Instance();
    struct Pending {
        std::optional<std::stop_callback<std::function<void()>>> onStop;
        VirtualClock::TimerId timer = 0;
    };
    auto pending = std::make_shared<Pending>();
    pending->timer = clock.ScheduleMs(ms, [tcs, pending]() mutable {
        tcs.TrySetResult();
        pending.reset();
    });
    if (stop.stop_possible()) {
        std::weak_ptr<Pending> weak = pending;
        pending->onStop.emplace(stop, std::function<void()>([tcs, weak, &clock] {
                                    tcs.TrySetCanceled();
                                    auto p = weak.lock();
                                    if (!p) return;
                                    const auto timer = p->timer;
                                    p.reset();
                                    // Last step: dropping the timer destroys this callback.
                                    clock.Cancel(timer);
                                }));
    }
    return tcs.GetTask();
}

VirtualClock::TimerId CancelAfter(std::stop_source source, std::int64_t ms) {
    return VirtualClock::Instance().ScheduleMs(ms, [source]() mutable { source.request_stop(); });
}

}  // namespace platform
