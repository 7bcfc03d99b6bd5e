// Cost of the frame scheduler: the pass per job, job churn, adding, and the empty frame, with the
// heap allocations each pass makes counted by replacing the global allocator. The cases run in random
// order, several times each, and the medians are compared: on a loaded machine a ratio of two figures
// taken minutes apart says little.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "kelm/UpdateEx.h"
#include "kelm/UpdateExJobs.h"
#include "../support/AllocationCount.h"

namespace {

using Kelm::UpdateEx;
using Kelm::UpdateExJobs;
using Kelm::UpdateExTick;

// The callbacks add to this so that they have an effect outside themselves. It is shared by all
// cases and never reset; its value is not reported.
float g_sink = 0;

using benchsupport::AllocationScope;

// Both entries of each pair get the same value, so a job sees the same time whichever of the two
// it reads.
UpdateExTick TickAt(float now, float dt) {
    UpdateExTick tick;
    tick.now = {now, now};
    tick.delta = {dt, dt};
    return tick;
}

// The "jobs" counter is what Reporter divides by to get ns per job. With 0 jobs, as in
// BM_PassWaiting/0, the summary shows "-" instead.
void SetPerJob(benchmark::State& state, std::int64_t jobs) {
    state.SetItemsProcessed(state.iterations() * jobs);
    state.counters["jobs"] = static_cast<double>(jobs);
}

// One timed pass per iteration over the jobs in place, the clock moving one frame each time.
void TimePasses(benchmark::State& state, UpdateExJobs& jobs, std::int64_t count) {
    float now = 0;
    // One pass before counting, so that first-pass work on newly inserted jobs stays out of the
    // figures.
    jobs.RunPass(UpdateEx::UpdateType::Default, TickAt(now, 0.016f));
    {
        // The scope writes its counter when the block ends, after the loop has settled the
        // iteration count. SetPerJob stays outside, so that whatever it allocates for its own
        // counter is not counted.
        AllocationScope allocations(state);
        for (auto _ : state) {
            now += 0.016f;
            jobs.RunPass(UpdateEx::UpdateType::Default, TickAt(now, 0.016f));
        }
    }
    SetPerJob(state, count);
}

// Jobs whose start lies far ahead: each pass only checks their clocks.
void BM_PassWaiting(benchmark::State& state) {
    const auto count = static_cast<std::uint32_t>(state.range(0));
    UpdateExJobs jobs;
    for (std::uint32_t i = 0; i < count; ++i) {
        UpdateEx::Node node;
        // Out of reach: at 0.016 a pass the clock would need about 62 billion passes to get there,
        // so the action does not run.
        node.delay = 1e9f;
        node.afterAction = [] { ++g_sink; };
        // Ids start at 100 and rise by one, so each job in the set has its own. The last argument
        // is the clock at insertion, the 0 at which TimePasses starts.
        jobs.Insert(100 + i, std::move(node), 0);
    }
    TimePasses(state, jobs, count);
}

// Started jobs with an update action on every pass: the like-for-like match of the plain loop.
void BM_PassRunning(benchmark::State& state) {
    const auto count = static_cast<std::uint32_t>(state.range(0));
    UpdateExJobs jobs;
    for (std::uint32_t i = 0; i < count; ++i) {
        UpdateEx::Node node;
        // Long enough that no job ends during the run, so every pass works on the same number of
        // jobs.
        node.duration = 1e9f;
        node.updateAction = [](float p) { g_sink += p; };
        jobs.Insert(100 + i, std::move(node), 0);
    }
    TimePasses(state, jobs, count);
}

// The baseline for main's ratios: one std::function call per job and no scheduling, with the
// callable adding to the same sink as BM_PassRunning's.
void BM_PlainLoop(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<std::function<void(float)>> calls;
    for (std::size_t i = 0; i < count; ++i) calls.emplace_back([](float p) { g_sink += p; });
    {
        AllocationScope allocations(state);
        for (auto _ : state) {
            for (auto& call : calls) call(0.5f);
            benchmark::ClobberMemory();
        }
    }
    SetPerJob(state, static_cast<std::int64_t>(count));
}

// K one-shot jobs added, run and removed per pass.
void BM_PassChurn(benchmark::State& state) {
    const auto churn = static_cast<std::uint32_t>(state.range(0));
    UpdateExJobs jobs;
    std::uint32_t uid = 100;
    float now = 0;
    auto addChurn = [&] {
        for (std::uint32_t i = 0; i < churn; ++i) {
            UpdateEx::Node node;
            // Shorter than the 0.016 frame: a job inserted at time t is due at t + 0.001 and so is
            // ready in the pass at t + 0.016.
            node.delay = 0.001f;
            node.timeType = UpdateEx::TimeType::Default;
            node.afterAction = [] { ++g_sink; };
            // The id counter lives outside the lambda and runs on, so a new job does not take the
            // id of one that has just been removed.
            jobs.Insert(uid++, std::move(node), now);
        }
    };
    addChurn();
    // A full round of adding and running before the count begins, so the loop measures the steady
    // state and not the first growth of the containers.
    jobs.RunPass(UpdateEx::UpdateType::Default, TickAt(now += 0.016f, 0.016f));
    {
        AllocationScope allocations(state);
        for (auto _ : state) {
            addChurn();
            // The clock moves between adding and running. If it stood still, the jobs' delay would
            // not have passed and they would pile up from one iteration to the next.
            now += 0.016f;
            jobs.RunPass(UpdateEx::UpdateType::Default, TickAt(now, 0.016f));
        }
    }
    SetPerJob(state, churn);
}

// Capture-free callables fit std::function's inline buffer, so these figures are the scheduler's own.
void BM_Insert(benchmark::State& state) {
    constexpr std::uint32_t kBatch = 1000;
    UpdateExJobs jobs;
    std::uint32_t uid = 100;
    auto batch = [&] {
        for (std::uint32_t i = 0; i < kBatch; ++i) {
            UpdateEx::Node node;
            node.afterAction = [] { ++g_sink; };
            jobs.Insert(uid++, std::move(node), 0);
        }
    };
    batch();
    jobs.RunPass(UpdateEx::UpdateType::Default, TickAt(1, 1));
    {
        // Divides by iterations times kBatch: 50 allocations over 10 iterations of 1,000 adds
        // would read 0.005. The count covers the whole block, while PauseTiming stops only the
        // clock.
        AllocationScope allocations(state, "allocs_per_add", kBatch);
        for (auto _ : state) {
            batch();
            state.PauseTiming();
            // Empties the scheduler between batches, so each batch is added to the same starting
            // state; without it the job list would grow with the iteration count.
            jobs.RunPass(UpdateEx::UpdateType::Default, TickAt(1, 1));  // all end; the arrays keep their room
            state.ResumeTiming();
        }
    }
    SetPerJob(state, kBatch);
}

// The public path through the engine: hosts, frames and the static interface.
void FreshEngine() {
    // Engine and scheduler keep state in statics, and the cases run in one process in random
    // order. Each engine case calls this first, so that it does not inherit jobs or hosts from
    // another.
    engine::Engine::Reset();
    Kelm::UpdateEx::ResetForTests();
}

// Empty frames; with `hosts` 0 no scheduler host exists, which shows what the engine itself costs.
void BM_EngineEmptyFrame(benchmark::State& state) {
    FreshEngine();
    // The argument is only tested against zero; its value is not passed on, so the 2 in the
    // registration serves as a label.
    if (state.range(0) != 0) Kelm::UpdateEx::CreateIns();
    engine::Engine::Tick(0.016f);
    {
        AllocationScope allocations(state);
        for (auto _ : state) engine::Engine::Tick(0.016f);
    }
}

void BM_EngineNextFrameRunChurn(benchmark::State& state) {
    const auto churn = static_cast<int>(state.range(0));
    FreshEngine();
    auto frame = [churn] {
        for (int i = 0; i < churn; ++i) Kelm::UpdateEx::NextFrameRun([] { ++g_sink; });
        engine::Engine::Tick(0.016f);
    };
    // The first frame runs uncounted, so one-time setup after the reset is not charged to the
    // loop.
    frame();
    {
        AllocationScope allocations(state);
        for (auto _ : state) frame();
    }
    SetPerJob(state, churn);
}

void BM_EngineAdd(benchmark::State& state) {
    constexpr int kBatch = 1000;
    FreshEngine();
    auto batch = [] {
        for (int i = 0; i < kBatch; ++i) Kelm::UpdateEx::DelayRun(0, [] { ++g_sink; });
    };
    batch();
    engine::Engine::Tick(0.016f);
    std::size_t allocations = 0;
    for (auto _ : state) {
        // Allocations are read just before and after each batch and summed, instead of using a
        // scope around the loop. That leaves out what the engine's frame allocates during the
        // pause.
        const std::size_t before = benchsupport::Allocations();
        batch();
        allocations += benchsupport::Allocations() - before;
        state.PauseTiming();
        engine::Engine::Tick(0.016f);
        state.ResumeTiming();
    }
    state.counters["allocs_per_add"] = static_cast<double>(allocations) / static_cast<double>(state.iterations() * kBatch);
    SetPerJob(state, kBatch);
}

// The 0 case is a pass over an empty scheduler, which shows the fixed cost that the larger sizes
// spread over their jobs.
BENCHMARK(BM_PassWaiting)->Arg(0)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_PassRunning)->Arg(100)->Arg(1000)->Arg(10000);
// The sizes must match those of the two pass cases and the list in main, which builds the names
// from them; a size without a baseline gets no ratio.
BENCHMARK(BM_PlainLoop)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_PassChurn)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_Insert);
BENCHMARK(BM_EngineEmptyFrame)->ArgName("hosts")->Arg(0)->Arg(2);
BENCHMARK(BM_EngineNextFrameRunChurn)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_EngineAdd);

// Keeps each run's figures, so the summary and the ratios against the plain loop can be printed.
class Reporter : public benchmark::ConsoleReporter {
public:
    struct Figures {
        double nsPerIteration = 0;
        double jobs = 0;
        // Names the counter that allocs came from, as the cases count per pass or per add; empty
        // when a case reported neither.
        std::string allocCounter;
        double allocs = 0;
    };

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // A run without iterations has no time worth keeping.
            if (run.iterations == 0) continue;
            // Repetitions arrive as several aggregates under one run name, so only the median may
            // pass or they would overwrite each other. Plain runs pass too, so the summary still
            // works when repetitions are turned off.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            Figures figures;
            // The adjusted time is per iteration but in the run's own unit: 2.5 in microseconds
            // becomes 2,500 ns.
            figures.nsPerIteration = run.GetAdjustedRealTime() * NsPerUnit(run.time_unit);
            if (auto it = run.counters.find("jobs"); it != run.counters.end()) figures.jobs = it->second.value;
            for (const char* counter : {"allocs_per_pass", "allocs_per_add"}) {
                if (auto it = run.counters.find(counter); it != run.counters.end()) {
                    figures.allocCounter = counter;
                    figures.allocs = it->second.value;
                }
            }
            results[run.run_name.str()] = figures;
        }
    }

    double PerJob(const std::string& name) const {
        auto it = results.find(name);
        // Returns -1 for an unknown name or a case without jobs, which callers test for with a
        // sign check. Otherwise 5,000 ns over 1,000 jobs gives 5.
        return it == results.end() || it->second.jobs <= 0 ? -1 : it->second.nsPerIteration / it->second.jobs;
    }

    static double NsPerUnit(benchmark::TimeUnit unit) {
        switch (unit) {
            case benchmark::kNanosecond: return 1;
            case benchmark::kMicrosecond: return 1e3;
            case benchmark::kMillisecond: return 1e6;
            case benchmark::kSecond: return 1e9;
        }
        return 1;
    }

    std::map<std::string, Figures> results;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> defaults = {"--benchmark_enable_random_interleaving=true", "--benchmark_repetitions=9",
                                         "--benchmark_report_aggregates_only=true", "--benchmark_min_time=0.1"};
    std::vector<char*> args{argv[0]};
    // These pointers lead into the strings of defaults, which must neither change nor go away
    // while args is in use.
    for (auto& d : defaults) args.push_back(d.data());
    // The user's arguments come after the defaults, so a flag given on the command line overrides
    // the one set here.
    args.insert(args.end(), argv + 1, argv + argc);
    int count = static_cast<int>(args.size());
    // Initialize takes out the flags it knows and lowers the count; what remains is unknown and
    // ends the program with an error.
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n%-34s %12s %10s  %s\n", "figures", "ns/iteration", "ns/job", "heap allocations");
    for (const auto& [name, figures] : reporter.results) {
        char perJob[32] = "-";
        if (figures.jobs > 0) std::snprintf(perJob, sizeof perJob, "%.2f", reporter.PerJob(name));
        std::printf("%-34s %12.1f %10s  %.2f %s\n", name.c_str(), figures.nsPerIteration, perJob, figures.allocs,
                    figures.allocCounter.c_str());
    }
    std::printf("\nper-job step (median of the runs) against a plain loop over std::vector<std::function<void(float)>> (goal <= 2x):\n");
    for (const char* n : {"100", "1000", "10000"}) {
        const double plain = reporter.PerJob(std::string("BM_PlainLoop/") + n);
        // Baseline missing, for example through a filter on the command line: no ratio can be
        // given for this size.
        if (plain <= 0) continue;
        for (const char* kind : {"BM_PassRunning/", "BM_PassWaiting/"}) {
            const std::string name = kind + std::string(n);
            const double ours = reporter.PerJob(name);
            // 6 ns per job against 2 ns for the plain loop prints as 3.00x. A scheduler case that
            // was not run returns -1 and is skipped.
            if (ours > 0) std::printf("  %-28s %6.2fx\n", name.c_str(), ours / plain);
        }
    }
    return 0;
}
