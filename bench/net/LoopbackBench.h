#pragma once

// What the HTTP benchmarks share: a local echo server and the same request sent with bare libcurl.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace loopback {

constexpr const char* kBody = R"({"game":"bench","id":12345,"values":[1,2,3]})";

// A cpp-httplib server on 127.0.0.1 answering POSTs of `pattern` (and GETs) with `answer`; by default
// with the request body.
struct EchoServer {
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::string path;

    explicit EchoServer(std::string pattern, Handler answer = {}) : path(std::move(pattern)) {
        if (!answer) answer = [](const httplib::Request& req, httplib::Response& res) { res.set_content(req.body, "application/json"); };
        server.new_task_queue = [] { return new httplib::ThreadPool(64); };
        server.set_keep_alive_max_count(1000000);
        server.set_tcp_nodelay(true);
        server.Post(path, answer);
        server.Get(path, answer);
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::yield();
    }
    ~EchoServer() {
        server.stop();
        thread.join();
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port); }
    std::string BaseUrl() const { return "http://" + Address(); }
    std::string Url() const { return BaseUrl() + path; }
};

inline size_t Sink(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// One reusable easy handle posting kBody as JSON; `acceptEncoding` as CURLOPT_ACCEPT_ENCODING when given.
struct BareRequest {
    CURL* easy = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    std::string reply;

    explicit BareRequest(const std::string& url, const char* acceptEncoding = nullptr) {
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, kBody);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Sink);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &reply);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        if (acceptEncoding) curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, acceptEncoding);
    }
    ~BareRequest() {
        curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }
    BareRequest(const BareRequest&) = delete;
    BareRequest& operator=(const BareRequest&) = delete;
};

// Keeps the median of every counter (and the real time, as "us") of each benchmark, by "name/args".
class Medians : public benchmark::ConsoleReporter {
public:
    Medians() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
            auto& slot = of[run.run_name.function_name + "/" + run.run_name.args];
            for (const auto& [name, counter] : run.counters) slot[name] = counter.value;
            slot["us"] = run.GetAdjustedRealTime() * (run.time_unit == benchmark::kNanosecond ? 1e-3 : 1.0);
        }
    }
    std::map<std::string, std::map<std::string, double>> of;
};

// Runs the benchmarks as rounds interleaved in random order, so a change in the machine's load reaches
// every side alike, `repetitions` times unless the command line says otherwise (its flags come later
// and win); only the aggregates are shown.
inline void RunInterleaved(int argc, char** argv, Medians& medians, int repetitions) {
    std::vector<std::string> defaults = {"--benchmark_enable_random_interleaving=true",
                                         "--benchmark_repetitions=" + std::to_string(repetitions),
                                         "--benchmark_report_aggregates_only=true"};
    std::vector<char*> args{argv[0]};
    for (auto& d : defaults) args.push_back(d.data());
    args.insert(args.end(), argv + 1, argv + argc);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks(&medians);
}

}  // namespace loopback
