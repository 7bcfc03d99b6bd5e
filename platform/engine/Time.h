#pragma once

// Frame times in seconds, as the frame loop publishes them. The loop (engine::Engine) advances
// them once per frame from the process clock (platform::VirtualClock); they read the same for the
// whole frame. Inside FixedUpdate, time(), deltaTime() and their unscaled forms read the
// fixed-step values.
// Reading from other threads is safe (values are atomics) but only meaningful on the main thread,
// except realtimeSinceStartup(), which reads the clock itself.

namespace engine {

class Time {
public:
    static float time();               // scaled game time at the start of this frame
    static float unscaledTime();       // unscaled time at the start of this frame
    static float deltaTime();          // scaled delta (capped by maximumDeltaTime)
    static float unscaledDeltaTime();  // measured delta of this frame
    static float fixedTime();          // scaled time of the latest fixed step
    static float fixedDeltaTime();     // the fixed step length (default 0.02)
    static float fixedUnscaledDeltaTime();
    static float timeScale();          // 1 by default; 0 freezes scaled time and fixed steps
    static float maximumDeltaTime();   // default 1/3 s
    static int frameCount();           // frames started since the engine was reset
    static float realtimeSinceStartup();
    static bool inFixedTimeStep();
    // Double-precision readings (waits and timers compare against these).
    static double timeAsDouble();
    static double unscaledTimeAsDouble();
    static double realtimeSinceStartupAsDouble();

    static void SetTimeScale(float scale);  // negative or non-finite values become 0
    static void SetFixedDeltaTime(float step);  // clamped to at least 0.0001
    static void SetMaximumDeltaTime(float maximum);

private:
    friend class Engine;
    // Frame-loop side: restart from the clock's reading, start a frame, step fixed updates.
    static void Reset();
    static void BeginFrame(double unscaledDelta);
    static bool BeginFixedStep();  // false when no fixed step is due for this frame
    static void EndFixedSteps();
};

}  // namespace engine
