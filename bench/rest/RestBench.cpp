// UserAuthClient.LoginAsync beside the same POST made with bare libcurl, on a recorded login reply served
// from memory by a local server, so what is measured is the client side: 2,000 logins one after another
// and 2,000 with 32 in flight. Also: the template's own work without any network (a reply answered in
// memory), and the latency of one sequential call, p50 and p99, for bare libcurl, the platform HTTP
// client, the transport's JSON and binary CallRpc and LoginAsync. The rounds of all of them run interleaved in
// random order; medians are printed.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "../net/LoopbackBench.h"
#include "../support/InFlight.h"
#include "crypto/Gzip.h"
#include "emulator/Emulator.h"
#include "json/Json.h"
#include "rpc/NetPack.h"
#include "rpc/RPCClient.h"
#include "services/accounts/UserAuthService/UserAuthClient.h"

namespace {

using Tandelle::Services::UserAuthService::LoginArgs;
using Tandelle::Services::UserAuthService::LoginReply;
using Tandelle::Services::UserAuthService::UserAuthClient;

// One round is this many calls, for the rate benchmarks and for the latency samples alike.
// BareCurl and LoginAsync must process the same number, since main divides one rate by the other.
constexpr int kCalls = 2000;
constexpr int kWindow = 32;
constexpr const char* kPath = "/UserAuth/Login";

LoginArgs GuestArgs() {
    LoginArgs args;
    args.LoginType = CoreKit::Config::UniversalSdkType::Guest;
    args.Credential = R"({"UniqueId":"bench-device","guestId":""})";
    return args;
}

// Built on first use and kept for the life of the process. BarePost hands curl a bare pointer into
// this string, so it has to stay a static and must not change afterwards.
const std::string& RequestBody() {
    static const std::string body = platform::ToJson(GuestArgs(), {.indent = -1});
    return body;
}

// One guest login as the emulator answers it, recorded once.
std::string RecordLoginReply() {
    emulator::EmulatorOptions options;
    options.testMode = true;
    options.recordRequests = false;
    emulator::Emulator server(options);
    server.Start();
    httplib::Client client(server.BaseUrl());
    auto reply = client.Post(kPath, RequestBody(), "application/json");
    // Stopped before the reply is checked, so the throwing path leaves no emulator running either.
    // The reply owns its body and outlives the server.
    server.Stop();
    if (!reply || reply->status != 200) throw std::runtime_error("the emulator gave no login reply");
    return reply->body;
}

// Answers every POST with the recorded reply, gzipped when the request accepts it (as the service does);
// a binary call gets its packet back.
struct ReplayServer : loopback::EchoServer {
    // The handler reads both strings when a request comes in. TemplateWork also takes its
    // in-memory reply from this one, so the offline and the network cases parse the same bytes.
    std::string plain;
    std::string packed;

    ReplayServer(std::string reply, std::string gzipped)
        : loopback::EchoServer(".*", [this](const httplib::Request& req, httplib::Response& res) {
              // Tested first, because the pattern given to the base matches every path. Sending
              // the request body back returns the caller's own packet, whose op code Latency
              // checks.
              if (req.path == "/client_rpc") return res.set_content(req.body, "application/octet-stream");
              // A missing header reads as an empty string, so a client that does not ask for gzip
              // gets the plain text. Header and body must agree: the encoding is set only when
              // packed is sent.
              const bool gzip = req.get_header_value("Accept-Encoding").find("gzip") != std::string::npos;
              if (gzip) res.set_header("Content-Encoding", "gzip");
              res.set_content(gzip ? packed : plain, "application/json; charset=utf-8");
          }),
          plain(std::move(reply)), packed(std::move(gzipped)) {}
};

ReplayServer& Server() {
    // The server is built in place from the lambda's returned temporary, without a move. That
    // matters because the handler has captured its address.
    static ReplayServer server = [] {
        std::string reply = RecordLoginReply();
        // Compressed before the next line moves the reply away; swapping the two steps would
        // compress an emptied string.
        const auto gz = platform::Gzip::Compress(platform::AsByteSpan(reply));
        return ReplayServer(std::move(reply), std::string(gz.begin(), gz.end()));
    }();
    return server;
}

// One reusable easy handle posting the login body with the headers the client sends; curl decodes the
// gzipped reply, as the transport does.
struct BarePost {
    CURL* easy = curl_easy_init();
    // curl keeps only the pointer to this list, so the list belongs to this struct and is freed
    // after the handle that uses it.
    curl_slist* headers = nullptr;
    std::string reply;
    BarePost() {
        for (const char* h : {"Content-Type: application/json", "Accept: application/json"})
            headers = curl_slist_append(headers, h);
        const std::string url = Server().BaseUrl() + kPath;
        // curl copies the URL, so the local string may end with the constructor. The same does not
        // hold for the post fields and the header list below.
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(RequestBody().size()));
        // Not copied by curl: the pointer must stay valid for every later transfer, which the
        // static in RequestBody ensures. The size is set apart, so curl need not look for a
        // terminating zero.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, RequestBody().c_str());
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip");
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, loopback::Sink);
        // The sink writes into this member, so the object must stay at one address. Copying is
        // deleted for that reason, and the vectors hold the posts through unique_ptr.
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &reply);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    }
    ~BarePost() {
        curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }
    BarePost(const BarePost&) = delete;
    BarePost& operator=(const BarePost&) = delete;

    void Perform() {
        reply.clear();
        long status = 0;
        // The comma expression reads the status only after a successful transfer. An HTTP error
        // still counts as CURLE_OK for curl, so a 500, for example, is caught by the second test.
        if (curl_easy_perform(easy) != CURLE_OK || (curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status), status != 200))
            throw std::runtime_error("bare login failed");
    }
};

// Keeps `window` transfers running until `calls` have completed.
void BareInFlight(CURLM* multi, std::vector<std::unique_ptr<BarePost>>& posts, int calls) {
    // The loop keeps done <= started <= calls. With 32 posts and 2,000 calls, 32 start here and
    // the other 1,968 each start when an earlier one completes; with fewer calls than posts, the
    // spare posts stay idle.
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
            // Copied out first, because the message is no longer valid once its handle has been
            // removed.
            CURL* easy = msg->easy_handle;
            // A finished handle starts again only after it is removed and added anew. Its
            // connection stays in the multi handle's cache, so the next transfer can reuse it.
            curl_multi_remove_handle(multi, easy);
            ++done;
            if (started < calls) {
                // The handle alone does not lead back to its buffer, so the owner is searched for.
                // Without the clear, the next reply would be appended to the last one.
                for (auto& p : posts)
                    if (p->easy == easy) p->reply.clear();
                curl_multi_add_handle(multi, easy);
                ++started;
            }
        }
        // Sleeps until a socket is ready, for at most 1,000 ms, instead of spinning. Skipped after
        // the last completion, when there is nothing left to wait for.
        if (done < calls) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
}

// What every REST client of the system is given: the transport's HTTP client (gzip and deflate decoded).
std::shared_ptr<Tandelle::RPC::RPCClient> Rpc() {
    // One transport for the whole process: LoginAsync, the platform client and both CallRpc cases
    // go through it, so they differ in the layers above it and not in their setup.
    static auto rpc = Tandelle::RPC::RPCClient::Builder().WithServerOverride(Server().Address()).Build();
    return rpc;
}

UserAuthClient& Client() {
    static UserAuthClient client(Server().BaseUrl(), Rpc()->AsHttpClient());
    return client;
}

void Login(UserAuthClient& client, const LoginArgs& args) {
    // Get waits for the reply, which makes this the sequential form. A reply that parses but
    // carries no session counts as a failure.
    if (!client.LoginAsync(args).Get().Session) throw std::runtime_error("login without a session");
}

// kWindow logins at a time, each that ends starting the next, as the bare loop does.
void LoginInFlight(UserAuthClient& client, const LoginArgs& args, int calls) {
    // The lambda refers to the caller's client and arguments. That holds because Run returns only
    // after all the calls have been counted as done.
    benchsupport::InFlight([&] { return client.LoginAsync(args); }, calls).Run(kWindow);
}

// The same POST through the platform HTTP client, without the template.
void PlatformPost(platform::HttpClient& http) {
    // Message and content are built anew for each call and moved into the send, so their
    // construction is part of the measured cost.
    auto request = std::make_shared<platform::HttpRequestMessage>("POST", Server().BaseUrl() + kPath);
    auto content = std::make_shared<platform::ByteArrayContent>(RequestBody());
    content->Headers().SetContentType("application/json");
    request->SetContent(std::move(content));
    request->Headers().TryAddWithoutValidation("Accept", "application/json");
    if (http.SendAsync(std::move(request)).Get()->StatusCode() != 200) throw std::runtime_error("post failed");
}

// ---- rates ----

void BareCurl(benchmark::State& state) {
    const int window = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<BarePost>> posts;
    for (int i = 0; i < window; ++i) posts.push_back(std::make_unique<BarePost>());
    CURLM* multi = curl_multi_init();
    BareInFlight(multi, posts, window);  // connections opened outside the measurement
    for (auto _ : state) {
        // A window of 1 uses curl's blocking call and no multi loop, the counterpart of
        // LoginAsync's sequential case.
        if (window == 1)
            for (int i = 0; i < kCalls; ++i) posts[0]->Perform();
        else
            BareInFlight(multi, posts, kCalls);
    }
    // The easy handles go before the multi handle they ran on, the order libcurl asks for. None is
    // still attached, as BareInFlight removes each one when it completes.
    posts.clear();
    curl_multi_cleanup(multi);
    state.SetItemsProcessed(state.iterations() * kCalls);
}

void LoginAsync(benchmark::State& state) {
    const int window = static_cast<int>(state.range(0));
    const LoginArgs args = GuestArgs();
    auto& client = Client();
    // Warm-up outside the timing. Run still tries 32 starts, but InFlight begins no more than the
    // calls it was given, so with a window of 1 exactly one login is made.
    LoginInFlight(client, args, window);
    for (auto _ : state) {
        if (window == 1)
            for (int i = 0; i < kCalls; ++i) Login(client, args);
        else
            LoginInFlight(client, args, kCalls);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

// ---- the template's own work: a reply answered in memory, no network, no thread hop ----

class RecordedReply : public platform::HttpMessageHandler {
public:
    explicit RecordedReply(std::string body) : body_(std::move(body)) {}
    platform::Task<std::shared_ptr<platform::HttpResponseMessage>> SendAsync(
        std::shared_ptr<platform::HttpRequestMessage>, const platform::HttpSendOptions&, std::stop_token) override {
        auto response = std::make_shared<platform::HttpResponseMessage>();
        auto content = std::make_shared<platform::ByteArrayContent>(body_);
        content->Headers().SetContentType("application/json; charset=utf-8");
        response->SetContent(std::move(content));
        // The task is complete before it is returned, so Login's Get has no network to wait for.
        return platform::Task<std::shared_ptr<platform::HttpResponseMessage>>::FromResult(std::move(response));
    }

private:
    std::string body_;
};

void TemplateWork(benchmark::State& state) {
    // The address only serves to build the request; the handler answers every send itself and
    // nothing reaches the server.
    UserAuthClient offline(Server().BaseUrl(), std::make_shared<platform::HttpClient>(std::make_shared<RecordedReply>(Server().plain)));
    const LoginArgs args = GuestArgs();
    // One iteration is one login here, not a round of kCalls, so the reported time is already the
    // time per call.
    for (auto _ : state) Login(offline, args);
}

// ---- latency of one sequential call ----

enum Caller { kBare, kPlatform, kCallRpc, kBinaryRpc, kLogin };
// Indexed by Caller, so the order must match the enum. A new caller needs an entry here, a case in
// Latency, and a place before kLogin, which ends both the registered range and main's loop.
constexpr const char* kCallerNames[] = {"bare libcurl", "platform HttpClient", "CallRpc (JSON)", "CallRpc (binary)", "LoginAsync"};

void Latency(benchmark::State& state) {
    const auto caller = static_cast<Caller>(state.range(0));
    BarePost bare;
    const auto http = Rpc()->AsHttpClient();
    const LoginArgs args = GuestArgs();
    const auto json = platform::ParseJsonDocument(RequestBody());
    auto call = [&] {
        switch (caller) {
            case kBare: return bare.Perform();
            case kPlatform: return PlatformPost(*http);
            case kCallRpc:
                // The method name is the path without its leading slash: kPath + 1 turns
                // "/UserAuth/Login" into "UserAuth/Login". Using the size keeps the result from
                // being discarded.
                benchmark::DoNotOptimize(Rpc()->CallRpc<platform::JsonValue, platform::JsonValue>(kPath + 1, json).Get().size());
                return;
            case kBinaryRpc: {
                // The server sends the packet back unchanged, so op code 4 must return as 4;
                // anything else means the call did not make the round trip.
                const auto reply = Rpc()->CallRpc(4, [](Tandelle::RPC::NetPack& pack) { pack.WriteString("bench-device"); }).Get();
                if (!reply || reply->OpCode() != 4) throw std::runtime_error("binary call failed");
                return;
            }
            case kLogin: return Login(Client(), args);
        }
    };
    // Untimed calls first, so that connection setup and first-use statics do not show up in the
    // percentiles.
    for (int i = 0; i < 50; ++i) call();
    std::vector<double> micros;
    micros.reserve(kCalls);
    for (auto _ : state) {
        micros.clear();
        for (int i = 0; i < kCalls; ++i) {
            // Each call is timed on its own, as percentiles need single samples; the benchmark's
            // own clock would give only the round's total.
            const auto start = std::chrono::steady_clock::now();
            call();
            micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        }
    }
    std::sort(micros.begin(), micros.end());
    // Indices into the sorted samples: with 2,000 of them, p50 is element 1000 and p99 element
    // 2000 * 99 / 100 = 1980. Multiplying before dividing keeps the integer result exact.
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
}

}  // namespace

// One iteration is a full round of kCalls. The argument becomes part of the name, as in
// "BareCurl/32", and main looks the figures up by that name.
BENCHMARK(BareCurl)->Arg(1)->Arg(kWindow)->UseRealTime()->Iterations(1);
BENCHMARK(LoginAsync)->Arg(1)->Arg(kWindow)->UseRealTime()->Iterations(1);
BENCHMARK(Latency)->DenseRange(kBare, kLogin)->UseRealTime()->Iterations(1);
BENCHMARK(TemplateWork)->UseRealTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // Built up front, so that starting the emulator and recording the reply fall in no benchmark's
    // time.
    Server();
    loopback::Medians summary;
    loopback::RunInterleaved(argc, argv, summary, 9);

    auto rate = [&](const std::string& name) { return summary.of[name]["items_per_second"]; };
    for (const auto& [window, label] : {std::pair{1, "sequential"}, std::pair{kWindow, "32 in flight"}}) {
        const std::string arg = std::to_string(window);
        const double bare = rate("BareCurl/" + arg), ours = rate("LoginAsync/" + arg);
        // A row needs both figures; a benchmark that gave none is left out instead of being
        // divided by.
        if (bare > 0 && ours > 0)
            std::printf("LoginAsync, %-13s bare libcurl %7.0f/s  LoginAsync %7.0f/s  ratio %.2f\n", label, bare, ours, ours / bare);
    }
    // Keys are the name, a slash and the argument. TemplateWork takes no argument, so its key ends
    // at the slash.
    if (const double us = summary.of["TemplateWork/"]["us"]; us > 0)
        std::printf("template work %.1f us per call (serialise, headers, status, gzip decision, parse; %zu-byte reply, no network)\n",
                    us, Server().plain.size());
    std::printf("latency per sequential call (median of the rounds' p50 and p99):\n");
    for (int c = kBare; c <= kLogin; ++c) {
        auto& m = summary.of["Latency/" + std::to_string(c)];
        if (m.count("p50_us")) std::printf("  %-20s p50 %7.1f us   p99 %7.1f us\n", kCallerNames[c], m["p50_us"], m["p99_us"]);
    }
    benchmark::Shutdown();
    curl_global_cleanup();
    return 0;
}
