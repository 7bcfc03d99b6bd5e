/*
 * Drives the SDK's HTTP client from call to typed result, either against a real server on a
 * loopback port or through a substitute transport that records what it is given. The fixture
 * starts the server and routes the test host to it, so requests take the normal network path;
 * replies are set per path and received requests are read back under one mutex. Failures are
 * expected as numeric codes in the result, not as exceptions. Reachability, host routes and the
 * virtual clock are process-wide, so tests using this fixture can't run at the same time in one
 * process.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "engine/Application.h"
#include "engine/Debug.h"
#include "json/Json.h"
#include "net/HostRouting.h"
#include "net/Uri.h"
#include "services/core/TandelleSdkHttpClient.h"
#include "task/MainThreadDispatcher.h"
#include "task/VirtualClock.h"

namespace Tandelle::Services::Core::SdkClientTest {

struct PingArgs {
    std::string who;
    static constexpr auto JsonMembers() { return std::tuple{platform::JsonMember("who", &PingArgs::who)}; }
};

struct Pong {
    int value = 0;
    static constexpr auto JsonMembers() { return std::tuple{platform::JsonMember("value", &Pong::value)}; }
};

// Error codes with no enumerator, such as 10007, can still be held and cast back, because the
// underlying type is fixed.
enum class PingCode : std::int32_t { None = 0 };

}  // namespace Tandelle::Services::Core::SdkClientTest

namespace {

using namespace Tandelle::Services::Core;
using namespace Tandelle::Services::Core::SdkClientTest;
using Policy = Tandelle::RPC::RPCClient::CertificateValidationPolicy;

constexpr const char* kHost = "sdk.test";

// Waits on the test's thread, which may be the main thread: calls continue there at a drain.
template <class T>
T Await(const platform::Task<T>& task) {
    while (!task.Wait(std::chrono::milliseconds(1))) platform::MainThreadDispatcher::Instance().Drain();
    return task.Get();
}

// A transport that records its calls and answers with a fixed text, or fails with `failure`.
class RecordingTransport : public Tandelle::RPC::RPCTransport {
public:
    platform::Task<std::string> Call(std::string path, std::string payload, int timeoutMS) override {
        // Recorded before the failure check, so calls that are made to fail are listed too.
        calls.push_back({path, payload, timeoutMS});
        if (failure) return platform::Task<std::string>::FromException(failure);
        return platform::Task<std::string>::FromResult(R"({"value": 1})");
    }
    // Fails the call, so a client that sent its payload as bytes instead of text would not get a
    // successful result.
    platform::Task<std::string> Call(std::string, std::span<const std::uint8_t>, int) override {
        return platform::Task<std::string>::FromException(std::make_exception_ptr(std::logic_error("binary")));
    }
    std::string GetServerAddress() const override { return "http://sdk.test"; }

    struct Seen {
        std::string path, payload;
        int timeoutMS;
    };
    std::vector<Seen> calls;
    std::exception_ptr failure;
};

class RecordingClient : public Tandelle::RPC::RPCClient {
public:
    explicit RecordingClient(std::shared_ptr<Tandelle::RPC::RPCTransport> transport) : RPCClient(std::move(transport)) {}
};

// A local server under the host name "sdk.test" (any port). Each path answers as told; "/late"
// holds its reply until the test ends.
class SdkHttpClientTest : public ::testing::Test {
protected:
    struct Answer {
        int status = 200;
        std::string body;
    };

    void SetUp() override {
        engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        // Each connection closes after one reply, so no idle keep-alive connection delays the
        // server's stop.
        server_.set_keep_alive_max_count(1);
        server_.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
            Answer answer;
            {
                std::unique_lock lock(mutex_);
                seen_.push_back({req.path, req.body, req.get_header_value("Content-Type")});
                // The wait gives up the mutex while it sleeps, so Requests() can still see the
                // held request. The predicate also covers a release that came before the wait
                // began.
                if (req.path == "/late") released_.wait(lock, [this] { return release_; });
                // Looked up after any wait. A path with no entry gets the default answer, status
                // 200 with an empty body.
                if (auto it = answers_.find(req.path); it != answers_.end()) answer = it->second;
            }
            res.status = answer.status;
            if (!answer.body.empty()) res.set_content(answer.body, "application/json");
        });
        // Binding comes first because the system picks the port, which the route below needs.
        // SetUp then returns only once the server is running, so no test sends too early.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
        platform::HostRouting::Add(kHost, "127.0.0.1:" + std::to_string(port_));
    }

    // The order matters: a handler held at "/late" must be released before the server is stopped
    // and its thread joined, or the join would wait for it forever. Routes and application state
    // are reset last, so the next test starts from defaults.
    void TearDown() override {
        {
            // The flag changes under the mutex so that a handler can't test it, miss the
            // notification and then go to sleep.
            std::lock_guard lock(mutex_);
            release_ = true;
        }
        released_.notify_all();
        server_.stop();
        thread_.join();
        platform::HostRouting::Clear();
        engine::Application::ResetForTests();
    }

    // A later call for the same path replaces the earlier answer. The lock is needed because the
    // handler reads the map on server threads.
    void Reply(const std::string& path, int status, std::string body) {
        std::lock_guard lock(mutex_);
        answers_[path] = {status, std::move(body)};
    }
    struct Seen {
        std::string path, body, contentType;
    };
    // Returns a copy taken under the lock, so callers can inspect it while the server goes on
    // adding requests.
    std::vector<Seen> Requests() {
        std::lock_guard lock(mutex_);
        return seen_;
    }

    // An endpoint with a port and path of its own: only the host is used.
    static TandelleSdkHttpClient Client() { return TandelleSdkHttpClient("http://sdk.test:8080/ignored/path?q=1", false, Policy::Loose); }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
    std::vector<Seen> seen_;
    std::map<std::string, Answer> answers_;
};

TEST_F(SdkHttpClientTest, CallFunctionPostsJsonToTheFunctionPath) {
    Reply("/functions/ping", 200, R"({"value": 7})");
    const auto client = Client();
    const auto result = Await(client.CallFunction<Pong>("ping", PingArgs{"me"}));
    EXPECT_TRUE(result.Ok);
    EXPECT_EQ(result.Data.value, 7);
    const auto seen = Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].path, "/functions/ping");
    // Compared as parsed documents, so spacing in the body doesn't matter.
    EXPECT_EQ(platform::ParseJsonDocument(seen[0].body), platform::ParseJsonDocument(R"({"who": "me"})"));
    EXPECT_THAT(seen[0].contentType, ::testing::StartsWith("application/json"));
}

TEST_F(SdkHttpClientTest, CallFunctionGivesTheTransportTheRelativePathAndFifteenSeconds) {
    auto transport = std::make_shared<RecordingTransport>();
    auto client = Client();
    // Replacing the client's public member sends calls to the recording transport, so the server
    // sees none of them.
    client.Client = std::make_shared<RecordingClient>(transport);
    EXPECT_TRUE(Await(client.CallFunction<Pong>("ping", PingArgs{"x"})).Ok);
    EXPECT_TRUE(Await(client.Post<Pong>("/custom/op", PingArgs{"y"}, std::chrono::seconds(2))).Ok);
    ASSERT_EQ(transport->calls.size(), 2u);
    EXPECT_EQ(transport->calls[0].path, "functions/ping");
    // The transport gets one millisecond less than the call's limit: 15 s becomes 14999, and the 2
    // s given to Post becomes 1999. The leading slash of "/custom/op" is dropped as well.
    EXPECT_EQ(transport->calls[0].timeoutMS, 14999);
    EXPECT_EQ(transport->calls[1].path, "custom/op");
    EXPECT_EQ(transport->calls[1].timeoutMS, 1999);
}

// A timeout and a cancellation share code 10006 and log no error, while any other exception tried
// here gives 10003 and logs its message.
TEST_F(SdkHttpClientTest, TransportFailuresMapToCodes) {
    const struct Case {
        std::exception_ptr failure;
        std::int32_t code;
        const char* error;  // the error line logged, or null for none
    } cases[] = {
        {std::make_exception_ptr(Tandelle::RPC::RPCTimeoutException()), 10006, nullptr},
        {std::make_exception_ptr(platform::TaskCanceledException()), 10006, nullptr},
        {std::make_exception_ptr(std::runtime_error("boom")), 10003, "SdkClient.Post(): boom"},
    };
    auto transport = std::make_shared<RecordingTransport>();
    auto client = Client();
    client.Client = std::make_shared<RecordingClient>(transport);
    for (const auto& c : cases) {
        // The client shares ownership of this transport, so setting the field changes what its
        // next call meets without building a new client.
        transport->failure = c.failure;
        // Created anew for each case, so lines logged by an earlier case don't count towards this
        // one.
        engine::LogCapture log;
        const auto result = Await(client.CallFunction<Pong>("ping", PingArgs{}));
        EXPECT_FALSE(result.Ok) << c.code;
        EXPECT_EQ(result.ErrorCode, c.code);
        if (c.error) {
            EXPECT_TRUE(log.Contains(engine::LogType::Error, c.error)) << c.error;
        } else {
            EXPECT_EQ(log.Count(engine::LogType::Error), 0u) << c.code;
        }
    }
}

TEST_F(SdkHttpClientTest, OfflineFailsWithoutSending) {
    // Set after SetUp has marked the network as reachable; TearDown's reset undoes it. The empty
    // request list shows that the call ended before reaching the server.
    engine::Application::SetInternetReachability(engine::NetworkReachability::NotReachable);
    const auto result = Await(Client().CallFunction<Pong>("ping", PingArgs{}));
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.ErrorCode, 10005);
    EXPECT_TRUE(Requests().empty());
}

// The body's own code is used for 400 and 404, even when its other members are missing, but 503
// gives 10007 although its body says 42. Error bodies that are empty, not JSON or not an object
// give 10003 and log one exception. A success reply of the wrong shape also gives 10003, but is
// logged as an error line instead.
TEST_F(SdkHttpClientTest, FailedRepliesMapToCodes) {
    struct Case {
        int status;
        const char* body;
        std::int32_t code;
        std::size_t exceptionsLogged;
    } cases[] = {
        {503, R"({"errorCode": 42, "message": "x", "ok": false})", 10007, 0},
        {400, R"({"errorCode": 42, "message": "x", "ok": false})", 42, 0},
        {404, R"({"errorCode": 7})", 7, 0},
        {400, "", 10003, 1},
        {400, "<html>", 10003, 1},
        {500, "[1, 2]", 10003, 1},
        {200, R"({"value": "not a number"})", 10003, 0},  // an unreadable success reply
    };
    const auto client = Client();
    for (const auto& c : cases) {
        Reply("/functions/f", c.status, c.body);
        engine::LogCapture log;
        // Naming the code type makes ErrorCode a PingCode, hence the cast back to a number for the
        // comparison.
        const auto result = Await(client.CallFunction<Pong, PingCode>("f", PingArgs{}));
        EXPECT_FALSE(result.Ok) << c.status << " " << c.body;
        EXPECT_EQ(static_cast<std::int32_t>(result.ErrorCode), c.code) << c.status << " " << c.body;
        EXPECT_EQ(log.Count(engine::LogType::Exception), c.exceptionsLogged) << c.status << " " << c.body;
        if (c.status == 200) {
            EXPECT_TRUE(log.Contains(engine::LogType::Error, "SdkClient.Post(): "));
        }
    }
}

TEST_F(SdkHttpClientTest, HandleWebExceptionReadsTheBodyOrGivesUnexpectedError) {
    const auto read = TandelleSdkHttpClient::HandleWebException({400, R"({"errorCode": 42, "message": "x", "ok": false})"});
    ASSERT_TRUE(read);
    EXPECT_EQ(read->errorCode, 42);
    EXPECT_EQ(read->message, "x");

    // "null" is valid JSON but holds no error object, so the fallback error is returned instead of
    // a null pointer.
    const auto unreadable = TandelleSdkHttpClient::HandleWebException({400, "null"});
    ASSERT_TRUE(unreadable);
    EXPECT_EQ(unreadable->errorCode, 10003);
    EXPECT_EQ(unreadable->message, "unexpected error");
    EXPECT_FALSE(unreadable->ok);
}

TEST_F(SdkHttpClientTest, LateReplyTimesOutAs10006) {
    Reply("/late", 200, R"({"value": 1})");
    const auto client = Client();
    auto task = client.Post<Pong>("/late", PingArgs{}, std::chrono::seconds(1));
    while (Requests().empty()) std::this_thread::yield();  // the request is at the server
    // Moves virtual time past the one-second limit without really waiting. It comes after the
    // request has reached the server, so the call is under way when time jumps; the server holds
    // its reply until TearDown, so that reply can't win the race.
    platform::VirtualClock::Instance().Advance(std::chrono::seconds(1));
    const auto result = Await(task);
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.ErrorCode, 10006);
}

TEST_F(SdkHttpClientTest, UnreachableServerIsAnUnexpectedError) {
    // The route from SetUp is removed first, so that the host leads only to port 1, where no
    // server of this test listens.
    platform::HostRouting::Clear();
    platform::HostRouting::Add(kHost, "127.0.0.1:1");
    engine::LogCapture log;
    const auto result = Await(Client().CallFunction<Pong>("ping", PingArgs{}));
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.ErrorCode, 10003);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "SdkClient.Post(): "));
}

TEST(SdkHttpClientEndpointTest, OnlyTheHostAndAKnownSchemePass) {
    const TandelleSdkHttpClient https("https://api.sdk.test:8443/v2/x?y=1", true, Policy::ValidateTandelleHosts);
    ASSERT_TRUE(https.Client);
    EXPECT_EQ(https.Client->AsHttpClient()->BaseAddress()->ToString(), "https://api.sdk.test/");
    const TandelleSdkHttpClient http("HTTP://api.sdk.test:8080/v2/", false, Policy::Loose);
    EXPECT_EQ(http.Client->AsHttpClient()->BaseAddress()->ToString(), "http://api.sdk.test/");

    // The two bad addresses fail differently: a well-formed one with another scheme is an invalid
    // argument, while one without scheme and host is a format error.
    EXPECT_THROW(TandelleSdkHttpClient("ftp://api.sdk.test/", false, Policy::Loose), std::invalid_argument);
    EXPECT_THROW(TandelleSdkHttpClient("/relative/only", false, Policy::Loose), platform::UriFormatException);
}

}  // namespace
