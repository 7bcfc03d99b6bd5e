#pragma once

// Engine internals shared by the engine's own .cpp files. Not for use outside platform/engine.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/AsyncOperation.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/SceneManager.h"
#include "engine/Transform.h"

namespace engine {

struct AsyncOperation::State {
    bool valid = true;
    bool done = false;
    float progress = 0;
    int priority = 0;
    bool allowSceneActivation = true;
    std::vector<std::function<void(const AsyncOperation&)>> onCompleted;
};

namespace detail {

enum class SceneKind { Normal, Kept, Templates };

struct SceneData {
    int handle = 0;
    std::string name;
    SceneKind kind = SceneKind::Normal;
    bool loaded = false;
    std::vector<Transform*> roots;
};

struct RoutineState {
    std::coroutine_handle<Routine::promise_type> handle;
    Component* owner = nullptr;  // valid while !done: routines die before their component
    RoutineWait wait;
    bool running = false;
    bool done = false;
    ~RoutineState() {
        if (handle) handle.destroy();
    }
};

struct PendingInvoke {
    std::uint64_t id = 0;
    Ref<Component> owner;
    std::function<void()> action;
    double due = 0;
    bool canceled = false;
};

struct PendingLoad {
    std::string name;
    LoadSceneMode mode = LoadSceneMode::Single;
    std::shared_ptr<AsyncOperation::State> operation;  // null for a plain LoadScene
    int framesLeft = 0;
    int framesTotal = 0;
};

struct TimedDestroy {
    std::shared_ptr<Handle> target;
    double due = 0;
};

struct World {
    std::unordered_map<const GameObject*, std::unique_ptr<GameObject>> objects;
    std::vector<std::unique_ptr<SceneData>> scenes;  // load order; kept and template scenes included
    int nextSceneHandle = 1;
    int activeScene = 0;
    int keptScene = 0;
    int templateScene = 0;
    std::vector<int> creationTargets;  // scenes being built: new objects go to the innermost

    std::vector<Component*> behaviours;  // creation order; null where destroyed (compacted later)
    std::uint64_t nextOrder = 1;
    std::vector<Ref<Component>> pendingStarts;
    std::vector<std::shared_ptr<RoutineState>> routines;  // start order
    std::vector<PendingInvoke> invokes;
    std::uint64_t nextInvoke = 1;
    std::vector<std::shared_ptr<Handle>> pendingDestroys;
    std::vector<TimedDestroy> timedDestroys;
    std::vector<PendingLoad> pendingLoads;
    int asyncLoadFrames = 2;

    int hookDepth = 0;   // > 0 while engine code that may call hooks is on the stack
    int batchDepth = 0;  // > 0 while a scene build or Instantiate defers Awake/OnEnable
    std::vector<Ref<GameObject>> batch;
    std::vector<std::unique_ptr<GameObject>> deadObjects;
    std::vector<std::unique_ptr<Component>> deadComponents;

    bool started = false;
    bool running = false;
    bool inTick = false;
    bool quitHandled = false;
    bool inEndOfFrame = false;
    double lastFrameClock = 0;

    std::vector<std::pair<SceneManager::ListenerId, std::function<void(Scene, LoadSceneMode)>>> sceneLoaded;
    std::vector<std::pair<SceneManager::ListenerId, std::function<void(Scene)>>> sceneUnloaded;
    SceneManager::ListenerId nextListener = 1;
};

World& W();
SceneData* FindScene(int handle);
SceneData& NewScene(std::string name, SceneKind kind);

// Keeps destroyed objects' memory until the outermost engine call returns.
struct HookScope {
    HookScope() { ++W().hookDepth; }
    ~HookScope();
    HookScope(const HookScope&) = delete;
    HookScope& operator=(const HookScope&) = delete;
};
void CollectGarbage();

// Runs one hook, logging what it throws.
void Guarded(const std::function<void()>& hook);

// Routine phases of the frame (Routine.cpp).
void RunRoutines();
void RunEndOfFrameRoutines();
void CompactRoutines();
// Ends a routine; a running one (it stopped itself) is destroyed by its resumer once it suspends.
void KillRoutine(const std::shared_ptr<RoutineState>& state);

// Friend of the object classes: the engine's internal operations.
struct Access {
    // Objects
    static GameObject* NewObject(std::string name, Transform* parent, int sceneHandle);
    static bool IsLive(const GameObject& go);
    static bool IsTemplate(const GameObject& go);
    static SceneData* SceneOf(const GameObject& go);
    static void RefreshComponent(Component& c);
    static void RefreshSubtree(GameObject& go);
    static void QueueStart(Component& c);
    static void RunPendingStarts();
    static void DestroyObjectNow(GameObject& go);
    static void DestroyComponentNow(Component& c);
    static void MarkDead(Object& o);
    static void KillRoutines(Component& c);
    static void CollectSubtree(GameObject& go, std::vector<GameObject*>& out, bool skipDestroying = false);
    static void BeginBatch() { ++W().batchDepth; }
    static void EndBatch();
    static void MoveRoot(Transform& root, int toScene);

    // Hook calls
    static void CallAwake(Component& c) { c.Awake(); }
    static void CallOnEnable(Component& c) { c.OnEnable(); }
    static void CallStart(Component& c) { c.Start(); }
    static void CallFixedUpdate(Component& c) { c.FixedUpdate(); }
    static void CallUpdate(Component& c) { c.Update(); }
    static void CallLateUpdate(Component& c) { c.LateUpdate(); }
    static void CallFocus(Component& c, bool focus) { c.OnApplicationFocus(focus); }
    static void CallQuit(Component& c) { c.OnApplicationQuit(); }
    static void CallOnDisable(Component& c) { c.OnDisable(); }
    static void CallOnDestroy(Component& c) { c.OnDestroy(); }
    static std::unique_ptr<Component> Clone(const Component& c) { return c.CloneComponent(); }
    static void CallOnCloned(Component& c, const CloneMap& map) { c.OnCloned(map); }
    static void CopyLocal(Transform& to, const Transform& from) { to.CopyLocalFrom(from); }

    // Field access
    static bool& Started(Component& c) { return c.started_; }
    static bool EnabledNow(const Component& c) { return c.enabledNow_; }
    static bool Awakened(const Component& c) { return c.awakened_; }
    static bool Destroying(const Component& c) { return c.destroying_; }
    static bool Destroying(const GameObject& go) { return go.destroying_; }
    static std::vector<std::unique_ptr<Component>>& Components(GameObject& go) { return go.components_; }
    static std::vector<Transform*>& Children(Transform& t) { return t.children_; }
    static Transform*& Parent(Transform& t) { return t.parent_; }
    static int& SceneHandle(GameObject& go) { return go.sceneHandle_; }
    static std::vector<std::weak_ptr<RoutineState>>& Routines(Component& c) { return c.routines_; }
    static std::vector<std::pair<Object*, Object*>>& Pairs(CloneMap& m) { return m.pairs_; }
};

}  // namespace detail
}  // namespace engine
