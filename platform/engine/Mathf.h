/*
 * Stateless float helpers for clamping, interpolation, stepping and comparison, with the clamped
 * forms built on Clamp.
 */
#pragma once

#include <algorithm>
#include <cmath>

namespace engine {

// Float helpers in the engine's conventions (degrees for angles at the API, 32-bit floats).
struct Mathf {
    static constexpr float PI = 3.14159265358979f;
    static constexpr float Deg2Rad = PI / 180.0f;
    static constexpr float Rad2Deg = 180.0f / PI;
    // The smallest positive 32-bit float, a denormal. Approximately uses eight times this as its
    // floor, so that two zeros pass its strict comparison.
    static constexpr float Epsilon = 1.401298e-45f;

    static float Clamp(float value, float min, float max) { return value < min ? min : (value > max ? max : value); }
    static int Clamp(int value, int min, int max) { return value < min ? min : (value > max ? max : value); }
    static float Clamp01(float value) { return Clamp(value, 0.0f, 1.0f); }
    static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    static float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
    // Equal ends give 0 instead of a division by zero.
    static float InverseLerp(float a, float b, float value) { return a != b ? Clamp01((value - a) / (b - a)) : 0.0f; }
    static float MoveTowards(float current, float target, float maxDelta) {
        // Lands on the target when it is within reach: 9 towards 10 with maxDelta 3 gives 10, not
        // 12.
        return std::fabs(target - current) <= maxDelta ? target : current + (target > current ? maxDelta : -maxDelta);
    }
    static bool Approximately(float a, float b) {
        return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
    }
    // Floor makes negatives wrap upwards: t = -1 with length 3 gives -1 + 3 = 2.
    static float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }
    static float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }
};

}  // namespace engine
