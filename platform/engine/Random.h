#pragma once

// The engine's shared random source. Deterministic after InitState; a test may also script the
// next draws as unit values u in [0, 1] (an int draw gives min + floor(u * (max - min)), capped
// below max; a float draw gives min + u * (max - min)). Every draw is counted.

#include <cstdint>
#include <vector>

namespace engine {

class Random {
public:
    static void InitState(std::uint32_t seed);
    // [minInclusive, maxExclusive); answers minInclusive when max <= min.
    static int Range(int minInclusive, int maxExclusive);
    // [min, max], both ends included.
    static float Range(float minInclusive, float maxInclusive);
    // [0, 1], both ends included.
    static float value();

    static void Script(std::vector<double> unitValues);
    static void ClearScript();
    static std::uint64_t drawCount();
    static void ResetDrawCount();

    static void ResetForTests();
};

}  // namespace engine
