// Cost of the toolkit's geometry and random tools: timing curves per evaluation, ray queries per
// query and a shuffle of 1,000 elements, each with the heap allocations it makes.

#include <benchmark/benchmark.h>

#include <numeric>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "kelm/Bezier.h"
#include "kelm/KelmRay.h"
#include "kelm/OtherTool.h"
#include "kelm/SeededRandom.h"
#include "physics/Collider.h"
#include "physics/Collider2D.h"
#include "../support/AllocationCount.h"

namespace {

using benchsupport::AllocationScope;

// Times easing curves, ray queries and list shuffles. The curve benchmark picks a table row by its
// argument, while the ray benchmarks build a row of boxes in a reset engine and publish the hit
// count, which shows whether the query found what the layout intends. The shuffles work on the
// numbers 0 to N - 1 with a generator seeded alike in each run. In all of them the allocation
// scope encloses just the timed loop.
struct NamedCurve {
    const char* name;
    float (*evaluate)(float);
};

// The row index is the benchmark argument. The ten rows match the range 0 to 9 registered below,
// so adding or removing a row means changing that range too.
const NamedCurve kCurves[] = {
    {"easeOutSine", Kelm::BezierTool::easeOutSineEx},   {"easeOutQuint", Kelm::BezierTool::easeOutQuintEx},
    {"easeOutCubic", Kelm::BezierTool::easeOutCubicEx}, {"easeInQuint", Kelm::BezierTool::easeInQuintEx},
    {"easeInQuad", Kelm::BezierTool::easeInQuadEx},     {"easeInSine", Kelm::BezierTool::easeInSineEx},
    {"easeOutBack", Kelm::BezierTool::easeOutBackEx},   {"quorleBoom", Kelm::BezierTool::quorleBoomEx},
    {"easeOutExpo", Kelm::BezierTool::easeOutExpoEx},   {"easeInOutBack", Kelm::BezierTool::easeInOutBackEx},
};

constexpr int kSamples = 1001;  // x = 0, 0.001, ..., 1

// One iteration: the curve over every sample of [0, 1].
void BM_CurveSolve(benchmark::State& state) {
    const NamedCurve& curve = kCurves[state.range(0)];
    state.SetLabel(curve.name);
    curve.evaluate(0.5f);  // made outside the timing
    {
        AllocationScope allocations(state, "allocs_per_call", kSamples);
        for (auto _ : state) {
            // Dividing by kSamples - 1 puts the last sample exactly on 1 (1000 / 1000); dividing
            // by kSamples would stop just short of the curve's end.
            for (int i = 0; i < kSamples; ++i) benchmark::DoNotOptimize(curve.evaluate(static_cast<float>(i) / (kSamples - 1)));
        }
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
    // Inverted rate, hence the time for one evaluation, not for a pass over all samples.
    state.counters["ns_per_call"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSamples,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// `colliders` boxes on the x axis, four of them on the queried segment.
void BM_Ray2D(benchmark::State& state) {
    engine::Engine::Reset();
    const auto colliders = static_cast<int>(state.range(0));
    for (int i = 0; i < colliders; ++i) {
        auto go = engine::GameObject::Create("box" + std::to_string(i));
        // Centres lie at x = 2, 4, 6, 8, 10 and so on. The query ends at 9, so more colliders add
        // only boxes beyond the segment, and the hit count should stay at 4 while the scene grows.
        go->transform().SetPosition({2.0f + 2.0f * static_cast<float>(i), 0, 0});
        go->AddComponent<engine::BoxCollider2D>();
    }
    int hits = 0;
    {
        AllocationScope allocations(state, "allocs_per_query");
        // Keeps the count of the last query for the counter and also stops the call from being
        // optimised away.
        for (auto _ : state) benchmark::DoNotOptimize(hits = Kelm::KelmRay2D::Raycast({0, 0}, {9, 0}));
    }
    state.counters["hits"] = hits;
    engine::Engine::Reset();
}

void BM_Ray3D(benchmark::State& state) {
    engine::Engine::Reset();
    const auto colliders = static_cast<int>(state.range(0));
    for (int i = 0; i < colliders; ++i) {
        auto go = engine::GameObject::Create("box" + std::to_string(i));
        // The same spacing as in the 2D case, laid along z because the query below runs along z.
        go->transform().SetPosition({0, 0, 2.0f + 2.0f * static_cast<float>(i)});
        go->AddComponent<engine::BoxCollider>();
    }
    int hits = 0;
    {
        AllocationScope allocations(state, "allocs_per_query");
        for (auto _ : state) benchmark::DoNotOptimize(hits = Kelm::KelmRay3D::Raycast({0, 0, 0}, {0, 0, 9}));
    }
    state.counters["hits"] = hits;
    engine::Engine::Reset();
}

void BM_Shuffle(benchmark::State& state) {
    std::vector<int> items(static_cast<std::size_t>(state.range(0)));
    std::iota(items.begin(), items.end(), 0);
    // Seeded once, outside the loop, so runs start from the same state without the cost of seeding
    // in each iteration.
    Kelm::SeededRandom random(7);
    {
        AllocationScope allocations(state, "allocs_per_shuffle");
        for (auto _ : state) benchmark::DoNotOptimize(Kelm::OtherTool::RandomSequence(items, random));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_WeightedShuffle(benchmark::State& state) {
    std::vector<int> items(static_cast<std::size_t>(state.range(0)));
    std::iota(items.begin(), items.end(), 0);
    // Each element's weight is its own value, from 0 up to N - 1, so the first element has weight
    // 0 and no two weights are equal.
    std::vector<float> weights(items.begin(), items.end());
    Kelm::SeededRandom random(7);
    {
        AllocationScope allocations(state, "allocs_per_shuffle");
        for (auto _ : state) benchmark::DoNotOptimize(Kelm::OtherTool::RandomSequence(items, &weights, 0.5f, random));
    }
    // Counts elements, not shuffles: one iteration over 1,000 items adds 1,000.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Both ends are included, which makes ten runs, one per table row.
BENCHMARK(BM_CurveSolve)->DenseRange(0, 9);
BENCHMARK(BM_Ray2D)->Arg(4)->Arg(16)->Arg(64);
BENCHMARK(BM_Ray3D)->Arg(4)->Arg(16)->Arg(64);
BENCHMARK(BM_Shuffle)->Arg(1000);
BENCHMARK(BM_WeightedShuffle)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
