// Cost of the boot's size query over a large catalogue: every key and label of N entries resolved
// against the catalogue in use, none of the bundles on the device yet. It grows with N.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "assets/Catalog.h"
#include "assets/ContentCatalog.h"
#include "task/MainThreadDispatcher.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

struct Device {
    fs::path root;
    std::vector<std::string> keys;

    explicit Device(int entries) {
        std::string pattern = (fs::temp_directory_path() / "appmain-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        root = pattern;
        Catalog catalog{"main", "1", {}};
        for (int i = 0; i < entries; ++i) {
            const std::string n = std::to_string(i);
            // Every 64th asset shares a label, as groups of art do.
            catalog.entries.push_back(CatalogEntry::For("Assets/Art/Item" + n + ".bytes", {"Group" + std::to_string(i / 64)},
                                                        "item" + n + ".bundle", "bytes of item " + n));
        }
        keys = catalog.AllKeys();
        fs::create_directories(root / "catalogs");
        std::ofstream(root / "catalogs" / "main.json") << catalog.ToText();
    }
    ~Device() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

// Polls gently: the work runs on the pool, and a spinning main thread would count as its cost.
template <class T>
void Await(const AssetOperation<T>& op) {
    while (!op.IsDone()) {
        MainThreadDispatcher::Instance().Drain();
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

void BM_DownloadSizeOfEveryKey(benchmark::State& state) {
    MainThreadDispatcher::Instance().SetMainThread();
    Device device(static_cast<int>(state.range(0)));
    ContentCatalog catalog(ContentCatalogSettings{device.root, nullptr, {"main"}});
    Await(catalog.InitializeAsync());
    for (auto _ : state) {
        auto size = catalog.GetDownloadSizeAsync(device.keys);
        Await(size);
        if (size.Status() != AsyncOperationStatus::Succeeded) {
            state.SkipWithError(size.OperationExceptionMessage().c_str());
            break;
        }
        benchmark::DoNotOptimize(size.Result());
    }
    state.counters["keys"] = static_cast<double>(device.keys.size());
    state.SetComplexityN(state.range(0));
}
// A ladder of catalogue sizes fitted to N. The CPU column is the whole process's (the pool does the
// work); the fit's RMS stays small only while the cost per entry stays flat.
BENCHMARK(BM_DownloadSizeOfEveryKey)
    ->RangeMultiplier(2)
    ->Range(2048, 65536)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
