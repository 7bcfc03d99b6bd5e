#include "kelm/UpdateExJobs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/Debug.h"

namespace Kelm {

namespace {

enum : std::uint8_t {
    kBeforeDone = 1,
    kAfterDone = 2,
    kEnded = 4,
    kHasDestroyCondition = 8,
};

std::size_t ListIndex(UpdateEx::UpdateType type) {
    const auto index = static_cast<std::size_t>(type);
    if (index >= 3) throw std::out_of_range("UpdateEx: unknown UpdateType");
    return index;
}

std::string CurrentExceptionText() {
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

void ReportFailure(std::uint32_t uid, const char* callback) {
    const std::string text = "UpdateEx job " + std::to_string(uid) + ": " + callback + " threw: " + CurrentExceptionText();
    engine::Debug::LogError(text);
    std::fputs((text + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// A throwing callback counts as having returned. The uid is only read then: it lies apart from what
// the pass reads.
template <class F, class... Args>
void Guarded(const std::uint32_t& uid, const char* name, F& callback, Args... args) {
    try {
        callback(args...);
    } catch (...) {
        ReportFailure(uid, name);
    }
}

}  // namespace

void UpdateExJobs::List::Append(Timing&& t, std::function<void(float)>&& u, Callbacks&& c) {
    if (callbacks.empty() || callbacks.back().uid < c.uid) {
        timing.push_back(t);
        update.push_back(std::move(u));
        callbacks.push_back(std::move(c));
        return;
    }
    // Only after the ids have wrapped around: keep uid order.
    const auto at = std::lower_bound(callbacks.begin(), callbacks.end(), c.uid,
                                     [](const Callbacks& job, std::uint32_t uid) { return job.uid < uid; });
    const auto offset = at - callbacks.begin();
    callbacks.insert(at, std::move(c));
    timing.insert(timing.begin() + offset, t);
    update.insert(update.begin() + offset, std::move(u));
}

void UpdateExJobs::List::Settle() {
    if (ended > 0) {
        // Jobs before the first ended one stay where they are.
        std::size_t write = firstEnded;
        for (std::size_t read = firstEnded; read < timing.size(); ++read) {
            if (timing[read].flags & kEnded) continue;
            if (write != read) {
                timing[write] = timing[read];
                update[write] = std::move(update[read]);
                callbacks[write] = std::move(callbacks[read]);
            }
            ++write;
        }
        timing.resize(write);
        update.erase(update.begin() + static_cast<std::ptrdiff_t>(write), update.end());
        callbacks.erase(callbacks.begin() + static_cast<std::ptrdiff_t>(write), callbacks.end());
        ended = 0;
    }
    for (auto& job : pending) Append(std::move(job.timing), std::move(job.update), std::move(job.callbacks));
    pending.clear();
}

void UpdateExJobs::List::Clear() {
    timing.clear();
    update.clear();
    callbacks.clear();
    pending.clear();
    ended = 0;
}

void UpdateExJobs::Insert(std::uint32_t uid, UpdateEx::Node&& node, float timeOnAdd) {
    List& list = lists_[ListIndex(node.updateType)];
    if (destroyed_) return;  // accepted; a destroyed host never runs it
    Timing timing;
    timing.timeOnAdd = timeOnAdd;
    timing.delay = node.delay;
    timing.duration = node.duration;
    timing.updateInterval = node.updateInterval;
    timing.clock = node.timeType == UpdateEx::TimeType::Unscaled ? 1 : 0;
    timing.flags = node.destroyCondition ? kHasDestroyCondition : 0;
    Callbacks callbacks{uid, std::move(node.destroyCondition), std::move(node.beforeAction), std::move(node.afterAction)};
    if (list.inPass) {
        list.pending.push_back(Pending{timing, std::move(node.updateAction), std::move(callbacks)});
    } else {
        list.Append(std::move(timing), std::move(node.updateAction), std::move(callbacks));
    }
}

UpdateExJobs::Timing* UpdateExJobs::Find(std::uint32_t uid) {
    for (List& list : lists_) {
        const auto at = std::lower_bound(list.callbacks.begin(), list.callbacks.end(), uid,
                                         [](const Callbacks& job, std::uint32_t id) { return job.uid < id; });
        if (at != list.callbacks.end() && at->uid == uid) return &list.timing[static_cast<std::size_t>(at - list.callbacks.begin())];
        for (Pending& job : list.pending) {
            if (job.callbacks.uid == uid) return &job.timing;
        }
    }
    return nullptr;
}

// Jobs fetched ahead of the one the pass is at.
constexpr std::size_t kAhead = 8;

// Inline: it runs for every started job on every pass.
inline float UpdateExJobs::Progress(const Timing& job, float t) {
    if (std::fabs(job.duration) <= 0.001f) return 1;
    const float q = (t - job.timeOnAdd - job.delay) / job.duration;
    return q < 0 ? 0.0f : std::min(q, 1.0f);
}

void UpdateExJobs::RunPass(UpdateEx::UpdateType type, const UpdateExTick& tick) {
    List& list = lists_[ListIndex(type)];
    if (destroyed_ || list.inPass) return;
    list.inPass = true;
    // The snapshot: jobs added from here on wait in `pending`, so the arrays stay put during the pass.
    const std::size_t count = list.timing.size();
    Timing* const timing = list.timing.data();
    std::function<void(float)>* const update = list.update.data();
    for (std::size_t i = 0; i < count; ++i) {
        // Two streams walked in step, each call opaque to the compiler: fetched ahead, so that a large
        // host's pass does not wait on memory at every job.
        if (i + kAhead < count) {
            __builtin_prefetch(&timing[i + kAhead]);
            __builtin_prefetch(&update[i + kAhead]);
        }
        Timing& job = timing[i];
        if (job.flags & (kEnded | kHasDestroyCondition)) [[unlikely]] {
            const bool ended = job.flags & kEnded || AskDestroyCondition(list, i);
            // The condition may have taken the host down, whatever it answered.
            if (destroyed_) break;
            if (ended) continue;
        }
        const float dt = tick.delta[job.clock];
        job.extraTime = job.extraTime + job.extraUpdateMulti * dt;
        const float t = tick.now[job.clock] + job.extraTime;
        const float startTime = job.timeOnAdd + job.delay;
        if (!(t >= startTime)) continue;  // still waiting
        if (job.flags & kBeforeDone && t < startTime + job.duration) [[likely]] {
            if (t - job.lastUpdateTime > job.updateInterval && update[i]) {
                job.lastUpdateTime = t;
                Guarded(list.callbacks[i].uid, "updateAction", update[i], Progress(job, t));
                if (destroyed_) break;
            }
            continue;
        }
        StartOrEnd(list, i, t);
        if (destroyed_) break;
    }
    list.inPass = false;
    if (destroyed_) {
        list.Clear();
        return;
    }
    list.Settle();
}

bool UpdateExJobs::AskDestroyCondition(List& list, std::size_t index) {
    bool end = false;
    try {
        end = list.callbacks[index].destroyCondition();
    } catch (...) {
        // A throwing condition ends only its own job, so the jobs after it still run.
        ReportFailure(list.callbacks[index].uid, "destroyCondition");
        end = true;
    }
    if (end) End(list, index);
    return end;
}

// The start has come; this tick handles the start, the end, or both.
void UpdateExJobs::StartOrEnd(List& list, std::size_t index, float t) {
    Timing& job = list.timing[index];
    Callbacks& callbacks = list.callbacks[index];
    // A callback may destroy the host: then none of the job's later callbacks may run.
    if (!(job.flags & kBeforeDone)) {
        job.flags |= kBeforeDone;
        if (callbacks.beforeAction) Guarded(callbacks.uid, "beforeAction", callbacks.beforeAction);
        if (destroyed_) return;
    }
    if (list.update[index] && t - job.lastUpdateTime > job.updateInterval) {
        job.lastUpdateTime = t;
        Guarded(callbacks.uid, "updateAction", list.update[index], Progress(job, t));
        if (destroyed_) return;
    }
    if (t >= job.timeOnAdd + job.delay + job.duration) {
        if (!(job.flags & kAfterDone)) {
            job.flags |= kAfterDone;
            if (callbacks.afterAction) Guarded(callbacks.uid, "afterAction", callbacks.afterAction);
        }
        End(list, index);
    }
}

void UpdateExJobs::End(List& list, std::size_t index) {
    list.timing[index].flags |= kEnded;
    if (list.ended++ == 0 || index < list.firstEnded) list.firstEnded = index;
    // Releases what the callbacks hold as soon as the job is over.
    list.update[index] = nullptr;
    auto& callbacks = list.callbacks[index];
    callbacks.destroyCondition = nullptr;  // the uid stays: Find searches by it until the job leaves
    callbacks.beforeAction = nullptr;
    callbacks.afterAction = nullptr;
}

void UpdateExJobs::Destroy() {
    destroyed_ = true;
    for (List& list : lists_) {
        if (!list.inPass) list.Clear();
    }
}

std::size_t UpdateExJobs::Count(UpdateEx::UpdateType type) const {
    const List& list = lists_[ListIndex(type)];
    return list.timing.size() - list.ended + list.pending.size();
}

std::size_t UpdateExJobs::Count() const {
    std::size_t total = 0;
    for (std::size_t i = 0; i < lists_.size(); ++i) total += Count(static_cast<UpdateEx::UpdateType>(i));
    return total;
}

}  // namespace Kelm
