/*
 * Drives the world behind W() through start, frames, shutdown and reset. Both Tick overloads work
 * out a delta and reach Frame, which runs the phases in a fixed order and stops the loop once a
 * quit was requested. SendMessage and SetApplicationFocus only append to a mutex-guarded inbox,
 * which Frame empties on its own thread. Loops that call hooks fix their count or copy their list
 * first, so work added by a hook waits for a later pass. Shutdown and Reset share
 * DestroyEverything and refuse to run inside a frame.
 */
#include "engine/Engine.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Input.h"
#include "engine/Random.h"
#include "engine/RuntimeInitialize.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "engine/detail/Resources.h"
#include "engine/detail/SceneLoading.h"
#include "engine/detail/World.h"
#include "task/MainThreadDispatcher.h"
#include "task/VirtualClock.h"

namespace engine {

using detail::Access;
using detail::HookScope;
using detail::W;

namespace {

// Holds a path, not an object: the target is looked up at delivery, so it may be created after the
// message was queued.
struct Message {
    std::string path;
    std::string method;
    std::string argument;
};

// Filled from any thread, emptied by the frame loop.
struct Inbox {
    // Guards both vectors. It is held just to append, count, swap or clear, not while handlers
    // run.
    std::mutex mutex;
    std::vector<Message> messages;
    std::vector<bool> focusChanges;
};

// A named callable, used for frame passes and for reset hooks alike.
struct FramePass {
    std::string name;
    std::function<void()> run;
};

// Never freed, so it stays usable during static destruction. Unlike the inbox it has no lock, so
// passes must be added on the thread that runs the frames.
std::vector<FramePass>& FramePasses() {
    static auto* passes = new std::vector<FramePass>();
    return *passes;
}

std::vector<FramePass>& ResetHooks() {
    static auto* hooks = new std::vector<FramePass>();
    return *hooks;
}

// Replacing in place keeps the order: with A and B in the list, adding A again still runs the new
// A before B.
void AddNamed(std::vector<FramePass>& list, std::string name, std::function<void()> run) {
    for (auto& existing : list)
        if (existing.name == name) {
            existing.run = std::move(run);
            return;
        }
    list.push_back({std::move(name), std::move(run)});
}

void RunFramePasses() {
    // A pass may add passes; those run from the next frame.
    const std::size_t count = FramePasses().size();
    for (std::size_t i = 0; i < count; ++i) {
        // Copied because the pass may add passes, which can reallocate the vector, or replace its
        // own entry while it runs.
        auto run = FramePasses()[i].run;
        detail::Guarded([&] {
            if (run) run();
        });
    }
}

Inbox& TheInbox() {
    static auto* inbox = new Inbox();
    return *inbox;
}

// Calls `hook` on every component that is enabled and active, in creation order; components
// added meanwhile wait for the next pass.
template <class Hook>
void ForEachEnabled(Hook hook, bool needStarted) {
    auto& list = W().behaviours;
    // The count is fixed and the loop goes by index, since a hook may append to the list. Each
    // slot is checked just before its call, so a component that an earlier hook disabled or
    // destroyed is skipped.
    const std::size_t count = list.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = list[i];
        if (!c || Access::Destroying(*c) || !Access::EnabledNow(*c)) continue;
        // The update phases ask for this, so a component whose Start is still pending gets no
        // update. Focus changes reach it regardless.
        if (needStarted && !Access::Started(*c)) continue;
        detail::Guarded([&] { hook(*c); });
    }
}

}  // namespace

// Swaps the queues out under the lock and delivers without it, so a handler may call SendMessage
// without deadlock; what it queues waits for the next frame. Focus changes go before messages,
// even when they were queued after them.
void Engine::DeliverInbox() {
    std::vector<Message> messages;
    std::vector<bool> focus;
    {
        auto& inbox = TheInbox();
        std::lock_guard lock(inbox.mutex);
        messages.swap(inbox.messages);
        focus.swap(inbox.focusChanges);
    }
    for (bool focused : focus) {
        Application::SetFocused(focused);
        ForEachEnabled([focused](Component& c) { Access::CallFocus(c, focused); }, false);
    }
    for (const auto& m : messages) {
        // Looked up message by message, so the handler of one message can create the target of the
        // next.
        Ref<GameObject> target = GameObject::Find(m.path);
        if (!target) {
            Debug::LogWarning("SendMessage: object " + m.path + " not found (method " + m.method + ")");
            continue;
        }
        if (!target->SendMessage(m.method, m.argument))
            Debug::LogWarning("SendMessage " + m.method + " has no receiver on " + m.path + "!");
    }
}

namespace {

// Runs entries whose time has come: at time 2.0 one due at 2.0 runs and one due at 2.1 stays.
// Finished ones are only flagged, which keeps the indices stable until Compact erases them. Calls
// added by an action lie beyond the fixed count and wait for the next frame.
void RunInvokes() {
    auto& invokes = W().invokes;
    const std::size_t count = invokes.size();
    const double now = Time::timeAsDouble();
    for (std::size_t i = 0; i < count; ++i) {
        auto& pending = invokes[i];
        if (pending.canceled) continue;
        // An owner that is gone cancels its call for good.
        if (!pending.owner) {
            pending.canceled = true;
            continue;
        }
        if (pending.due > now) continue;
        pending.canceled = true;
        auto action = std::move(pending.action);  // `pending` may move as invokes grow
        detail::Guarded([&] {
            if (action) action();
        });
    }
}

// Takes the queue first, so destroys requested by the hooks it triggers wait for the next frame.
// Timed destroys that are due are appended behind the immediate ones.
void RunDestroys() {
    auto& w = W();
    auto due = std::move(w.pendingDestroys);
    w.pendingDestroys.clear();
    const double now = Time::timeAsDouble();
    std::erase_if(w.timedDestroys, [&](const detail::TimedDestroy& t) {
        if (t.due > now) return false;
        due.push_back(t.target);
        return true;
    });
    // A null object means the target is already gone, so its entry is passed over.
    for (auto& handle : due)
        if (Object* object = handle->object.load()) Object::DestroyImmediate(object);
}

// The flag makes the quit hooks run once, even when Shutdown follows a frame that already handled
// a quit. Receivers are collected before the first call, as Refs, so one destroyed by another's
// hook is skipped. The test is awakened and active in the hierarchy, not EnabledNow as in the
// update phases.
void NotifyQuit() {
    auto& w = W();
    if (w.quitHandled) return;
    w.quitHandled = true;
    std::vector<Ref<Component>> receivers;
    for (Component* c : w.behaviours)
        if (c && !Access::Destroying(*c) && Access::Awakened(*c) && c->gameObject().activeInHierarchy())
            receivers.emplace_back(c);
    for (auto& ref : receivers)
        if (Component* c = ref.get()) detail::Guarded([c] { Access::CallQuit(*c); });
}

// Works in stages: the roots of every scene except the template ones, then built templates, then
// roots that hooks created meanwhile, then a sweep without hooks. The last stage guarantees an end
// even if OnDestroy keeps creating objects.
void DestroyEverything() {
    HookScope scope;
    auto& w = W();
    // Scenes and roots are walked as copies, because destroying an object changes the lists. The
    // Ref test below skips a root that an earlier hook already destroyed.
    for (auto& scene : std::vector<detail::SceneData*>([&] {
             std::vector<detail::SceneData*> list;
             for (auto& s : w.scenes)
                 if (s->kind != detail::SceneKind::Templates) list.push_back(s.get());
             return list;
         }()))
        for (Transform* root : std::vector<Transform*>(scene->roots))
            if (Ref<Transform>(root)) Access::DestroyObjectNow(root->gameObject());
    detail::DropBuiltTemplates();
    // Whatever OnDestroy created meanwhile, in one more pass; what still remains goes without hooks.
    // Both in creation order: the object table's own order depends on addresses.
    auto inCreationOrder = [&w](bool rootsOnly) {
        std::vector<GameObject*> list;
        for (auto& entry : w.objects)
            if (!rootsOnly || !entry.second->transform().parent()) list.push_back(entry.second.get());
        std::sort(list.begin(), list.end(),
                  [](const GameObject* a, const GameObject* b) { return a->GetInstanceID() < b->GetInstanceID(); });
        return list;
    };
    // Refs to all leftovers are taken before the first is destroyed, since its hooks may destroy
    // others in the list.
    std::vector<Ref<GameObject>> leftovers;
    for (GameObject* root : inCreationOrder(true)) leftovers.emplace_back(root);
    for (auto& root : leftovers)
        if (root) Access::DestroyObjectNow(*root);
    for (GameObject* go : inCreationOrder(false)) {
        for (auto& c : Access::Components(*go)) {
            Access::KillRoutines(*c);
            Access::MarkDead(*c);
        }
        Access::MarkDead(*go);
        // Ownership moves to deadObjects instead of ending here; both callers run CollectGarbage
        // after their HookScope has closed.
        auto it = w.objects.find(go);
        w.deadObjects.push_back(std::move(it->second));
        w.objects.erase(it);
    }
}

// Must run outside the loops over routines and invokes, which rely on stable indices. Frame calls
// it last.
void Compact() {
    auto& w = W();
    detail::CompactRoutines();
    std::erase_if(w.invokes, [](const detail::PendingInvoke& p) { return p.canceled; });
}

void RunStartupHooks(RuntimeInitializeLoadType when) {
    for (const auto& hook : RuntimeInitializeOnLoad::Registered(when)) {
        detail::Guarded([&] {
            if (hook.run) hook.run();
        });
    }
}

}  // namespace

void Engine::Start(std::string_view firstScene, bool runStartupHooks) {
    auto& w = W();
    if (w.started) {
        Debug::LogError("Engine::Start: the engine is already started");
        return;
    }
    HookScope scope;
    // Set before any hook runs, so a hook that calls Start gets the error above and does not start
    // the engine twice.
    w.started = true;
    w.running = true;
    w.quitHandled = false;
    Application::SetPlaying(true);
    auto& dispatcher = platform::MainThreadDispatcher::Instance();
    dispatcher.SetMainThread();
    dispatcher.SetExceptionHandler([](std::exception_ptr error) { Debug::LogException(error); });
    platform::VirtualClock::Instance().SetExceptionHandler([](std::exception_ptr error) { Debug::LogException(error); });
    // Baseline for the first Tick() without a delta, which then measures from the start of the
    // engine.
    w.lastFrameClock = platform::VirtualClock::Instance().NowSeconds();

    // An unregistered name is logged, but the engine still starts and both kinds of start-up hooks
    // still run.
    const bool loadFirst = !firstScene.empty() && SceneManager::IsSceneRegistered(firstScene);
    if (!firstScene.empty() && !loadFirst)
        Debug::LogError("Scene '" + std::string(firstScene) + "' couldn't be loaded because it has not been registered");
    auto before = [runStartupHooks] {
        if (runStartupHooks) RunStartupHooks(RuntimeInitializeLoadType::BeforeSceneLoad);
    };
    // Objects made by the BeforeSceneLoad hooks belong to the first scene, as on a device.
    if (loadFirst)
        detail::BuildScene(firstScene, LoadSceneMode::Single, before);
    else
        before();
    if (runStartupHooks) RunStartupHooks(RuntimeInitializeLoadType::AfterSceneLoad);
}

bool Engine::IsStarted() { return W().started; }
bool Engine::IsRunning() { return W().running; }

bool Engine::Frame(double unscaledDelta, bool advanceClock) {
    auto& w = W();
    // A quit leaves `started` set, so a later Tick stops at the next line and does not start the
    // engine again.
    if (!w.started) Start({}, false);
    if (!w.running) return false;
    // A nested call, for example from an Update, does no work and leaves time as it is.
    if (w.inTick) {
        Debug::LogError("Engine::Tick: called from inside a frame");
        return w.running;
    }
    auto& clock = platform::VirtualClock::Instance();
    // Negative deltas become 0, and so does NaN, because the comparison is false for it.
    const double dt = unscaledDelta > 0 ? unscaledDelta : 0.0;
    // Tick() passes false because its delta was read from this clock; advancing again would count
    // the time twice.
    if (advanceClock && clock.IsManual()) clock.AdvanceSeconds(dt);
    // Read after the advance, so a following Tick() does not count this frame's delta again.
    w.lastFrameClock = clock.NowSeconds();

    HookScope scope;
    // Clears the flag on every way out. If an exception left it set, all later frames, Shutdown
    // and Reset would be refused.
    struct InTick {
        bool& flag;
        explicit InTick(bool& f) : flag(f) { flag = true; }
        ~InTick() { flag = false; }
    } inTick(w.inTick);
    Time::BeginFrame(dt);
    Input::BeginFrame();
    detail::ProcessPendingLoads();
    platform::MainThreadDispatcher::Instance().Drain();
    DeliverInbox();

    while (Time::BeginFixedStep()) {
        // Inside the loop, so a component created in one fixed step can be started for the next
        // step of the same frame.
        Access::RunPendingStarts();
        ForEachEnabled([](Component& c) { Access::CallFixedUpdate(c); }, true);
    }
    Time::EndFixedSteps();

    Access::RunPendingStarts();
    ForEachEnabled([](Component& c) { Access::CallUpdate(c); }, true);
    RunInvokes();
    detail::RunRoutines();
    // Lets components created by Update, delayed calls or routines start in time for this frame's
    // LateUpdate.
    Access::RunPendingStarts();
    ForEachEnabled([](Component& c) { Access::CallLateUpdate(c); }, true);
    RunFramePasses();
    detail::RunEndOfFrameRoutines();
    // Comes after passes and end-of-frame routines, so an object destroyed during the frame stays
    // usable in them.
    RunDestroys();

    // Checked this late so the frame in which Quit was called still completes; objects destroyed
    // just above get no quit hook.
    if (Application::quitRequested()) {
        NotifyQuit();
        w.running = false;
        Application::SetPlaying(false);
    }
    Compact();
    return w.running;
}

bool Engine::Tick(float unscaledDeltaSeconds) { return Frame(unscaledDeltaSeconds, true); }

bool Engine::Tick() {
    // With the last frame at 10.0 and the clock at 10.5 the delta is 0.5. An engine not yet
    // started has no baseline, so its first delta is 0.
    const double now = platform::VirtualClock::Instance().NowSeconds();
    return Frame(W().started ? now - W().lastFrameClock : 0.0, false);
}

bool Engine::TickFrames(int frames, float dt) {
    // An engine not yet started counts as running, because the first Tick starts it. The loop ends
    // early once a frame answers false.
    bool running = IsRunning() || !IsStarted();
    for (int i = 0; i < frames && running; ++i) running = Tick(dt);
    return running;
}

void Engine::SendMessage(std::string objectPath, std::string method, std::string argument) {
    auto& inbox = TheInbox();
    std::lock_guard lock(inbox.mutex);
    inbox.messages.push_back({std::move(objectPath), std::move(method), std::move(argument)});
}

// Counts messages alone; queued focus changes are not included.
std::size_t Engine::PendingMessages() {
    auto& inbox = TheInbox();
    std::lock_guard lock(inbox.mutex);
    return inbox.messages.size();
}

void Engine::SetApplicationFocus(bool focused) {
    auto& inbox = TheInbox();
    std::lock_guard lock(inbox.mutex);
    inbox.focusChanges.push_back(focused);
}

void Engine::AddFramePass(std::string name, std::function<void()> pass) {
    AddNamed(FramePasses(), std::move(name), std::move(pass));
}

void Engine::AddResetHook(std::string name, std::function<void()> hook) {
    AddNamed(ResetHooks(), std::move(name), std::move(hook));
}

// An unknown name does nothing. The callable is copied and the loop left right after the call,
// since the pass may change the list being walked.
void Engine::RunFramePass(std::string_view name) {
    for (auto& pass : FramePasses())
        if (pass.name == name) {
            auto run = pass.run;
            HookScope scope;
            detail::Guarded([&] {
                if (run) run();
            });
            return;
        }
}

// The table also holds templates and may hold objects already marked destroyed, so its size would
// be too high.
std::size_t Engine::ObjectCount() {
    std::size_t count = 0;
    for (auto& [ptr, object] : W().objects)
        if (!Access::IsTemplate(*object) && !object->IsDestroyed()) ++count;
    return count;
}

void Engine::Shutdown() {
    auto& w = W();
    if (w.inTick) {
        Debug::LogError("Engine::Shutdown: called from inside a frame");
        return;
    }
    {
        HookScope scope;
        // Skipped for an engine that never started; objects that exist anyway are still destroyed
        // below.
        if (w.started) NotifyQuit();
        DestroyEverything();
        w.running = false;
        w.started = false;
        Application::SetPlaying(false);
    }
    // Outside the block, so the HookScope has ended before dead objects are collected.
    detail::CollectGarbage();
}

// Destroys all objects without sending quit hooks, then rebuilds the blank state. The order
// matters: OnDisable and OnDestroy may queue new work, so the lists are cleared only after they
// have run.
void Engine::Reset() {
    auto& w = W();
    if (w.inTick) {
        Debug::LogError("Engine::Reset: called from inside a frame");
        return;
    }
    {
        HookScope scope;
        DestroyEverything();
    }
    detail::CollectGarbage();
    w.scenes.erase(std::remove_if(w.scenes.begin(), w.scenes.end(),
                                  [&](const auto& s) { return s->kind == detail::SceneKind::Normal; }),
                   w.scenes.end());
    // Scenes of other kinds stay, but their roots would point to destroyed objects.
    for (auto& s : w.scenes) s->roots.clear();
    // Leaves the world with a loaded active scene, even though all normal ones were just removed.
    auto& untitled = detail::NewScene("Untitled", detail::SceneKind::Normal);
    untitled.loaded = true;
    w.activeScene = untitled.handle;
    w.creationTargets.clear();
    w.behaviours.clear();
    w.pendingStarts.clear();
    w.routines.clear();
    w.invokes.clear();
    w.pendingDestroys.clear();
    w.timedDestroys.clear();
    w.pendingLoads.clear();
    w.asyncLoadFrames = 2;
    w.batch.clear();
    w.sceneLoaded.clear();
    w.sceneUnloaded.clear();
    w.started = false;
    w.running = false;
    w.quitHandled = false;
    w.inEndOfFrame = false;
    {
        // Messages queued before the reset must not reach objects created after it.
        auto& inbox = TheInbox();
        std::lock_guard lock(inbox.mutex);
        inbox.messages.clear();
        inbox.focusChanges.clear();
    }
    Time::Reset();
    w.lastFrameClock = platform::VirtualClock::Instance().NowSeconds();
    Input::ResetForTests();
    Screen::ResetForTests();
    Random::ResetForTests();
    Application::ResetForTests();
    // Iterates over a copy, so a hook may add or replace reset hooks; such changes take effect at
    // the next Reset.
    for (auto hook : std::vector<FramePass>(ResetHooks()))
        detail::Guarded([&] {
            if (hook.run) hook.run();
        });
}

}  // namespace engine
