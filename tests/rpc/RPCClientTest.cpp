/*
 * Drives RPCClient and HttpRPCTransport against loopback HTTP and TLS servers and checks both what
 * reaches the server and what comes back to the caller. The usual path is a client from
 * RPCClient::Builder, a JSON call through CallRpc or the Post helper, and Await on the resulting
 * task. Deadlines run on a VirtualClock moved by hand, so they fall on exact milliseconds without
 * real waiting. Host names are steered to local ports with Route, and safe DNS answers come from a
 * scripted Java object. Clock, routing and Java registry are process-wide, so a change made
 * halfway through a test also affects its later calls.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/pkcs12.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "TransportTestSupport.h"
#include "crypto/Base64.h"
#include "crypto/Gzip.h"
#include "engine/Debug.h"
#include "json/Json.h"
#include "net/HttpRequestException.h"
#include "rpc/HttpRPCTransport.h"
#include "rpc/RPCHttpRequestException.h"
#include "task/VirtualClock.h"

using namespace rpctest;
using namespace std::chrono_literals;
using android::JavaArgs;
using android::JavaValue;
using platform::JsonValue;
using Tandelle::RPC::HttpRPCTransport;
using Tandelle::RPC::RPCClient;
using Tandelle::RPC::RPCHttpRequestException;
using Tandelle::RPC::RPCNoTransportException;
using Tandelle::RPC::RPCTimeoutException;
using Tandelle::RPC::RPCTransport;
using Policy = RPCClient::CertificateValidationPolicy;
using Type = RPCClient::TransportType;
using ::testing::HasSubstr;

namespace {

struct Ping {
    std::string text;
    int n = 0;
    // The order here is the order of the keys in the JSON, and tests compare the payload as exact
    // text: Ping{"hi", 3} must give {"text":"hi","n":3}.
    static constexpr auto JsonMembers() {
        using platform::JsonMember;
        return std::tuple{JsonMember("text", &Ping::text), JsonMember("n", &Ping::n)};
    }
};

// What the echo server saw.
struct Seen {
    // The member names have to match the keys that the echo handler writes. A header missing from
    // the request arrives as an empty string.
    std::string body, contentType, gameId, late, acceptEncoding;
    static constexpr auto JsonMembers() {
        using platform::JsonMember;
        return std::tuple{JsonMember("body", &Seen::body), JsonMember("contentType", &Seen::contentType),
                          JsonMember("gameId", &Seen::gameId), JsonMember("late", &Seen::late),
                          JsonMember("acceptEncoding", &Seen::acceptEncoding)};
    }
};

// Records the time-out each call hands the transport.
class RecordingTransport : public RPCTransport {
public:
    // Completes at once with an empty JSON object, so CallRpc has something to decode. The
    // recorded number is what the client made of the caller's time-out, not the time-out itself.
    platform::Task<std::string> Call(std::string, std::string payload, int timeoutMS) override {
        timeouts.push_back(timeoutMS);
        payloads.push_back(std::move(payload));
        return platform::Task<std::string>::FromResult(std::string("{}"));
    }
    // The byte overload records nothing, so the two vectors describe text payloads alone.
    platform::Task<std::string> Call(std::string, std::span<const std::uint8_t>, int) override {
        return platform::Task<std::string>::FromResult(std::string());
    }
    std::string GetServerAddress() const override { return "test://recording"; }

    // Both vectors grow together: entry i of each belongs to the same call.
    std::vector<int> timeouts;
    std::vector<std::string> payloads;
};

// Puts a ready transport straight under the real CallRpc, with no builder and no address look-up
// in between.
class ClientOver : public RPCClient {
public:
    explicit ClientOver(std::shared_ptr<RPCTransport> transport) : RPCClient(std::move(transport)) {}
};

// Runs f and returns a copy of the caught exception, so that a test can check several of its
// fields afterwards. A type derived from E is cut down to E by the copy, and an unrelated
// exception passes through to the caller.
template <class E, class F>
E Failure(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e;
    }
    ADD_FAILURE() << "no failure of the expected type";
    // There is no E to return, so the test is left by exception. The throw stands after the try
    // block, so the handler above cannot catch it even for a matching E.
    throw std::logic_error("no failure");
}

// A listener that never accepts, its queue filled: further connects to it stay pending.
class Unanswered {
public:
    Unanswered() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed port lets the kernel choose a free one.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        // The smallest backlog, so that a few connections are enough to fill the queue.
        listen(listener_, 0);
        socklen_t length = sizeof addr;
        // Reads the chosen port back into addr. This has to come before the loop, which connects
        // to the same addr.
        getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &length);
        port_ = ntohs(addr.sin_port);
        for (int i = 0; i < 4; ++i) {
            // Non-blocking, because a connect to a full queue would otherwise hold up this
            // constructor. The result is ignored: a pending connect is just what is wanted here.
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
            // The descriptors stay open until the destructor, since closing them early would end
            // the pending connects that keep the queue full.
            fillers_.push_back(fd);
        }
    }
    ~Unanswered() {
        for (const int fd : fillers_) close(fd);
        close(listener_);
    }
    int Port() const { return port_; }

private:
    int listener_ = -1;
    int port_ = 0;
    std::vector<int> fillers_;
};

class RPCClientTest : public TransportTest {
protected:
    static std::string Local(int port) { return "127.0.0.1:" + std::to_string(port); }
    // Sends an empty JSON object. The default time-out of zero means no limit: the transport then
    // gets -1.
    static platform::Task<JsonValue> Post(RPCClient& client, const std::string& api, std::chrono::nanoseconds timeout = {}) {
        return client.CallRpc<JsonValue, JsonValue>(api, JsonValue::object(), timeout);
    }
};

TEST_F(RPCClientTest, JsonCallsGoThroughTheSharedClientWithItsDefaultHeaders) {
    TestServer<> server;
    server->Post("/functions/echo", [](const httplib::Request& req, httplib::Response& res) {
        JsonValue seen = {{"body", req.body}, {"contentType", req.get_header_value("Content-Type")},
                          {"gameId", req.get_header_value("x-game-id")}, {"late", req.get_header_value("x-late")},
                          {"acceptEncoding", req.get_header_value("Accept-Encoding")}};
        res.set_content(seen.dump(), "application/json");  // compressed: the client accepts gzip
    });
    const int port = server.Start();

    auto client = RPCClient::Builder().WithServerOverride(Local(port)).AddHeader("x-game-id", "g1").Build();
    ASSERT_TRUE(client->IsReady());
    EXPECT_EQ(Await(client->GetServerAddress()), "http://" + Local(port));
    // Two requests give the same HTTP client, so its connections and default headers are shared
    // rather than built per call.
    EXPECT_EQ(client->AsHttpClient(), client->AsHttpClient());
    EXPECT_EQ(client->AsHttpClient()->BaseAddress()->ToString(), "http://" + Local(port) + "/");
    // Set after the HTTP client has been handed out, unlike x-game-id, which the builder had
    // before the transport existed. Both must show up in the call below.
    client->Header("x-late", "1");

    const auto seen = Await(client->CallRpc<Ping, Seen>("functions/echo", Ping{"hi", 3}, 15s));
    EXPECT_EQ(seen.body, R"({"text":"hi","n":3})");
    EXPECT_EQ(seen.contentType, "application/json");
    EXPECT_EQ(seen.gameId, "g1");
    EXPECT_EQ(seen.late, "1");
    EXPECT_THAT(seen.acceptEncoding, HasSubstr("gzip"));
    EXPECT_THAT(seen.acceptEncoding, HasSubstr("deflate"));
}

// The status name goes into what() and the response body into Data, so a caller can tell them
// apart. A response without a body gives an empty Data and still carries the name of its status.
TEST_F(RPCClientTest, FailureStatusesCarryStatusBodyAndStatusName) {
    TestServer<> server;
    server->Post("/missing", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("x", "text/plain");
    });
    server->Post("/busy", [](const httplib::Request&, httplib::Response& res) { res.status = 503; });
    auto client = RPCClient::Builder().WithServerOverride(Local(server.Start())).Build();

    const auto missing = Failure<RPCHttpRequestException>([&] { Await(Post(*client, "missing")); });
    EXPECT_EQ(missing.StatusCode, 404);
    EXPECT_EQ(missing.Data, "x");
    EXPECT_STREQ(missing.what(), "NotFound");
    // This call has a time-out and the one above has none, so both ways of calling are seen to
    // report failures alike.
    const auto busy = Failure<RPCHttpRequestException>([&] { Await(Post(*client, "busy", 15s)); });
    EXPECT_EQ(busy.StatusCode, 503);
    EXPECT_EQ(busy.Data, "");
    EXPECT_STREQ(busy.what(), "ServiceUnavailable");
}

TEST_F(RPCClientTest, JsonCallTimeOutsLeaveTheTransportAMillisecondLess) {
    // Fractions of a millisecond are cut off first. Less than one whole millisecond, zero and
    // negative values included, becomes -1. Otherwise one millisecond is taken off, but the result
    // stays at 1 or more: 1999us is cut to 1, less one is 0, raised to 1; 2ms gives 1; 15s gives
    // 15000 - 1 = 14999.
    const std::vector<std::pair<std::chrono::nanoseconds, int>> cases = {
        {0ns, -1}, {-5s, -1}, {999us, -1}, {1ms, 1}, {1999us, 1}, {2ms, 1}, {1s, 999}, {15s, 14999}};
    for (const auto& [timeout, ms] : cases) EXPECT_EQ(RPCClient::ToTransportTimeoutMs(timeout), ms) << timeout.count();

    auto transport = std::make_shared<RecordingTransport>();
    ClientOver client(transport);
    Await(client.CallRpc<Ping, JsonValue>("functions/x", Ping{"a", 1}));
    Await(client.CallRpc<Ping, JsonValue>("functions/x", Ping{"a", 1}, 15s));
    // The first call named no time-out and the second 15s, so the conversion is seen to happen
    // inside CallRpc and not just in the static helper.
    EXPECT_EQ(transport->timeouts, (std::vector<int>{-1, 14999}));
    EXPECT_EQ(transport->payloads.front(), R"({"text":"a","n":1})");
}

// Three ways to end up without a transport: a look-up that answers 500, a transport type outside
// the known ones, and an empty override. Build succeeds for all three, and the lack shows when the
// client is used.
TEST_F(RPCClientTest, WithoutTransportEveryUseFailsDefinedly) {
    TestServer<> lookup;
    lookup->set_keep_alive_max_count(1);  // web requests keep their connections for the process
    lookup->Get("/addr", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
    const std::string resolve = "http://" + Local(lookup.Start());

    engine::LogCapture log;
    std::vector<std::shared_ptr<RPCClient>> clients = {
        RPCClient::Builder().WithCustomResolveURL(resolve).WithHttpsTransport().Build(),
        RPCClient::Builder().WithServerOverride("api.tandelle.test").WithTransport(static_cast<Type>(7)).Build(),
        RPCClient::Builder().WithServerOverride("").Build(),
    };
    for (auto& client : clients) {
        // Has to return normally: having no transport is a final state here, not an error of the
        // wait.
        client->WaitTilReady();
        EXPECT_FALSE(client->IsReady());
        EXPECT_EQ(Await(client->GetServerAddress()), std::nullopt);
        EXPECT_THROW(client->AsHttpClient(), RPCNoTransportException);
        EXPECT_THROW(Await(Post(*client, "x")), RPCNoTransportException);
        // Setting a header does not throw without a transport; it logs a warning instead.
        client->Header("x-late", "1");
    }
    // One warning per client, three in total, so neither the failed builds nor the refused calls
    // above add warnings of their own.
    EXPECT_EQ(log.Count(engine::LogType::Warning), clients.size());
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "setting header not supported"));

    // A header the HTTP stack refuses fails the transport; a name given twice fails the builder.
    auto refused = RPCClient::Builder().WithServerOverride("api.tandelle.test").AddHeader("x-bad", "a\nb").Build();
    // Build keeps the failure, and WaitTilReady and AsHttpClient both rethrow it. The caller
    // therefore sees the cause, std::invalid_argument, where the clients above gave
    // RPCNoTransportException.
    EXPECT_THROW(refused->WaitTilReady(), std::invalid_argument);
    EXPECT_FALSE(refused->IsReady());
    EXPECT_THROW(refused->AsHttpClient(), std::invalid_argument);
    RPCClient::Builder builder;
    builder.AddHeader("x-a", "1");
    EXPECT_THROW(builder.AddHeader("x-a", "2"), std::invalid_argument);
}

TEST_F(RPCClientTest, AddressLookupAnswersBecomeServerAddresses) {
    // Guards answer and target, which the server's handler thread and the test thread both use.
    std::mutex mutex;
    std::string answer;
    std::string target;
    TestServer<> lookup;
    lookup->set_keep_alive_max_count(1);  // web requests keep their connections for the process
    lookup->Get("/addr", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        target = req.target;
        res.set_content(answer, "text/plain");
    });
    // Scheme, host and port alone: the client itself adds the /addr path and the game query, as
    // the last check shows.
    const std::string resolve = "http://" + Local(lookup.Start());

    // One look-up answer and the address it should give. Http keeps the port. Https adds 10000 and
    // wraps at 65536: 7000 becomes 17000, while 60000 becomes 70000 - 65536 = 4464. White space
    // around the answer and a third part after the port are ignored. A missing, non-numeric or too
    // large port gives no address, and so does a blank answer.
    struct Case {
        const char* answer;
        Type type;
        std::optional<std::string> address;
    };
    // Addresses are only compared as texts: nothing connects to them.
    const std::vector<Case> cases = {
        {"10.1.2.3:7000", Type::Https, "https://10.1.2.3:17000"},
        {"10.1.2.3:7000", Type::Http, "http://10.1.2.3:7000"},
        {"10.1.2.3:60000", Type::Https, "https://10.1.2.3:4464"},
        {"10.1.2.3:7000\n", Type::Https, "https://10.1.2.3:17000"},
        {"10.1.2.3:7000:extra", Type::Https, "https://10.1.2.3:17000"},
        {"10.1.2.3", Type::Https, std::nullopt},
        {"10.1.2.3:abc", Type::Https, std::nullopt},
        {"10.1.2.3:65536", Type::Https, std::nullopt},
        {"", Type::Https, std::nullopt},
        {"", Type::Http, std::nullopt},
        {"  ", Type::Http, std::nullopt},
    };
    for (const auto& c : cases) {
        {
            // The lock is confined to this block because the handler takes the same mutex. Still
            // holding it in Await below would leave the look-up and the test waiting for each
            // other.
            std::lock_guard lock(mutex);
            answer = c.answer;
        }
        auto client = RPCClient::Builder().WithCustomResolveURL(resolve).WithGame("a b&c").WithTransport(c.type).Build();
        EXPECT_EQ(Await(client->GetServerAddress()), c.address) << c.answer;
    }
    std::lock_guard lock(mutex);
    // The target is compared as sent. The space must become %20 and the ampersand %26, since a
    // bare ampersand would start a second query parameter.
    EXPECT_EQ(target, "/addr?game=a%20b%26c");
}

// The limit is 15s of virtual time counted from Build: nothing happens at 14s, and one second
// later the client settles without an address. The time-out ends as a missing address, not as an
// exception.
TEST_F(RPCClientTest, AddressLookupHasATimeLimit) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    TestServer<> lookup;
    lookup->set_keep_alive_max_count(1);  // web requests keep their connections for the process
    // Holds the answer back until the test releases it, so that the limit is the one thing that
    // can end the look-up.
    lookup->Get("/addr", [released](const httplib::Request&, httplib::Response& res) {
        released.wait();
        res.set_content("127.0.0.1:1", "text/plain");
    });
    auto client = RPCClient::Builder().WithCustomResolveURL("http://" + Local(lookup.Start())).Build();
    platform::VirtualClock::Instance().Advance(14s);
    EXPECT_FALSE(client->GetServerAddress().IsCompleted());
    platform::VirtualClock::Instance().Advance(1s);
    EXPECT_EQ(Await(client->GetServerAddress()), std::nullopt);
    // The handler is still blocked in wait and has to be let go before the server is torn down at
    // the end of the test.
    release.set_value();
}

TEST_F(RPCClientTest, HostOverrideAndAddressEndpointKeepTheServiceName) {
    TlsServer server(Certs().Path("chain.pem"), Certs().Path("leaf.key"), [](httplib::SSLServer& s) {
        s.Post("/host", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(JsonValue(req.get_header_value("Host")).dump(), "application/json");
        });
    });
    // Lets the client use the plain service name with the default HTTPS port while the server
    // listens on a port of its own.
    Route(kMakerHost, server.Port());

    auto byName = RPCClient::Builder().WithServerOverride(kMakerHost).WithHttpsTransport().Build();
    ASSERT_TRUE(byName->IsReady());
    EXPECT_EQ(byName->AsHttpClient()->BaseAddress()->ToString(), "https://api.tandelle.test/");
    EXPECT_EQ(Await(Post(*byName, "host")), kMakerHost);
    EXPECT_EQ(server.ServerName(), kMakerHost);

    // Reached by address: the resolve host's name is the Host header and the TLS server name.
    platform::HostRouting::Clear();
    // With the routing cleared, the name no longer leads to the server, so a success proves that
    // the connection went to the override's address. The port of the resolve URL plays no part:
    // the Host header is the bare name.
    auto byAddress = RPCClient::Builder()
                         .WithServerOverride(Local(server.Port()))
                         .WithCustomResolveURL("https://api.tandelle.test:17233")
                         .WithHttpsTransport()
                         .Build();
    EXPECT_EQ(Await(byAddress->GetServerAddress()), "https://" + Local(server.Port()));
    EXPECT_EQ(Await(Post(*byAddress, "host")), kMakerHost);
    EXPECT_EQ(server.ServerName(), kMakerHost);

    // Valid is a dotted IPv4 address with at most one port, which must fit in 16 bits. Host names,
    // IPv6 literals and blank texts are refused.
    const std::vector<std::pair<const char*, bool>> endpoints = {
        {"10.0.0.5", true}, {"10.0.0.5:8443", true}, {"10.0.0.5:70000", false}, {"10.0.0.5:1:2", false},
        {"api.tandelle.test", false}, {"::1", false}, {"", false}, {" ", false}};
    for (const auto& [text, valid] : endpoints) EXPECT_EQ(RPCClient::Builder::IsValidIPv4Endpoint(text), valid) << text;
}

TEST_F(RPCClientTest, SafeDnsSpreadsNewConnectionsOverItsAddresses) {
    // Three servers on one port of three loopback addresses.
    std::atomic<int> hits[3] = {0, 0, 0};
    std::vector<std::unique_ptr<TestServer<>>> servers;
    int port = 0;
    for (int attempt = 0; attempt < 20 && servers.size() < 3; ++attempt) {
        // Drops the servers of a failed round, so that the size check counts the current round
        // alone.
        servers.clear();
        for (int i = 0; i < 3; ++i) {
            auto server = std::make_unique<TestServer<>>();
            (*server)->set_tcp_nodelay(true);
            (*server)->set_keep_alive_max_count(1);  // every call a new connection
            (*server)->Post("/ping", [&hits, i](const httplib::Request&, httplib::Response& res) {
                ++hits[i];
                res.set_content("{}", "application/json");
            });
            // The first server asks for a free port with 0, and the next two must get that same
            // port.
            const int bound = server->StartOn("127.0.0." + std::to_string(i + 1), i == 0 ? 0 : port);
            // Zero means that the port could not be bound. Leaving the loop with fewer than three
            // servers makes the outer loop try again.
            if (bound == 0) break;
            port = bound;
            servers.push_back(std::move(server));
        }
    }
    ASSERT_EQ(servers.size(), 3u);
    dns->Answer("getIPsV4ByHost", JavaValue("127.0.0.1;127.0.0.2;127.0.0.3"));
    // The client's address names no port, so the route supplies the one the three servers share.
    Route("spread.tandelle.test", port);

    auto client = RPCClient::Builder().WithServerOverride("spread.tandelle.test").WithSafeDNSResolver(true).Build();
    // Each server closes its connection after one request, so 40 calls make 40 connections and 40
    // look-ups. With an even random choice, the chance that some server gets none is about 3 *
    // (2/3)^40, less than one in a million.
    for (int i = 0; i < 40; ++i) Await(Post(*client, "ping"));
    for (int i = 0; i < 3; ++i) EXPECT_GT(hits[i].load(), 0) << i;
    EXPECT_EQ(dns->CountOf("getIPsV4ByHost"), 40);
    EXPECT_EQ(dns->CallsTo("getIPsV4ByHost").front(), JavaArgs{JavaValue("spread.tandelle.test")});

    // No answer: the system resolver (here the routing table) takes over.
    const int before = hits[0].load();
    dns->Answer("getIPsV4ByHost", JavaValue(""));
    Await(Post(*client, "ping"));
    android::JavaRegistry::Instance().Unregister(kWrapper);
    Await(Post(*client, "ping"));
    EXPECT_EQ(hits[0].load(), before + 2);
}

TEST_F(RPCClientTest, ConnectThatOutlastsTheCallEndsWithRpcTimeout) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Keeps the look-up hanging, so the connection gets no further than name resolution. The
    // resolver's own limit of 5s lies beyond this call's deadline and cannot end the wait first.
    dns->AnswerWith("getIPsV4ByHost", [released](const JavaArgs&) {
        released.wait();
        return JavaValue("127.0.0.1");
    });
    auto client = RPCClient::Builder().WithServerOverride("hang.tandelle.test").WithSafeDNSResolver(true).Build();
    auto call = Post(*client, "ping", 1000ms);
    // A time-out of 1000ms reaches the transport as 999ms. At 998ms the call must still be open,
    // and the one millisecond added below ends it.
    platform::VirtualClock::Instance().Advance(998ms);
    // Runs what is queued for the main thread, so that a completion that came too early would be
    // seen by the next check.
    platform::MainThreadDispatcher::Instance().Drain();
    EXPECT_FALSE(call.IsCompleted());
    platform::VirtualClock::Instance().Advance(1ms);
    const auto e = Failure<RPCTimeoutException>([&] { Await(call); });
    EXPECT_STREQ(e.what(), "RPC timeout");
    // Frees the shared look-up worker, which would otherwise stay blocked for the tests that
    // follow.
    release.set_value();
}

TEST_F(RPCClientTest, SafeDnsIsAskedOncePerConnectionAndAgainAfterAFailedConnect) {
    TestServer<> server;
    // More than the 20 calls below need, so the server does not end the connection between them.
    server->set_keep_alive_max_count(100);
    server->set_tcp_nodelay(true);
    server->Post("/ping", [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
    const int port = server.Start();
    engine::LogCapture log;
    dns->Answer("getIPsV4ByHost", JavaValue("127.0.0.9"));  // nothing listens there
    auto client = RPCClient::Builder()
                      .WithServerOverride("once.tandelle.test:" + std::to_string(port))
                      .WithSafeDNSResolver(true)
                      .Build();
    // The failed connect reaches the caller as an exception, and its address must not be kept: the
    // next call has to ask again to find the working one.
    EXPECT_THROW(Await(Post(*client, "ping")), platform::HttpRequestException);

    dns->Answer("getIPsV4ByHost", JavaValue("127.0.0.1"));
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Await(Post(*client, "ping")), JsonValue::object());
    // One look-up for the failed connect and one for the connection that the 20 later calls share.
    EXPECT_EQ(dns->CountOf("getIPsV4ByHost"), 2);
    EXPECT_EQ(log.Count(engine::LogType::Log), 6u);  // three lines a look-up
}

TEST_F(RPCClientTest, DeadlineDuringAPendingConnectEndsWithRpcTimeout) {
    Unanswered server;
    std::promise<void> answered;
    // The promise can be set once, so the test also relies on a single look-up for this call.
    dns->AnswerWith("getIPsV4ByHost", [&answered](const JavaArgs&) {
        answered.set_value();
        return JavaValue("127.0.0.1");
    });
    auto client = RPCClient::Builder()
                      .WithServerOverride("pending.tandelle.test:" + std::to_string(server.Port()))
                      .WithSafeDNSResolver(true)
                      .Build();
    auto call = Post(*client, "ping", 1000ms);
    answered.get_future().wait();  // the address is known: the TCP connect is what waits now
    // 1000ms less one is the transport's limit. Moving the clock before the look-up had answered
    // could end the call during name resolution, the case tested further up.
    platform::VirtualClock::Instance().Advance(999ms);
    const auto e = Failure<RPCTimeoutException>([&] { Await(call); });
    EXPECT_STREQ(e.what(), "RPC timeout");
}

TEST_F(RPCClientTest, AtAndroidLevel25SafeDnsIsOffAndTheMakersHostsStayChecked) {
    SetAndroidLevel(25);
    TlsServer server(Certs().Path("chain.pem"), Certs().Path("leaf.key"), [](httplib::SSLServer& s) {
        s.Post("/ping", [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
    });
    Route(kMakerHost, server.Port());
    Route("wrong.other.test", server.Port());
    // A process-wide check that accepts everything must not open the maker's hosts.
    platform::ServerCertificateValidation::SetWebRequestCallback([](auto&&...) { return true; });

    engine::LogCapture log;
    auto strict = RPCClient::Builder()
                      .WithServerOverride(kMakerHost)
                      .WithHttpsTransport()
                      .WithSafeDNSResolver(true)
                      .WithCertificateValidationPolicy(Policy::ValidateTandelleHosts)
                      .Build();
    // The notice is written while the client is built, before a call is made.
    EXPECT_EQ(log.Count(engine::LogType::Log), 1u);
    EXPECT_TRUE(log.Contains("Turning off custom resolver due to compatibility issues"));
    const auto refused = Failure<platform::HttpRequestException>([&] { Await(Post(*strict, "ping")); });
    EXPECT_EQ(refused.Error(), platform::HttpRequestError::SecureConnectionError);
    // Although the builder asked for safe DNS, Java was not asked at this level.
    EXPECT_EQ(dns->CountOf("getIPsV4ByHost"), 0);

    // Other policies take the platform's standard handler: the process-wide check decides there.
    auto loose = RPCClient::Builder().WithServerOverride("wrong.other.test").WithHttpsTransport().Build();
    EXPECT_EQ(Await(Post(*loose, "ping")), JsonValue::object());
    // One line came from the first client and one more from this one, which did not call
    // WithSafeDNSResolver.
    EXPECT_EQ(log.Count(engine::LogType::Log), 2u);
}

TEST_F(RPCClientTest, ClientCertificatesComeFromGzippedBase64Pkcs12) {
    const auto& leaf = Certs().leaf;
    // The zeros leave algorithms, iteration counts and key type to OpenSSL's defaults.
    PKCS12* p12 = PKCS12_create("secret", "client", leaf.key, leaf.cert, nullptr, 0, 0, 0, 0, 0);
    ASSERT_NE(p12, nullptr);
    // A null pointer makes i2d_PKCS12 allocate the buffer itself, which is why it is released with
    // OPENSSL_free below.
    unsigned char* der = nullptr;
    const int length = i2d_PKCS12(p12, &der);
    PKCS12_free(p12);
    // Compressed first, then encoded; loading undoes the two in reverse order.
    const auto base64 = platform::Base64::Encode(platform::Gzip::Compress(platform::ByteSpan(der, static_cast<size_t>(length))));
    OPENSSL_free(der);

    RPCClient::Builder builder;
    builder.WithClientCertificates(base64, "secret");
    // Each layer fails with its own exception: the password with std::invalid_argument, the
    // encoding with Base64FormatError, the compression with GzipError.
    EXPECT_THROW(builder.WithClientCertificates(base64, "wrong"), std::invalid_argument);
    EXPECT_THROW(builder.WithClientCertificates("%%%%", "secret"), platform::Base64FormatError);
    EXPECT_THROW(builder.WithClientCertificates(platform::Base64::Encode("not gzip"), "secret"), platform::GzipError);
    // The same builder still works after the three refused certificates.
    EXPECT_TRUE(builder.WithServerOverride(kMakerHost).WithHttpsTransport().Build()->IsReady());

    const auto loaded = Tandelle::RPC::LoadClientCertificate(base64, "secret");
    EXPECT_EQ(loaded.Certificate.Thumbprint(), leaf.Sha1());
    EXPECT_FALSE(loaded.PrivateKeyDer.empty());
}

TEST_F(RPCClientTest, TransportDefaultHeadersAndServerAddress) {
    HttpRPCTransport transport("https://api.tandelle.test:8443/", nullptr, false, Policy::Loose);
    // The address loses its trailing slash and keeps a port that is not the scheme's default; 443
    // is dropped for https.
    EXPECT_EQ(transport.GetServerAddress(), "https://api.tandelle.test:8443");
    EXPECT_EQ(HttpRPCTransport("https://api.tandelle.test:443/", nullptr, false, Policy::Loose).GetServerAddress(),
              "https://api.tandelle.test");

    transport.SetCustomHeaders({{"x-a", "1"}, {"x-b", "2"}});
    // A second value for a name is joined to the first with a line break, whereas the builder's
    // AddHeader refuses a repeated name.
    transport.AddHeader("x-a", "3");
    EXPECT_EQ(transport.CustomHeaders(), (std::map<std::string, std::string>{{"x-a", "1\n3"}, {"x-b", "2"}}));
    // Replaces the whole set: x-a and x-b are gone afterwards.
    transport.SetCustomHeaders({{"x-c", "4"}});
    EXPECT_EQ(transport.CustomHeaders(), (std::map<std::string, std::string>{{"x-c", "4"}}));
    // Content-Type belongs to the request body, so it is refused as a default header.
    EXPECT_THROW(transport.SetCustomHeaders({{"Content-Type", "text/plain"}}), std::logic_error);
}

}  // namespace
