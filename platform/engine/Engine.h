#pragma once

// The frame loop, stepped by the player (real time) or by a test (chosen deltas).
//
// One frame, Engine::Tick(dt):
//   1. Time: in manual clock mode the process clock (platform::VirtualClock) advances by dt, firing
//      due timers; frameCount, scaled/unscaled time and deltas are published (Time.h).
//   2. Input events queued since the last frame are applied (Input.h).
//   3. Scene loads requested earlier are carried out (SceneManager.h); async loads progress.
//   4. platform::MainThreadDispatcher::Drain(); then focus changes (OnApplicationFocus) and engine
//      messages queued before this frame, in order.
//   5. Fixed steps due for this frame (scaled time, fixedDeltaTime each): pending Starts, FixedUpdate.
//   6. Pending Starts, then Update.
//   7. Delayed calls (Invoke) that are due, then routines whose wait is over (Routine.h).
//   8. Pending Starts, then LateUpdate.
//   8a. Frame passes (AddFramePass), in registration order: particle simulation, then the UI's
//       canvas update (scaling, layout rebuild, mesh rebuild).
//   9. End of frame: routines waiting for WaitForEndOfFrame.
//  10. Deferred destroys (Object::Destroy) and those whose delay is over.
//  11. When Application::Quit was called: OnApplicationQuit, and the loop stops (Tick answers false).
// Within a phase components run in creation order; a hook that throws is logged (LogException)
// and the frame goes on.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

class Engine {
public:
    // Marks the calling thread as the main thread (for the dispatcher too, whose failures it logs
    // through Debug::LogException, as it does the process clock's), runs the BeforeSceneLoad hooks, loads `firstScene` in single
    // mode (when given and registered), then runs the AfterSceneLoad hooks.
    static void Start(std::string_view firstScene = {}, bool runStartupHooks = true);
    static bool IsStarted();
    // False once the app has quit.
    static bool IsRunning();

    // One frame with the given unscaled delta in seconds. Starts the engine (without start-up
    // hooks) when it was not started. Answers IsRunning().
    static bool Tick(float unscaledDeltaSeconds);
    // One frame whose delta is the process clock's advance since the previous frame (the player).
    static bool Tick();
    // Ticks `frames` frames of `dt` each (tests).
    static bool TickFrames(int frames, float dt);

    // From any thread: delivered at the next frame, in order, to every component of the active
    // object at `objectPath` ("AgentHub", "AgentHub/Child_0") that has a handler of `method`
    // (MessageTable.h). An unknown object or method is logged as a warning and dropped.
    static void SendMessage(std::string objectPath, std::string method, std::string argument = {});
    static std::size_t PendingMessages();

    // From any thread: the app gains or loses focus; OnApplicationFocus runs at the next frame.
    static void SetApplicationFocus(bool focused);

    // Runs `pass` every frame after LateUpdate, before the end-of-frame routines. A pass added
    // again under the same name replaces the earlier one and keeps its place. Passes survive Reset.
    static void AddFramePass(std::string name, std::function<void()> pass);
    // Runs `hook` at every Reset, after the engine's own state is blank (modules that keep state
    // of their own beside the engine's). Same-name rule as for passes.
    static void AddResetHook(std::string name, std::function<void()> hook);
    // Runs the pass of that name now, outside the frame (Canvas::ForceUpdateCanvases).
    static void RunFramePass(std::string_view name);

    // Live objects in loaded scenes (kept ones included).
    static std::size_t ObjectCount();

    // OnApplicationQuit (unless it already ran), then every object is destroyed (OnDisable,
    // OnDestroy): scene by scene, roots in scene order, then what their hooks created, in creation
    // order. The engine can be started again after Reset.
    static void Shutdown();
    // Tests: every object destroyed (their OnDisable/OnDestroy run), then a blank engine: one
    // empty active scene, time, input, screen, random and app facts at their defaults, no queued
    // messages. Registered scenes, templates and start-up hooks stay.
    static void Reset();

private:
    static bool Frame(double unscaledDelta, bool advanceClock);
    static void DeliverInbox();
};

// Resets the engine on construction and on destruction (a test's scope).
struct EngineResetScope {
    EngineResetScope() { Engine::Reset(); }
    ~EngineResetScope() { Engine::Reset(); }
    EngineResetScope(const EngineResetScope&) = delete;
    EngineResetScope& operator=(const EngineResetScope&) = delete;
};

}  // namespace engine
