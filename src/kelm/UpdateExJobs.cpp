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

// A throwing callback counts as having returned.
template <class F, class... Args>
void Guarded(std::uint32_t uid, const char* name, F& callback, Args... args) {
    try {
        callback(args...);
    } catch (...) {
        ReportFailure(uid, name);
    }
}

}  // namespace

void UpdateExJobs::List::Append(Timing&& t, std::function<void(float)>&& u, Callbacks&& c) {
    if (timing.empty() || timing.back().uid < t.uid) {
        timing.push_back(t);
        update.push_back(std::move(u));
        callbacks.push_back(std::move(c));
        return;
    }
    // Only after the ids have wrapped around: keep uid order.
    const auto at = std::lower_bound(timing.begin(), timing.end(), t.uid,
                                     [](const Timing& job, std::uint32_t uid) { return job.uid < uid; });
    const auto offset = at - timing.begin();
    timing.insert(at, t);
    update.insert(update.begin() + offset, std::move(u));
    callbacks.insert(callbacks.begin() + offset, std::move(c));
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
    timing.uid = uid;
    timing.timeOnAdd = timeOnAdd;
    timing.delay = node.delay;
    timing.duration = node.duration;
    timing.updateInterval = node.updateInterval;
    timing.clock = node.timeType == UpdateEx::TimeType::Unscaled ? 1 : 0;
    timing.startTime = timeOnAdd + node.delay;
    timing.endTime = timing.startTime + node.duration;
    timing.flags = node.destroyCondition ? kHasDestroyCondition : 0;
    Callbacks callbacks{std::move(node.destroyCondition), std::move(node.beforeAction), std::move(node.afterAction)};
    if (list.inPass) {
        list.pending.push_back(Pending{timing, std::move(node.updateAction), std::move(callbacks)});
    } else {
        list.Append(std::move(timing), std::move(node.updateAction), std::move(callbacks));
    }
}

UpdateExJobs::Timing* UpdateExJobs::Find(std::uint32_t uid) {
    for (List& list : lists_) {
        const auto at = std::lower_bound(list.timing.begin(), list.timing.end(), uid,
                                         [](const Timing& job, std::uint32_t id) { return job.uid < id; });
        if (at != list.timing.end() && at->uid == uid) return &*at;
        for (Pending& job : list.pending) {
            if (job.timing.uid == uid) return &job.timing;
        }
    }
    return nullptr;
}

void UpdateExJobs::RunPass(UpdateEx::UpdateType type, const UpdateExTick& tick) {
    List& list = lists_[ListIndex(type)];
    if (destroyed_ || list.inPass) return;
    list.inPass = true;
    // The snapshot: jobs added from here on wait in `pending`, so the arrays stay put during the pass.
    const std::size_t count = list.timing.size();
    Timing* const timing = list.timing.data();
    for (std::size_t i = 0; i < count; ++i) {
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
        if (!(t >= job.startTime)) continue;  // still waiting
        if (job.flags & kBeforeDone && t < job.endTime) [[likely]] {
            if (t - job.lastUpdateTime > job.updateInterval && list.update[i]) {
                job.lastUpdateTime = t;
                Guarded(job.uid, "updateAction", list.update[i], Progress(job, t));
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

float UpdateExJobs::Progress(const Timing& job, float t) {
    if (std::fabs(job.duration) <= 0.001f) return 1;
    const float q = (t - job.timeOnAdd - job.delay) / job.duration;
    return q < 0 ? 0.0f : std::min(q, 1.0f);
}

bool UpdateExJobs::AskDestroyCondition(List& list, std::size_t index) {
    bool end = false;
    try {
        end = list.callbacks[index].destroyCondition();
    } catch (...) {
        // A throwing condition ends only its own job, so the jobs after it still run.
        ReportFailure(list.timing[index].uid, "destroyCondition");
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
        if (callbacks.beforeAction) Guarded(job.uid, "beforeAction", callbacks.beforeAction);
        if (destroyed_) return;
    }
    if (list.update[index] && t - job.lastUpdateTime > job.updateInterval) {
        job.lastUpdateTime = t;
        Guarded(job.uid, "updateAction", list.update[index], Progress(job, t));
        if (destroyed_) return;
    }
    if (t >= job.endTime) {
        if (!(job.flags & kAfterDone)) {
            job.flags |= kAfterDone;
            if (callbacks.afterAction) Guarded(job.uid, "afterAction", callbacks.afterAction);
        }
        End(list, index);
    }
}

void UpdateExJobs::End(List& list, std::size_t index) {
    list.timing[index].flags |= kEnded;
    if (list.ended++ == 0 || index < list.firstEnded) list.firstEnded = index;
    // Releases what the callbacks hold as soon as the job is over.
    list.update[index] = nullptr;
    list.callbacks[index] = Callbacks{};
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
