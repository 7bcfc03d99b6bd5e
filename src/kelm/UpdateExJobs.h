#pragma once

// The job storage and the pass of one UpdateEx host, free of engine objects so it can be driven
// directly. Jobs of a kind sit in uid order in split arrays: the fields every pass reads are
// packed apart from the callbacks, and a pass allocates nothing once the arrays have grown.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "kelm/UpdateEx.h"

namespace Kelm {

// Clock readings of one tick, indexed by UpdateEx::TimeType.
struct UpdateExTick {
    std::array<float, 2> now{};
    std::array<float, 2> delta{};
};

class UpdateExJobs {
public:
    // The numbers of a job that the pass reads; SetDurationEnd and SetExtraUpdateMulti change them.
    // Kept to 32 bytes: a pass over many jobs is bound by how much of them it reads.
    struct Timing {
        float timeOnAdd = -1;
        float delay = 0;
        float duration = 0;
        float updateInterval = 0;
        float lastUpdateTime = -9999;
        float extraTime = 0;
        float extraUpdateMulti = 0;
        std::uint8_t clock = 0;  // UpdateEx::TimeType
        std::uint8_t flags = 0;
    };

    UpdateExJobs() = default;
    UpdateExJobs(const UpdateExJobs&) = delete;
    UpdateExJobs& operator=(const UpdateExJobs&) = delete;

    // Jobs added during a pass of their kind first run on the next tick of that kind.
    void Insert(std::uint32_t uid, UpdateEx::Node&& node, float timeOnAdd);
    // Looks in the kinds Default, Late, Fixed; null when absent. Valid until the next Insert or pass.
    Timing* Find(std::uint32_t uid);
    // Steps every job of the kind once, in uid order; ended jobs leave after the pass.
    void RunPass(UpdateEx::UpdateType type, const UpdateExTick& tick);
    // Drops every job without calling it. Inside a pass the pass stops after the current job and
    // the jobs are dropped when it returns.
    void Destroy();
    bool destroyed() const { return destroyed_; }

    std::size_t Count(UpdateEx::UpdateType type) const;
    std::size_t Count() const;

private:
    // What the pass reads only at a job's start and end (or when a callback fails).
    struct Callbacks {
        std::uint32_t uid = 0;
        std::function<bool()> destroyCondition;
        std::function<void()> beforeAction;
        std::function<void()> afterAction;
    };
    struct Pending {
        Timing timing;
        std::function<void(float)> update;
        Callbacks callbacks;
    };
    // Parallel arrays, one entry per job, sorted by uid.
    struct List {
        std::vector<Timing> timing;
        std::vector<std::function<void(float)>> update;
        std::vector<Callbacks> callbacks;
        std::vector<Pending> pending;  // added during a pass, merged after it
        std::size_t ended = 0;
        std::size_t firstEnded = 0;
        bool inPass = false;

        void Append(Timing&& t, std::function<void(float)>&& u, Callbacks&& c);
        void Settle();  // drop ended jobs, merge pending ones
        void Clear();
    };

    static float Progress(const Timing& job, float t);
    bool AskDestroyCondition(List& list, std::size_t index);
    void StartOrEnd(List& list, std::size_t index, float t);
    void End(List& list, std::size_t index);

    std::array<List, 3> lists_;
    bool destroyed_ = false;
};

}  // namespace Kelm
