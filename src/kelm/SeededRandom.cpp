#include "kelm/SeededRandom.h"

#include <algorithm>
#include <stdexcept>

namespace Kelm {

SeededRandom::SeededRandom(std::int32_t seed) : engine_(static_cast<std::uint64_t>(static_cast<std::uint32_t>(seed))) {}

int SeededRandom::Next(int minInclusive, int maxExclusive) {
    if (maxExclusive < minInclusive) throw std::invalid_argument("maxExclusive is below minInclusive");
    if (maxExclusive == minInclusive) return minInclusive;
    const auto span = static_cast<std::int64_t>(maxExclusive) - minInclusive;
    const auto offset = static_cast<std::int64_t>(NextDouble() * static_cast<double>(span));
    // A fraction just below 1 can round up to span itself.
    return static_cast<int>(minInclusive + std::min(offset, span - 1));
}

double SeededRandom::NextDouble() {
    // The top 53 bits as a fraction: exactly representable, never 1.
    return static_cast<double>(engine_() >> 11) * 0x1.0p-53;
}

}  // namespace Kelm
