// The platform HTTP client against bare libcurl, small JSON POSTs over loopback to one local server.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <deque>
#include <thread>

#include "net/HttpClient.h"
#include "net/SocketsHttpHandler.h"

namespace {

constexpr const char* kBody = R"({"game":"bench","id":12345,"values":[1,2,3]})";

struct Server {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    Server() {
        server.new_task_queue = [] { return new httplib::ThreadPool(64); };
        server.set_keep_alive_max_count(1000000);
        server.set_tcp_nodelay(true);
        server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.body, "application/json");
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::yield();
    }
    ~Server() {
        server.stop();
        thread.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/echo"; }
};

Server& Shared() {
    static Server server;
    return server;
}

size_t Sink(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

struct BareRequest {
    CURL* easy = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    std::string reply;
    explicit BareRequest(const std::string& url) {
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, kBody);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Sink);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &reply);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    }
    ~BareRequest() {
        curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }
};

void BareCurlSequential(benchmark::State& state) {
    BareRequest request(Shared().Url());
    for (auto _ : state) {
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
        int running = window;
        while (running > 0) {
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left))
                if (msg->msg == CURLMSG_DONE) curl_multi_remove_handle(multi, msg->easy_handle);
            if (running > 0) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
    };
    round();  // connections opened outside the measurement (the server's listen backlog is short)
    for (auto _ : state) round();
    requests.clear();
    curl_multi_cleanup(multi);
    state.SetItemsProcessed(state.iterations() * window);
}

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
BENCHMARK(BareCurlInFlight)->Arg(32)->UseRealTime();
BENCHMARK(ClientInFlight)->Arg(32)->UseRealTime();
BENCHMARK_MAIN();
