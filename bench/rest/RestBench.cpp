// UserAuthClient.LoginAsync against the in-process emulator, beside the same POST made with bare libcurl:
// 2,000 guest logins one after another and 2,000 with 32 in flight. Prints both rates and their ratio;
// the REST template's own work (JSON, headers, status mapping) should keep the ratio at 0.85 or above.
// The same request sent through the platform HTTP client without the template is printed too, so the
// transport's share of the gap shows. Runs alternate and the median of five is taken, as other work on
// the machine moves single runs a lot.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "crypto/Gzip.h"
#include "emulator/Emulator.h"
#include "json/Json.h"
#include "services/accounts/UserAuthService/UserAuthClient.h"

namespace {

using Tandelle::Services::UserAuthService::LoginArgs;
using Tandelle::Services::UserAuthService::UserAuthClient;

constexpr int kCalls = 2000;
constexpr int kWindow = 32;
constexpr int kWarmUp = 200;

LoginArgs GuestArgs() {
    LoginArgs args;
    args.LoginType = CoreKit::Config::UniversalSdkType::Guest;
    args.Credential = R"({"UniqueId":"bench-device","guestId":""})";
    return args;
}

size_t Sink(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// One reusable easy handle posting the login body with the headers the client sends.
struct BarePost {
    CURL* easy = curl_easy_init();
    curl_slist* headers = nullptr;
    std::string reply;
    BarePost(const std::string& url, const std::string& body) {
        for (const char* h : {"Content-Type: application/json", "Accept: application/json", "Accept-Encoding: gzip"})
            headers = curl_slist_append(headers, h);
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Sink);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &reply);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    }
    ~BarePost() {
        curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }
    BarePost(const BarePost&) = delete;
    BarePost& operator=(const BarePost&) = delete;
};

double Rate(int calls, const std::function<void(int)>& run) {
    const auto start = std::chrono::steady_clock::now();
    run(calls);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return calls / took.count();
}

void BareSequential(BarePost& post, int calls) {
    for (int i = 0; i < calls; ++i) {
        post.reply.clear();
        long status = 0;
        if (curl_easy_perform(post.easy) != CURLE_OK ||
            (curl_easy_getinfo(post.easy, CURLINFO_RESPONSE_CODE, &status), status != 200))
            throw std::runtime_error("bare login failed");
    }
}

// Keeps `window` transfers running until `calls` have completed.
void BareInFlight(CURLM* multi, std::vector<std::unique_ptr<BarePost>>& posts, int calls) {
    int started = 0, done = 0;
    for (auto& p : posts) {
        if (started == calls) break;
        p->reply.clear();
        curl_multi_add_handle(multi, p->easy);
        ++started;
    }
    while (done < calls) {
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            if (msg->data.result != CURLE_OK) throw std::runtime_error("bare login failed");
            CURL* easy = msg->easy_handle;
            curl_multi_remove_handle(multi, easy);
            ++done;
            if (started < calls) {
                for (auto& p : posts)
                    if (p->easy == easy) p->reply.clear();
                curl_multi_add_handle(multi, easy);
                ++started;
            }
        }
        if (done < calls) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
}

void ClientSequential(UserAuthClient& client, const LoginArgs& args, int calls) {
    for (int i = 0; i < calls; ++i)
        if (!client.LoginAsync(args).Get().Session) throw std::runtime_error("login without a session");
}

void ClientInFlight(UserAuthClient& client, const LoginArgs& args, int calls) {
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0, done = 0, failed = 0;
    for (int started = 0; started < calls; ++started) {
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return running < kWindow; });
            ++running;
        }
        client.LoginAsync(args).Then([&](platform::Task<Tandelle::Services::UserAuthService::LoginReply> t) {
            std::lock_guard lock(mutex);
            if (t.IsFaulted()) ++failed;
            --running;
            ++done;
            changed.notify_all();
        });
    }
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return done == calls; });
    if (failed) throw std::runtime_error("client logins failed");
}

// Bare POSTs through the platform HTTP client: what the transport costs without the template.
void PlatformSequential(platform::HttpClient& http, const std::string& url, const std::string& body, int calls) {
    for (int i = 0; i < calls; ++i) {
        auto request = std::make_shared<platform::HttpRequestMessage>("POST", url);
        auto content = std::make_shared<platform::ByteArrayContent>(body);
        content->Headers().SetContentType("application/json");
        request->SetContent(std::move(content));
        request->Headers().TryAddWithoutValidation("Accept", "application/json");
        request->Headers().TryAddWithoutValidation("Accept-Encoding", "gzip");
        if (http.SendAsync(std::move(request)).Get()->StatusCode() != 200) throw std::runtime_error("post failed");
    }
}

// Answers every request at once from memory with a recorded reply: what is left is the template's own
// work (and the HTTP client's bookkeeping) without any network or thread hop.
class RecordedReply : public platform::HttpMessageHandler {
public:
    RecordedReply(std::string body, bool gzip) : body_(std::move(body)), gzip_(gzip) {}
    platform::Task<std::shared_ptr<platform::HttpResponseMessage>> SendAsync(
        std::shared_ptr<platform::HttpRequestMessage>, const platform::HttpSendOptions&, std::stop_token) override {
        auto response = std::make_shared<platform::HttpResponseMessage>();
        auto content = std::make_shared<platform::ByteArrayContent>(body_);
        content->Headers().SetContentType("application/json; charset=utf-8");
        if (gzip_) content->Headers().TryAddWithoutValidation("Content-Encoding", "gzip");
        response->SetContent(std::move(content));
        return platform::Task<std::shared_ptr<platform::HttpResponseMessage>>::FromResult(std::move(response));
    }

private:
    std::string body_;
    bool gzip_;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Print(const char* what, double bare, double client, double platformRate) {
    std::printf("%-26s bare libcurl %7.0f/s  UserAuthClient %7.0f/s  ratio %.3f", what, bare, client, client / bare);
    if (platformRate > 0) std::printf("  (platform HttpClient alone %7.0f/s, ratio %.3f)", platformRate, platformRate / bare);
    std::printf("\n");
}

}  // namespace

int main() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    emulator::EmulatorOptions options;
    options.testMode = true;
    options.recordRequests = false;
    emulator::Emulator server(options);
    server.Start();

    const LoginArgs args = GuestArgs();
    const std::string body = platform::ToJson(args, {.indent = -1});
    const std::string url = server.BaseUrl() + "/UserAuth/Login";

    auto http = std::make_shared<platform::HttpClient>();
    UserAuthClient client(server.BaseUrl(), http);

    constexpr int kRounds = 5;
    std::vector<double> bareSeq, clientSeq, platformSeq, bareWide, clientWide;

    // Sequential: one connection each.
    BarePost bare(url, body);
    BareSequential(bare, kWarmUp);
    ClientSequential(client, args, kWarmUp);
    PlatformSequential(*http, url, body, kWarmUp);
    for (int round = 0; round < kRounds; ++round) {
        bareSeq.push_back(Rate(kCalls, [&](int n) { BareSequential(bare, n); }));
        clientSeq.push_back(Rate(kCalls, [&](int n) { ClientSequential(client, args, n); }));
        platformSeq.push_back(Rate(kCalls, [&](int n) { PlatformSequential(*http, url, body, n); }));
    }

    // 32 in flight: connections opened during the warm-up, outside the measurement.
    CURLM* multi = curl_multi_init();
    std::vector<std::unique_ptr<BarePost>> posts;
    for (int i = 0; i < kWindow; ++i) posts.push_back(std::make_unique<BarePost>(url, body));
    BareInFlight(multi, posts, kWarmUp);
    ClientInFlight(client, args, kWarmUp);
    for (int round = 0; round < kRounds; ++round) {
        bareWide.push_back(Rate(kCalls, [&](int n) { BareInFlight(multi, posts, n); }));
        clientWide.push_back(Rate(kCalls, [&](int n) { ClientInFlight(client, args, n); }));
    }
    posts.clear();
    curl_multi_cleanup(multi);

    // The template's work alone, on the reply the emulator gives (gzipped, as it answers "Accept-Encoding: gzip").
    bare.reply.clear();
    curl_easy_setopt(bare.easy, CURLOPT_ACCEPT_ENCODING, "");  // decoded copy of a real reply
    BareSequential(bare, 1);
    const platform::Bytes packed = platform::Gzip::Compress(platform::AsByteSpan(bare.reply));
    auto recorded = std::make_shared<platform::HttpClient>(
        std::make_shared<RecordedReply>(std::string(packed.begin(), packed.end()), true));
    UserAuthClient offline(server.BaseUrl(), recorded);
    constexpr int kLocalCalls = 20000;
    ClientSequential(offline, args, kWarmUp);
    const double local = Rate(kLocalCalls, [&](int n) { ClientSequential(offline, args, n); });

    Print("LoginAsync, sequential", Median(bareSeq), Median(clientSeq), Median(platformSeq));
    Print("LoginAsync, 32 in flight", Median(bareWide), Median(clientWide), 0);
    std::printf("%-26s %.1f us per call (recorded %zu-byte reply, no network)\n", "template work", 1e6 / local,
                bare.reply.size());
    server.Stop();
    curl_global_cleanup();
    return 0;
}
