#pragma once

// What the HTTP benchmarks share: a local echo server and the same request sent with bare libcurl.

#include <curl/curl.h>
#include <httplib.h>

#include <string>
#include <thread>

namespace loopback {

constexpr const char* kBody = R"({"game":"bench","id":12345,"values":[1,2,3]})";

// A cpp-httplib server on 127.0.0.1 answering POSTs (and GETs) of `path` with the request body.
struct EchoServer {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::string path;

    explicit EchoServer(std::string echoPath) : path(std::move(echoPath)) {
        server.new_task_queue = [] { return new httplib::ThreadPool(64); };
        server.set_keep_alive_max_count(1000000);
        server.set_tcp_nodelay(true);
        auto echo = [](const httplib::Request& req, httplib::Response& res) { res.set_content(req.body, "application/json"); };
        server.Post(path, echo);
        server.Get(path, echo);
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::yield();
    }
    ~EchoServer() {
        server.stop();
        thread.join();
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port); }
    std::string Url() const { return "http://" + Address() + path; }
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

}  // namespace loopback
