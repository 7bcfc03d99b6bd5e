/*
 * Serves random numbers from one process-wide state guarded by a mutex. Both Range overloads and
 * value() draw through NextUnit, which takes queued script values first and the generator after
 * that. Scripted draws count but do not advance the generator.
 */
#include "engine/Random.h"

#include <cmath>
#include <deque>
#include <mutex>
#include <random>

namespace engine {

namespace {

struct RandomState {
    // The fixed seed makes draws repeatable even before InitState.
    std::mt19937 generator{0x2545F491u};
    std::deque<double> script;
    std::uint64_t draws = 0;
};

std::mutex g_mutex;
RandomState g_state;

// A unit value in [0, 1], both ends reachable.
double NextUnit() {
    std::lock_guard lock(g_mutex);
    ++g_state.draws;
    if (!g_state.script.empty()) {
        const double u = g_state.script.front();
        g_state.script.pop_front();
        // Non-finite script values become 0 and the rest are clamped, so callers can rely on [0,
        // 1].
        return std::isfinite(u) ? std::fmin(std::fmax(u, 0.0), 1.0) : 0.0;
    }
    return static_cast<double>(g_state.generator()) / static_cast<double>(std::mt19937::max());
}

}  // namespace

// Reseeds only the generator: queued script values still come first, and the draw count stays.
void Random::InitState(std::uint32_t seed) {
    std::lock_guard lock(g_mutex);
    g_state.generator.seed(seed);
}

int Random::Range(int minInclusive, int maxExclusive) {
    // An empty range returns without a draw, so neither the count nor the script moves.
    if (maxExclusive <= minInclusive) return minInclusive;
    // The span is computed in double because max - min can overflow int. With Range(0, 3), u = 0.5
    // gives floor(1.5) = 1.
    const double span = static_cast<double>(maxExclusive) - static_cast<double>(minInclusive);
    const double offset = std::floor(NextUnit() * span);
    // u = 1 would land on max itself; the upper end is exclusive.
    return static_cast<int>(static_cast<double>(minInclusive) + std::fmin(offset, span - 1));
}

float Random::Range(float minInclusive, float maxInclusive) {
    return static_cast<float>(minInclusive + NextUnit() * (static_cast<double>(maxInclusive) - minInclusive));
}

float Random::value() { return static_cast<float>(NextUnit()); }

// Appends, so values from earlier calls are used up first.
void Random::Script(std::vector<double> unitValues) {
    std::lock_guard lock(g_mutex);
    g_state.script.insert(g_state.script.end(), unitValues.begin(), unitValues.end());
}

void Random::ClearScript() {
    std::lock_guard lock(g_mutex);
    g_state.script.clear();
}

std::uint64_t Random::drawCount() {
    std::lock_guard lock(g_mutex);
    return g_state.draws;
}

void Random::ResetDrawCount() {
    std::lock_guard lock(g_mutex);
    g_state.draws = 0;
}

void Random::ResetForTests() {
    std::lock_guard lock(g_mutex);
    g_state = RandomState();
}

}  // namespace engine
