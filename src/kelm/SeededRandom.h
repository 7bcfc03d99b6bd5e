#pragma once

// A generator the caller seeds and passes to the toolkit's random operations, which take only its
// two draws. Virtual so a caller (or a test) can supply its own source. Not thread-safe: one
// generator per thread.

#include <cstdint>
#include <random>

namespace Kelm {

class SeededRandom {
public:
    explicit SeededRandom(std::int32_t seed);
    virtual ~SeededRandom() = default;

    // [minInclusive, maxExclusive); minInclusive when both are equal, without a draw.
    // Throws std::invalid_argument when maxExclusive < minInclusive.
    virtual int Next(int minInclusive, int maxExclusive);
    // [0, 1).
    virtual double NextDouble();

private:
    std::mt19937_64 engine_;
};

}  // namespace Kelm
