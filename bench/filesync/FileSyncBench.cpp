// Memory of a folder sync of large files from a local server: the bodies go to their files as they
// arrive, so the peak resident size stays flat however large and however many the files are.

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "corekit/Utils/FileSync/FileSync.h"
#include "crypto/Bytes.h"
#include "crypto/Digest.h"
#include "engine/Application.h"

namespace fs = std::filesystem;
using CoreKit::Util::FileSync;

namespace {

// Syncs generated files from an HTTP server in the same process into a temporary folder while a
// second thread samples the resident size. The manifest names each file with one MD5, taken over
// the same pattern the server sends, so hash and bodies have to be changed together. Growth over a
// level read just before the sync, and the absolute peak, become counters. As server and client
// share the process, the server's own memory is part of both figures.
constexpr std::size_t kFileBytes = std::size_t{100} << 20;
// Has to divide kFileBytes evenly, because PatternMd5 hashes whole chunks only: 100 MiB / 64 KiB =
// 1600 chunks.
constexpr std::size_t kChunk = 1 << 16;

// Every file is the same pattern; the server makes it chunk by chunk and never holds a file whole.
const std::string& Pattern() {
    static const std::string bytes = [] {
        std::string out(kChunk, '\0');
        // i * 131 alone repeats every 256 bytes; the shift adds one more per 512, so byte 0 is 0
        // and byte 512 is 1.
        for (std::size_t i = 0; i < kChunk; ++i) out[i] = static_cast<char>((i * 131 + (i >> 9)) & 0xff);
        return out;
    }();
    return bytes;
}

std::string PatternMd5() {
    platform::Hasher hasher(platform::DigestAlgorithm::Md5);
    for (std::size_t at = 0; at < kFileBytes; at += kChunk) hasher.Update(platform::AsByteSpan(Pattern()));
    return platform::ToHex(hasher.Finish(), false);
}

struct Server {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::string manifest;

    explicit Server(int files) {
        const std::string md5 = PatternMd5();
        manifest = R"({"files":[)";
        // The comma goes before every entry but the first; the names file0.bin, file1.bin and so
        // on have to match the route pattern below.
        for (int i = 0; i < files; ++i)
            manifest += std::string(i ? "," : "") + R"({"path":"file)" + std::to_string(i) + R"(.bin","md5":")" + md5 + R"("})";
        manifest += "]}";
        server.Get("/remote/bench/manifest.json", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(manifest, "application/json");
        });
        server.Get(R"(/remote/bench/file\d+\.bin)", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(kFileBytes, "application/octet-stream",
                                     [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                         // Sends at most up to the end of the pattern, so the read
                                         // never runs past it: at offset 65000 that is 536 bytes,
                                         // and the next call starts again at pattern byte 0.
                                         const std::size_t n = std::min(length, kChunk - offset % kChunk);
                                         return sink.write(Pattern().data() + offset % kChunk, n);
                                     });
        });
        // Bound before the thread starts, so the port is known to the caller as soon as the
        // constructor returns.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::yield();
    }
    ~Server() {
        // Stopping makes the listen call return; only then can the join finish.
        server.stop();
        thread.join();
    }
};

std::size_t ResidentBytes() {
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        // The second field of statm is the resident size in pages, hence the page size below; an
        // unreadable file gives 0.
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return static_cast<std::size_t>(resident) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// The highest resident size seen while it runs, sampled every millisecond.
class PeakSampler {
public:
    PeakSampler() : thread_([this] {
        while (!stop_) {
            peak_ = std::max<std::size_t>(peak_, ResidentBytes());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }) {}
    std::size_t Stop() {
        stop_ = true;
        thread_.join();
        // One more reading after the join, so a sync shorter than the sampling interval still
        // yields a value.
        return std::max<std::size_t>(peak_, ResidentBytes());
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> peak_{0};
    // Declared last: members are initialised in this order, and the thread reads stop_ and peak_
    // as soon as it starts.
    std::thread thread_;
};

void BM_SyncLargeFiles(benchmark::State& state) {
    const int files = static_cast<int>(state.range(0));
    std::string root = (fs::temp_directory_path() / "appmain-filesync-XXXXXX").string();
    if (!::mkdtemp(root.data())) throw std::runtime_error("mkdtemp failed");
    engine::Application::SetPersistentDataPath(root);
    Server server(files);
    const std::string remote = "http://127.0.0.1:" + std::to_string(server.port) + "/remote/";
    double growthMiB = 0, peakMiB = 0;
    for (auto _ : state) {
        // Clearing the folder and reading the baseline stay out of the measured time.
        state.PauseTiming();
        fs::remove_all(fs::path(root) / "bench");
        const std::size_t before = ResidentBytes();
        state.ResumeTiming();
        PeakSampler sampler;
        const auto result = FileSync::SyncFileWithServer(remote, "bench").Get();
        const std::size_t peak = sampler.Stop();
        if (!FileSync::IsSyncSuccessful(result) || result.size() != static_cast<std::size_t>(files))
            state.SkipWithError("the sync failed");
        // The sizes are unsigned, so a peak below the baseline is taken as 0 instead of wrapping
        // to a huge number.
        growthMiB = std::max(growthMiB, static_cast<double>(peak > before ? peak - before : 0) / (1 << 20));
        peakMiB = std::max(peakMiB, static_cast<double>(peak) / (1 << 20));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * files * static_cast<std::int64_t>(kFileBytes));
    state.counters["files_MiB"] = static_cast<double>(files * (kFileBytes >> 20));
    state.counters["peak_rss_growth_MiB"] = growthMiB;
    state.counters["peak_rss_MiB"] = peakMiB;
    fs::remove_all(root);
}
// One sync each of 100, 300 and 800 MiB. Wall time is used because the transfer also runs on other
// threads.
BENCHMARK(BM_SyncLargeFiles)->Arg(1)->Arg(3)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
