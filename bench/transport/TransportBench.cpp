// The transport's JSON call against bare libcurl: 2,000 small JSON POSTs over loopback to one local
// server, one after another and with 32 in flight. Prints requests per second of both and the ratio.
// Then the idle check: after a burst of calls, the context switches of the SDK's threads (the I/O
// thread, the pool, the timer thread) over 2 s in which the engine's frame loop runs and nothing is sent.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../net/LoopbackBench.h"
#include "../support/InFlight.h"
#include "engine/Engine.h"
#include "json/Json.h"
#include "rpc/RPCClient.h"
#include "task/VirtualClock.h"

namespace {

constexpr int kRequests = 2000;
constexpr int kInFlight = 32;

// The transport asks for compressed replies: so do the bare requests, or they would not be the same.
struct BareRequest : loopback::BareRequest {
    explicit BareRequest(const std::string& url) : loopback::BareRequest(url, "gzip, deflate") {}
};

loopback::EchoServer& Shared() {
    static loopback::EchoServer server("/functions/echo");
    return server;
}

// `total` requests through one multi handle, `window` at a time.
void BareRound(CURLM* multi, std::vector<std::unique_ptr<BareRequest>>& requests, int total) {
    int started = 0;
    int done = 0;
    for (auto& r : requests) {
        if (started == total) break;
        r->reply.clear();
        curl_multi_add_handle(multi, r->easy);
        ++started;
    }
    while (done < total) {
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            CURL* easy = msg->easy_handle;
            curl_multi_remove_handle(multi, easy);
            ++done;
            if (started < total) {
                BareRequest* request = nullptr;
                for (auto& r : requests)
                    if (r->easy == easy) request = r.get();
                request->reply.clear();
                curl_multi_add_handle(multi, easy);
                ++started;
            }
        }
        if (done < total) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
}

void BareCurl(benchmark::State& state) {
    const int window = static_cast<int>(state.range(0));
    CURLM* multi = curl_multi_init();
    std::vector<std::unique_ptr<BareRequest>> requests;
    for (int i = 0; i < window; ++i) requests.push_back(std::make_unique<BareRequest>(Shared().Url()));
    BareRound(multi, requests, window);  // connections opened first: the server's listen backlog is short
    for (auto _ : state) {
        if (window == 1) {
            for (int i = 0; i < kRequests; ++i) {
                requests[0]->reply.clear();
                if (curl_easy_perform(requests[0]->easy) != CURLE_OK) state.SkipWithError("request failed");
            }
        } else {
            BareRound(multi, requests, kRequests);
        }
    }
    requests.clear();
    curl_multi_cleanup(multi);
    state.SetItemsProcessed(state.iterations() * kRequests);
}

std::shared_ptr<Tandelle::RPC::RPCClient> Client() {
    static auto client = Tandelle::RPC::RPCClient::Builder().WithServerOverride(Shared().Address()).Build();
    return client;
}

platform::Task<platform::JsonValue> Call(const platform::JsonValue& request) {
    return Client()->CallRpc<platform::JsonValue, platform::JsonValue>("functions/echo", request);
}

void Transport(benchmark::State& state) {
    const auto window = static_cast<int>(state.range(0));
    const auto request = platform::ParseJsonDocument(loopback::kBody);
    auto round = [&](int total) {
        if (window == 1) {
            for (int i = 0; i < total; ++i) benchmark::DoNotOptimize(Call(request).Get().size());
        } else {
            benchsupport::InFlight([&] { return Call(request); }, total).Run(window);
        }
    };
    round(window);
    for (auto _ : state) round(kRequests);
    state.SetItemsProcessed(state.iterations() * kRequests);
}

// Context switches (voluntary and not) of this process's threads so far: the SDK's, by their names,
// and the calling thread's.
struct Switches {
    long sdk = 0;
    long caller = 0;
};

Switches CountSwitches() {
    Switches counted;
    const std::string self = std::to_string(gettid());
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        long switches = 0;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("voluntary_ctxt_switches:") || line.starts_with("nonvoluntary_ctxt_switches:"))
                switches += std::stol(line.substr(line.find(':') + 1));
        if (task.path().filename() == self) counted.caller += switches;
        else if (name == "net-io" || name == "pool" || name == "clock") counted.sdk += switches;
    }
    return counted;
}

void IdleCheck() {
    const auto request = platform::ParseJsonDocument(loopback::kBody);
    for (int i = 0; i < 200; ++i) Call(request).Get();
    benchsupport::InFlight([&] { return Call(request); }, 500).Run(kInFlight);
    // The burst's last continuations and the I/O thread's look for late sends (a few ms) end first.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    constexpr auto kIdle = std::chrono::seconds(2);
    constexpr auto kFrame = std::chrono::microseconds(16667);
    const Switches before = CountSwitches();
    const auto start = std::chrono::steady_clock::now();
    auto next = start;
    int frames = 0;
    while (std::chrono::steady_clock::now() - start < kIdle) {
        engine::Engine::Tick(1.0f / 60);
        ++frames;
        next += kFrame;
        std::this_thread::sleep_until(next);
    }
    const Switches after = CountSwitches();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("idle: %g context switches per second from SDK threads\n",
                static_cast<double>(after.sdk - before.sdk) / seconds);
    std::printf("idle: the engine's frame loop (%d frames at 60 per second, main thread): %.0f context switches per second\n",
                frames, static_cast<double>(after.caller - before.caller) / seconds);
}

}  // namespace

// One iteration is one round of 2,000 requests.
BENCHMARK(BareCurl)->Arg(1)->Arg(kInFlight)->UseRealTime()->Iterations(1);
BENCHMARK(Transport)->Arg(1)->Arg(kInFlight)->UseRealTime()->Iterations(1);

int main(int argc, char** argv) {
    // As the player runs: the process clock in real time, with its timer thread.
    platform::VirtualClock::Instance().UseRealTime();
    loopback::Medians medians;
    loopback::RunInterleaved(argc, argv, medians, 15);
    for (const auto& [window, label] : {std::pair{1, "sequential"}, std::pair{kInFlight, "32 in flight"}}) {
        const std::string arg = std::to_string(window);
        const double bare = medians.of["BareCurl/" + arg]["items_per_second"];
        const double ours = medians.of["Transport/" + arg]["items_per_second"];
        if (bare > 0 && ours > 0)
            std::printf("%-13s bare libcurl %8.0f req/s   transport %8.0f req/s   ratio %.2f\n", label, bare, ours, ours / bare);
    }
    IdleCheck();
    benchmark::Shutdown();
    return 0;
}
