#pragma once

// A shuffle bag over 0 .. blockSize-1 that draws with the generator given at each draw: every
// value comes once per cycle (a value may come twice in a row across two cycles).

#include <functional>
#include <vector>

#include "kelm/SeededRandom.h"

namespace Kelm {

class BlockRandom {
public:
    // Throws std::invalid_argument when blockSize is below 1.
    explicit BlockRandom(int blockSize);

    int Next(SeededRandom& random);
    bool Next(const std::function<bool(int)>& condition, SeededRandom& random) { return condition(Next(random)); }

private:
    int blockSize;
    std::vector<int> block;  // made on the first draw
    int currentIndex = -1;
};

}  // namespace Kelm
