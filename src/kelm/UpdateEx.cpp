/*
 * Turns static calls into timed jobs held by two host components and runs them from the engine's
 * frame callbacks. Add takes an id, finds or makes the host for the job's instance type and stores
 * the job with a cached clock value. Update, LateUpdate and FixedUpdate each run a pass over the
 * jobs of their own update type. Both hosts share one static block with the host references, clock
 * caches, id counter and quit flag; once that flag is set, only Init still makes a missing host.
 */
#include "kelm/UpdateEx.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "kelm/UpdateExJobs.h"

namespace Kelm {

namespace {

constexpr std::uint32_t kFirstUid = 100;
constexpr std::uint32_t kLastUid = 4294967195u;  // the largest 32-bit value minus 100

struct Statics {
    engine::Ref<UpdateEx> hosts[2];
    bool isApplicationQuit = false;
    float timeDotTimeCache = 0;
    float timeDotUnscaledTimeCache = 0;
    std::uint32_t nextUid = kFirstUid;
    // Once the ids have wrapped, a new id may still be in use and is checked.
    bool wrapped = false;
};

Statics& S() {
    static Statics* statics = new Statics();  // never destroyed: hosts may go away during exit
    return *statics;
}

std::size_t Slot(UpdateEx::InstanceType kind) { return kind == UpdateEx::InstanceType::DontDestroy ? 1 : 0; }

}  // namespace

UpdateEx::UpdateEx(HostKey) : jobs_(std::make_shared<UpdateExJobs>()) {}

UpdateEx::~UpdateEx() = default;

UpdateEx* UpdateEx::Existing(InstanceType kind) {
    UpdateEx* host = S().hosts[Slot(kind)].get();
    // A host already marked destroyed counts as missing, even while its reference still resolves.
    return host && !host->IsDestroyed() ? host : nullptr;
}

UpdateEx* UpdateEx::MakeHost(InstanceType kind) {
    const bool kept = kind == InstanceType::DontDestroy;
    auto object = engine::GameObject::Create(kept ? "Dont Destroy UpdateEx Instance" : "Default UpdateEx Instance");
    if (kept) engine::Object::DontDestroyOnLoad(object);
    auto host = object->AddComponent<UpdateEx>(HostKey{});
    // OnDestroy finds the slot to clear by this kind, and the field stays Default unless it is set
    // here.
    host->myInstanceType_ = kind;
    // Once the kept host is gone, later calls to Add must not build a new one, so its end counts
    // as quitting.
    if (kept) host->onDestroy = [] { S().isApplicationQuit = true; };
    S().hosts[Slot(kind)] = host;
    return host.get();
}

UpdateEx* UpdateEx::Host(InstanceType kind, bool evenWhenQuitting) {
    if (UpdateEx* host = Existing(kind)) return host;
    // Tested after the lookup: a host that still exists keeps accepting jobs while the application
    // quits.
    if (S().isApplicationQuit && !evenWhenQuitting) return nullptr;
    return MakeHost(kind);
}

std::uint32_t UpdateEx::TakeUid() {
    Statics& s = S();
    for (;;) {
        const std::uint32_t uid = s.nextUid;
        // Id 4294967194 plus 1 is not above the limit, so the counter steps on; 4294967195 plus 1
        // is, so that id is still handed out and 100 follows. The 64-bit sum cannot overflow.
        if (static_cast<std::uint64_t>(uid) + 1 > kLastUid) {
            s.nextUid = kFirstUid;
            s.wrapped = true;
        } else {
            ++s.nextUid;
        }
        if (!s.wrapped) return uid;
        // Never hand out the id of a job that still lives.
        bool inUse = false;
        for (InstanceType kind : {InstanceType::Default, InstanceType::DontDestroy}) {
            // Existing rather than Host, so that checking an id never creates a host.
            if (UpdateEx* host = Existing(kind); host && host->jobs_->Find(uid)) inUse = true;
        }
        if (!inUse) return uid;
    }
}

std::uint32_t UpdateEx::Add(Node node) {
    // A NaN or infinite time would give a job that never starts or never ends.
    if (!std::isfinite(node.delay) || !std::isfinite(node.duration))
        throw std::invalid_argument("UpdateEx: delay and duration must be finite numbers");
    // Taken before the host is looked up, so the caller gets an id even for a job that is dropped.
    const std::uint32_t uid = TakeUid();
    // No clock read here: the job counts from the values of the latest per-frame pass.
    const float timeOnAdd =
        node.timeType == TimeType::Unscaled ? S().timeDotUnscaledTimeCache : S().timeDotTimeCache;
    // Without a host (only once quitting) the job is dropped and never runs.
    if (UpdateEx* host = Host(node.instanceType)) host->jobs_->Insert(uid, std::move(node), timeOnAdd);
    return uid;
}

UpdateEx::Node UpdateEx::DelayNode(float delay, UpdateType updateType, TimeType timeType, InstanceType instanceType) {
    Node node;
    node.delay = delay;
    node.updateType = updateType;
    node.timeType = timeType;
    node.instanceType = instanceType;
    return node;
}

std::uint32_t UpdateEx::DelayRun(float delay, std::function<void()> action, UpdateType updateType, TimeType timeType,
                                 InstanceType instanceType) {
    Node node = DelayNode(delay, updateType, timeType, instanceType);
    node.afterAction = std::move(action);
    return Add(std::move(node));
}

std::uint32_t UpdateEx::NextFrameRun(std::function<void()> action, UpdateType updateType, TimeType timeType,
                                     InstanceType instanceType) {
    // The short delay counts from the cached clock: the job runs in the first pass of its type
    // whose clock has moved on that far, and waits while the chosen clock stands still.
    return DelayRun(kNextFrameDelay, std::move(action), updateType, timeType, instanceType);
}

namespace {

// The default host first, then the kept one; each is made if missing, as a lookup does.
template <class HostOf>
UpdateExJobs::Timing* FindJob(std::uint32_t uid, HostOf hostOf) {
    for (UpdateEx::InstanceType kind : {UpdateEx::InstanceType::Default, UpdateEx::InstanceType::DontDestroy}) {
        if (UpdateExJobs* jobs = hostOf(kind)) {
            if (UpdateExJobs::Timing* job = jobs->Find(uid)) return job;
        }
    }
    return nullptr;
}

}  // namespace

bool UpdateEx::SetDurationEnd(std::uint32_t uid) {
    auto* job = FindJob(uid, [](InstanceType kind) {
        UpdateEx* host = Host(kind);
        return host ? host->jobs_.get() : nullptr;
    });
    if (!job) return false;
    // Extra time is added to the clock when a pass compares it with the job's times. Added at 10
    // with delay 2 and duration 3, a job gets 5 here, so any clock from 10 on reads at least 15,
    // its end. This replaces extra time gathered so far.
    job->extraTime = job->delay + job->duration;
    return true;
}

bool UpdateEx::SetExtraUpdateMulti(std::uint32_t uid, float extraUpdateMulti) {
    auto* job = FindJob(uid, [](InstanceType kind) {
        UpdateEx* host = Host(kind);
        return host ? host->jobs_.get() : nullptr;
    });
    if (!job) return false;
    // Each tick adds this multiple of the frame delta on top of the normal clock: 1 makes the job
    // run at double speed, 0 at normal speed. Extra time already gathered stays.
    job->extraUpdateMulti = extraUpdateMulti;
    return true;
}

void UpdateEx::Init() {
    Host(InstanceType::DontDestroy, true);
    Host(InstanceType::Default, true);
}

void UpdateEx::CreateIns() {
    Host(InstanceType::Default);
    Host(InstanceType::DontDestroy);
}

bool UpdateEx::isApplicationQuit() { return S().isApplicationQuit; }
float UpdateEx::timeDotTimeCache() { return S().timeDotTimeCache; }
float UpdateEx::timeDotUnscaledTimeCache() { return S().timeDotUnscaledTimeCache; }

void UpdateEx::ResetForTests() {
    Statics& s = S();
    for (auto& host : s.hosts) {
        // The old host may be destroyed after the reset, and its callback would then set the fresh
        // quit flag.
        if (UpdateEx* h = host.get()) h->onDestroy = nullptr;
        host.reset();
    }
    s = Statics{};
}

void UpdateEx::SetNextUidForTests(std::uint32_t uid) { S().nextUid = uid; }

void UpdateEx::Pass(UpdateType type, const UpdateExTick& tick) {
    const std::shared_ptr<UpdateExJobs> jobs = jobs_;
    jobs->RunPass(type, tick);
}

void UpdateEx::Update() {
    Statics& s = S();
    // Only this pass refreshes the caches, and it does so before any job runs. A job added later
    // in the frame counts from here: with 10.0 cached and a delay of 2, it is due at 12.0.
    s.timeDotTimeCache = engine::Time::time();
    s.timeDotUnscaledTimeCache = engine::Time::unscaledTime();
    UpdateExTick tick;
    // Scaled reading first, unscaled second; a job's clock index of 0 or 1 selects from both
    // pairs.
    tick.now = {s.timeDotTimeCache, s.timeDotUnscaledTimeCache};
    tick.delta = {engine::Time::deltaTime(), engine::Time::unscaledDeltaTime()};
    Pass(UpdateType::Default, tick);
}

void UpdateEx::LateUpdate() {
    UpdateExTick tick;
    tick.now = {engine::Time::time(), engine::Time::unscaledTime()};
    tick.delta = {engine::Time::deltaTime(), engine::Time::unscaledDeltaTime()};
    Pass(UpdateType::Late, tick);
}

void UpdateEx::FixedUpdate() {
    // Inside the physics step the scaled readings are the step's own.
    UpdateExTick tick;
    tick.now = {engine::Time::time(), engine::Time::unscaledTime()};
    // The deltas feed only the extra time of jobs, so here it grows by the physics step and not by
    // the frame.
    tick.delta = {engine::Time::deltaTime(), engine::Time::fixedUnscaledDeltaTime()};
    Pass(UpdateType::Fixed, tick);
}

void UpdateEx::OnApplicationQuit() { S().isApplicationQuit = true; }

void UpdateEx::OnDestroy() {
    // Comes first: a pass that is running now sees the mark after the current callback, stops and
    // clears its own list, while idle lists are cleared at once.
    jobs_->Destroy();
    // Forgotten here, so the static reference never names a dead host.
    auto& slot = S().hosts[Slot(myInstanceType_)];
    // A newer host may already hold the slot, for instance after a test reset, and must stay
    // registered.
    if (slot.get() == this || !slot) slot.reset();
    if (onDestroy) onDestroy();
}

}  // namespace Kelm
