#pragma once

// The toolkit's scheduler of timed jobs. Its hosts are two hidden engine objects that the class
// makes for itself: one that goes with the current scene and one kept across scene loads. Main
// thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "engine/Component.h"

namespace Kelm {

class UpdateExJobs;
struct UpdateExTick;

class UpdateEx final : public engine::Component {
public:
    enum class UpdateType : std::int32_t { Default = 0, Late = 1, Fixed = 2 };
    enum class TimeType : std::int32_t { Default = 0, Unscaled = 1 };
    enum class InstanceType : std::int32_t { Default = 0, DontDestroy = 1 };

    // A job as the caller describes it; times in seconds. Adding copies it.
    class Node {
    public:
        float delay = 0;
        float duration = 0;
        float updateInterval = 0;
        // Asked first on every tick; true ends the job at once, without afterAction.
        std::function<bool()> destroyCondition;
        std::function<void()> beforeAction;
        // Progress 0..1 on ticks from the start to the end.
        std::function<void(float)> updateAction;
        std::function<void()> afterAction;
        UpdateType updateType = UpdateType::Default;
        InstanceType instanceType = InstanceType::Default;
        TimeType timeType = TimeType::Unscaled;
    };

    // Ids run 100 .. 4294967195 and wrap to 100, skipping ids still in use; 0 never names a job.
    // Throws std::invalid_argument for a NaN or infinite delay or duration.
    static std::uint32_t Add(Node node);
    // `action` runs once, `delay` seconds after adding.
    static std::uint32_t DelayRun(float delay, std::function<void()> action, UpdateType updateType = UpdateType::Default,
                                  TimeType timeType = TimeType::Default,
                                  InstanceType instanceType = InstanceType::Default);
    static std::uint32_t NextFrameRun(std::function<void()> action, UpdateType updateType = UpdateType::Default,
                                      TimeType timeType = TimeType::Default,
                                      InstanceType instanceType = InstanceType::Default);

    // For components: `action` is called with the component behind `owner` (a member function or
    // a callable taking T&), and the job leaves without running once the component is gone.
    template <class T, class F>
    static std::uint32_t DelayRun(const engine::Ref<T>& owner, float delay, F action,
                                  UpdateType updateType = UpdateType::Default, TimeType timeType = TimeType::Default,
                                  InstanceType instanceType = InstanceType::Default) {
        Node node = DelayNode(delay, updateType, timeType, instanceType);
        node.destroyCondition = [owner] { return !owner; };
        node.afterAction = Bind(owner, std::move(action));
        return Add(std::move(node));
    }
    template <class T, class F>
    static std::uint32_t NextFrameRun(const engine::Ref<T>& owner, F action, UpdateType updateType = UpdateType::Default,
                                      TimeType timeType = TimeType::Default,
                                      InstanceType instanceType = InstanceType::Default) {
        return DelayRun(owner, kNextFrameDelay, std::move(action), updateType, timeType, instanceType);
    }
    // A callback for a Node field that calls `action` with the component behind `owner` and
    // skips the call once the component is gone, so no raw `this` outlives the component.
    template <class T, class F>
    static auto Bind(engine::Ref<T> owner, F action) {
        return [owner = std::move(owner), action = std::move(action)](auto&&... args) mutable {
            if (T* target = owner.get()) std::invoke(action, *target, std::forward<decltype(args)>(args)...);
        };
    }

    // The job ends on its next tick, running its remaining callbacks. False when no host holds it.
    static bool SetDurationEnd(std::uint32_t uid);
    static bool SetExtraUpdateMulti(std::uint32_t uid, float extraUpdateMulti);

    // Makes each missing host: the kept one first, also while quitting.
    static void Init();
    // Makes each missing host: the default one first; nothing once the application quits.
    static void CreateIns();

    static bool isApplicationQuit();
    // Clock values read at the start of the latest per-frame pass; a new job's start counts from them.
    static float timeDotTimeCache();
    static float timeDotUnscaledTimeCache();

    // Tests: forget the hosts, clear the quit flag and the clock caches, ids from 100 again.
    static void ResetForTests();
    static void SetNextUidForTests(std::uint32_t uid);

    // Only the class makes hosts.
    class HostKey {
        friend class UpdateEx;
        HostKey() = default;
    };
    explicit UpdateEx(HostKey);
    ~UpdateEx() override;

private:
    static constexpr float kNextFrameDelay = 0.001f;

    static Node DelayNode(float delay, UpdateType updateType, TimeType timeType, InstanceType instanceType);
    // The host of that kind, made if missing (unless quitting); null when there is none.
    static UpdateEx* Host(InstanceType kind, bool evenWhenQuitting = false);
    static UpdateEx* Existing(InstanceType kind);
    static UpdateEx* MakeHost(InstanceType kind);
    static std::uint32_t TakeUid();

    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;
    void OnApplicationQuit() override;
    void OnDestroy() override;
    void Pass(UpdateType type, const UpdateExTick& tick);

    // Shared, so a pass keeps the jobs it walks even if the host goes away inside it.
    std::shared_ptr<UpdateExJobs> jobs_;
    InstanceType myInstanceType_ = InstanceType::Default;
    std::function<void()> onDestroy;
};

}  // namespace Kelm
