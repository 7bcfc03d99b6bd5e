/*
 * Stores the frame clock as atomics and lets fixed time chase scaled time. A frame starts with
 * BeginFrame, which moves the scaled and unscaled clocks, and then BeginFixedStep is called until
 * it returns false. While a fixed step is open, the inFixed flag makes the general getters answer
 * with fixed-step values, so the same gameplay code works in both phases.
 */
#include "engine/Time.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#include "task/VirtualClock.h"

namespace engine {

namespace {

// Kept in double so long runs and fixed-step counting stay exact enough; published as float.
struct TimeState {
    std::atomic<std::int64_t> startNs{0};  // clock reading at reset, exact
    std::atomic<double> time{0};
    std::atomic<double> unscaledTime{0};
    std::atomic<double> delta{0};
    std::atomic<double> unscaledDelta{0};
    std::atomic<double> fixedTime{0};
    std::atomic<double> fixedUnscaledTime{0};
    std::atomic<double> fixedDelta{0.02};
    std::atomic<double> timeScale{1};
    std::atomic<double> maximumDelta{1.0 / 3.0};
    std::atomic<int> frameCount{0};
    std::atomic<bool> inFixed{false};
};

// Allocated once and never freed, so code that runs during static destruction can still read it.
TimeState& State() {
    static TimeState* state = new TimeState();
    return *state;
}

double Sane(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

}  // namespace

float Time::time() {
    auto& s = State();
    return static_cast<float>(s.inFixed ? s.fixedTime.load() : s.time.load());
}
float Time::unscaledTime() { return static_cast<float>(unscaledTimeAsDouble()); }
float Time::deltaTime() {
    auto& s = State();
    return static_cast<float>(s.inFixed ? s.fixedDelta.load() : s.delta.load());
}
float Time::unscaledDeltaTime() {
    auto& s = State();
    return s.inFixed ? fixedUnscaledDeltaTime() : static_cast<float>(s.unscaledDelta.load());
}
float Time::fixedTime() { return static_cast<float>(State().fixedTime.load()); }
float Time::fixedDeltaTime() { return static_cast<float>(State().fixedDelta.load()); }
float Time::fixedUnscaledDeltaTime() {
    auto& s = State();
    // At scale 0.5 a 0.02 step spans 0.04 unscaled seconds.
    const double scale = s.timeScale.load();
    // At scale 0 no fixed steps run; report the step itself instead of dividing by zero.
    return static_cast<float>(scale > 0 ? s.fixedDelta.load() / scale : s.fixedDelta.load());
}
float Time::timeScale() { return static_cast<float>(State().timeScale.load()); }
float Time::maximumDeltaTime() { return static_cast<float>(State().maximumDelta.load()); }
int Time::frameCount() { return State().frameCount.load(); }
bool Time::inFixedTimeStep() { return State().inFixed.load(); }

float Time::realtimeSinceStartup() { return static_cast<float>(realtimeSinceStartupAsDouble()); }
double Time::realtimeSinceStartupAsDouble() {
    const std::int64_t now = platform::VirtualClock::Instance().Now().count();
    // Subtracting as integers first keeps nanosecond precision even when the clock reading itself
    // is large.
    return static_cast<double>(now - State().startNs.load()) / 1e9;
}
double Time::timeAsDouble() {
    auto& s = State();
    return s.inFixed ? s.fixedTime.load() : s.time.load();
}
double Time::unscaledTimeAsDouble() {
    auto& s = State();
    return s.inFixed ? s.fixedUnscaledTime.load() : s.unscaledTime.load();
}

void Time::SetTimeScale(float scale) { State().timeScale = std::max(0.0, Sane(scale, 0)); }
// The step must stay positive: BeginFixedStep advances by it, and a step of 0 would never get past
// the current time.
void Time::SetFixedDeltaTime(float step) { State().fixedDelta = std::max(0.0001, Sane(step, 0.02)); }
void Time::SetMaximumDeltaTime(float maximum) { State().maximumDelta = std::max(0.0001, Sane(maximum, 1.0 / 3.0)); }

void Time::Reset() {
    auto& s = State();
    s.startNs = platform::VirtualClock::Instance().Now().count();
    s.time = 0;
    s.unscaledTime = 0;
    s.delta = 0;
    s.unscaledDelta = 0;
    s.fixedTime = 0;
    s.fixedUnscaledTime = 0;
    s.fixedDelta = 0.02;
    s.timeScale = 1;
    s.maximumDelta = 1.0 / 3.0;
    s.frameCount = 0;
    s.inFixed = false;
}

void Time::BeginFrame(double unscaledDelta) {
    auto& s = State();
    // A negative or non-finite delta counts as 0, so the clocks cannot run backwards.
    const double dt = std::max(0.0, Sane(unscaledDelta, 0));
    // This is a separate load and store, not an atomic increment, so it relies on a single writing
    // thread.
    s.frameCount = s.frameCount + 1;
    s.unscaledDelta = dt;
    s.unscaledTime = s.unscaledTime + dt;
    // The cap applies before the scale: with the defaults, a 1 s frame at scale 2 adds about 0.667
    // to time, while unscaledTime still gains the full second. This also bounds how many fixed
    // steps a long frame can trigger.
    const double scaled = std::min(dt, s.maximumDelta.load()) * s.timeScale;
    s.delta = scaled;
    s.time = s.time + scaled;
}

// Time that does not fill a step carries over. From zero, a 0.05 frame gives steps at 0.02 and
// 0.04, and the remaining 0.01 counts towards the next frame.
bool Time::BeginFixedStep() {
    auto& s = State();
    const double step = s.fixedDelta;
    // A small tolerance so 0.1 s of frame time gives exactly five 0.02 s steps despite rounding.
    if (s.fixedTime + step > s.time + step * 1e-6) {
        s.inFixed = false;
        return false;
    }
    s.fixedTime = s.fixedTime + step;
    s.fixedUnscaledTime = s.fixedUnscaledTime + fixedUnscaledDeltaTime();
    s.inFixed = true;
    return true;
}

// Leaves fixed mode without moving fixedTime, for a loop that stops before BeginFixedStep has
// returned false.
void Time::EndFixedSteps() { State().inFixed = false; }

}  // namespace engine
