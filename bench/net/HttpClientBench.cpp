// The platform HTTP client against bare libcurl, small JSON POSTs over loopback to one local server.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "LoopbackBench.h"
#include "net/HttpClient.h"
#include "net/SocketsHttpHandler.h"

namespace {

using loopback::BareRequest;
using loopback::kBody;

// Sends the same small POST through bare libcurl and through the platform client, first one at a
// time and then as a window of requests in flight, so each client figure has a bare counterpart.
// The server is created on first use and lives until the process exits, which gives all four cases
// the same one. In both window cases a first round runs untimed.
loopback::EchoServer& Shared() {
    static loopback::EchoServer server("/echo");
    return server;
}

void BareCurlSequential(benchmark::State& state) {
    BareRequest request(Shared().Url());
    for (auto _ : state) {
        // The write callback appends, so without this the reply would grow with every iteration.
        request.reply.clear();
        if (curl_easy_perform(request.easy) != CURLE_OK) state.SkipWithError("request failed");
    }
    state.SetItemsProcessed(state.iterations());
}

void BareCurlInFlight(benchmark::State& state) {
    const int window = static_cast<int>(state.range(0));
    CURLM* multi = curl_multi_init();
    std::vector<std::unique_ptr<BareRequest>> requests;
    for (int i = 0; i < window; ++i) requests.push_back(std::make_unique<BareRequest>(Shared().Url()));
    auto round = [&] {
        for (auto& r : requests) {
            r->reply.clear();
            curl_multi_add_handle(multi, r->easy);
        }
        // Starts at the window size so that the loop is entered before curl has reported a count.
        int running = window;
        while (running > 0) {
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left))
                if (msg->msg == CURLMSG_DONE) curl_multi_remove_handle(multi, msg->easy_handle);
            // Waits for socket activity, at most a second, instead of spinning; skipped once
            // nothing is running.
            if (running > 0) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
    };
    round();  // connections opened outside the measurement (the server's listen backlog is short)
    for (auto _ : state) round();
    // Frees the easy handles before the multi handle; by now each round has removed them from it.
    requests.clear();
    curl_multi_cleanup(multi);
    state.SetItemsProcessed(state.iterations() * window);
}

// Builds a new message per request, with the same body and content type as the bare side.
std::shared_ptr<platform::HttpRequestMessage> Post(const std::string& url) {
    auto request = std::make_shared<platform::HttpRequestMessage>("POST", url);
    auto content = std::make_shared<platform::ByteArrayContent>(kBody);
    content->Headers().SetContentType("application/json");
    request->SetContent(std::move(content));
    return request;
}

void ClientSequential(benchmark::State& state) {
    platform::HttpClient client;
    const auto url = Shared().Url();
    for (auto _ : state) {
        auto reply = client.SendAsync(Post(url)).Get();
        benchmark::DoNotOptimize(reply->Content()->Buffer().size());
    }
    state.SetItemsProcessed(state.iterations());
}

void ClientInFlight(benchmark::State& state) {
    const auto window = static_cast<size_t>(state.range(0));
    platform::HttpClient client;
    const auto url = Shared().Url();
    auto round = [&] {
        std::vector<platform::Task<std::shared_ptr<platform::HttpResponseMessage>>> tasks;
        tasks.reserve(window);
        // Everything is sent before the first wait, so the requests overlap; the round lasts until
        // the slowest reply is in.
        for (size_t i = 0; i < window; ++i) tasks.push_back(client.SendAsync(Post(url)));
        for (auto& t : tasks) benchmark::DoNotOptimize(t.Get()->StatusCode());
    };
    round();
    for (auto _ : state) round();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(window));
}

}  // namespace

BENCHMARK(BareCurlSequential)->UseRealTime();
BENCHMARK(ClientSequential)->UseRealTime();
// A window of 32 stays below the 64 worker threads EchoServer is set up with.
BENCHMARK(BareCurlInFlight)->Arg(32)->UseRealTime();
BENCHMARK(ClientInFlight)->Arg(32)->UseRealTime();
BENCHMARK_MAIN();
