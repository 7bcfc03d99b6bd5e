#pragma once

// A seeded generator whose draws the test scripts, recording every draw's bounds.

#include <deque>
#include <stdexcept>
#include <utility>
#include <vector>

#include "kelm/SeededRandom.h"

namespace Kelm::testing {

class ScriptedRandom : public SeededRandom {
public:
    ScriptedRandom() : SeededRandom(0) {}

    // Next(min, max) answers min + the scripted offset.
    std::deque<int> offsets;
    std::deque<double> fractions;
    std::vector<std::pair<int, int>> intDraws;
    int fractionDraws = 0;

    int Next(int minInclusive, int maxExclusive) override {
        intDraws.emplace_back(minInclusive, maxExclusive);
        if (offsets.empty()) throw std::logic_error("no scripted integer draw left");
        const int offset = offsets.front();
        offsets.pop_front();
        return minInclusive + offset;
    }
    double NextDouble() override {
        ++fractionDraws;
        if (fractions.empty()) throw std::logic_error("no scripted fraction draw left");
        const double f = fractions.front();
        fractions.pop_front();
        return f;
    }
};

}  // namespace Kelm::testing
