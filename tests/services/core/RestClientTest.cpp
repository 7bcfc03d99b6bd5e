/*
 * Runs a REST client against a real HTTP server on loopback and compares what the server received
 * with what the caller got back. A small client subclass exposes one operation of each kind and
 * records where and how often its hooks run. The fixture starts the server on a free port, stores
 * incoming requests under a mutex and answers from a table keyed by path, which a test fills
 * before it sends. A held answer waits on a shared future, which lets a test act while an
 * operation is in flight. Reachability and host routing are set through static calls, so teardown
 * resets them.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <latch>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/services/ApiFailure.h"
#include "crypto/Gzip.h"
#include "json/JsonError.h"
#include "engine/Application.h"
#include "net/HostRouting.h"
#include "net/HttpRequestException.h"
#include "services/core/Rest/RestClient.h"
#include "services/core/Rest/RestClientJson.h"
#include "task/Task.h"

namespace Tandelle::Services::Core::RestTest {

// Serves as both request and reply body. It sits in a named namespace because its full name,
// written with dots, is part of the error text that MapsStatuses expects.
struct Echo {
    std::optional<std::string> text;
    std::int64_t count = 0;

    // A null text is left out and the count is written in quotes: Echo{"a", 1} gives
    // {"text":"a","count":"1"} and Echo{} gives {"count":"0"}. Reading is looser, since a bare 3
    // is accepted for the count, but null or "abc" makes the whole reply fail.
    static constexpr auto JsonMembers() {
        using platform::JsonMember;
        using platform::JsonPresence;
        return std::tuple{
            JsonMember("text", &Echo::text, JsonPresence::OmitWhenNull),
            JsonMember("count", &Echo::count, JsonPresence::NeverNull, platform::JsonInt64AsString{}),
        };
    }
};

}  // namespace Tandelle::Services::Core::RestTest

namespace {

using namespace Tandelle::Services::Core::Rest;
using Tandelle::Services::Core::Errors::ApiException;
using Tandelle::Services::Core::RestTest::Echo;
using platform::Task;

// A client of the scheme with one operation of each kind.
class TestClient : public RestClient {
public:
    // Has no reachability argument, and the offline test relies on that: this operation is refused
    // before it reaches the network.
    static constexpr RestOperation Typed{"POST", "/Test/Typed"};
    static constexpr RestOperation Untyped{"POST", "/Test/Untyped"};
    static constexpr RestOperation Bodyless{"POST", "/Test/Bodyless"};
    static constexpr RestOperation Get{"GET", "/Test/Get"};
    // With PostCheck the request goes out even when the device is reported offline, and
    // reachability matters only once the send has failed.
    static constexpr RestOperation Late{"POST", "/Test/Late", RestReachability::PostCheck};

    using RestClient::RestClient;

    Task<Echo> TypedAsync(const Echo& body, std::stop_token stop = {}) { return SendAsync<Echo>(Typed, body, stop); }
    // A void result means that no Accept header is sent and that a 200 reply completes whatever
    // its body holds.
    Task<void> UntypedAsync(const Echo& body) { return SendAsync<void>(Untyped, body, {}); }
    Task<Echo> BodylessAsync() { return SendAsync<Echo>(Bodyless, {}); }
    Task<Echo> GetAsync() { return SendAsync<Echo>(Get, {}); }
    Task<Echo> LateAsync(const Echo& body) { return SendAsync<Echo>(Late, body, {}); }

    // Written under placesMutex_ but read by the tests without it, so read it only when no
    // operation on this client can still be preparing a request.
    std::vector<std::string> urls;
    // The counters are atomic because hooks and settings can be reached from several threads at
    // once.
    std::atomic<int> settingsBuilt{0};
    std::atomic<int> responses{0};
    std::shared_ptr<std::atomic<int>> hooked = std::make_shared<std::atomic<int>>(0);  // outlives the client

    // Where ProcessResponse ran, by the request's body.
    struct Place {
        // Holds the serialized JSON of the request, by which a test can tell whose operation a
        // hook call belonged to.
        std::string body;
        std::thread::id thread;
        bool pool = false;
    };
    // Returns a copy made under the lock, so the caller can walk it while further replies arrive.
    std::vector<Place> Places() {
        std::lock_guard lock(placesMutex_);
        return places_;
    }

protected:
    void UpdateJsonSerializerSettings(RestSerializerSettings&) override { ++settingsBuilt; }
    // Runs before the reachability check, so a URL is recorded even for a request that is then
    // refused.
    void PrepareRequest(platform::HttpClient&, platform::HttpRequestMessage&, const std::string& url) override {
        std::lock_guard lock(placesMutex_);  // callers may send at once
        urls.push_back(url);
    }
    // Runs once for a reply with any of the tested statuses, before a failure reaches the caller.
    // A send that gets no reply does not count here.
    void ProcessResponse(platform::HttpClient&, platform::HttpResponseMessage& response) override {
        ++responses;
        ++*hooked;
        const auto& request = response.RequestMessage();
        // A missing request or missing content yields an empty body instead of a null dereference.
        // The copy is made before the lock is taken, which keeps the locked part short.
        std::string body = request && request->Content() ? request->Content()->Buffer() : std::string();
        std::lock_guard lock(placesMutex_);
        places_.push_back({std::move(body), std::this_thread::get_id(), platform::ThreadPool::Shared().IsWorkerThread()});
    }

private:
    std::mutex placesMutex_;
    std::vector<Place> places_;
};

struct Seen {
    std::string method, path, body;
    httplib::Headers headers;
    std::string Header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string("<none>") : it->second;
    }
};

// The defaults are also the reply for a path that has no entry in the table, which is why many
// tests expect a count of 7 without setting anything up.
struct Answer {
    int status = 200;
    std::string body = R"({"text":"ok","count":"7"})";
    std::vector<std::pair<std::string, std::string>> headers;
    bool held = false;  // answered once the test releases the fixture's hold
};

// Replies are typed so that the server never compresses them on its own.
constexpr const char* ReplyType = "application/vnd.test+json";

// The handler captures the fixture and runs on server threads, so the server has to be stopped and
// its thread joined before the members go away.
class RestClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto handle = [this](const httplib::Request& req, httplib::Response& res) {
            Answer answer;
            {
                std::lock_guard lock(mutex_);
                // The request is recorded before a held answer starts to wait, so a test can poll
                // Requests() to learn that an operation has reached the server.
                seen_.push_back({req.method, req.path, req.body, req.headers});
                if (auto it = answers_.find(req.path); it != answers_.end()) answer = it->second;
            }
            // The wait happens after the mutex is released and on a copied answer. With the lock
            // held, Requests() and other handlers would block until the release, and a test
            // polling before it releases would never get there.
            if (answer.held) hold_.wait();
            res.status = answer.status;
            for (const auto& [name, value] : answer.headers) res.headers.emplace(name, value);
            // With an empty body no content is set, so such a reply carries no Content-Type
            // either.
            if (!answer.body.empty()) res.set_content(answer.body, ReplyType);
        };
        server_.set_tcp_nodelay(true);
        server_.new_task_queue = [] { return new httplib::ThreadPool(32); };  // a thread per kept-alive connection
        server_.Post(".*", handle);
        server_.Get(".*", handle);
        // Binding comes before the thread starts, so port_ is already valid for Base() and is not
        // written while others read it.
        port_ = server_.bind_to_any_port("127.0.0.1");
        // SetUp then spins until the server reports that it is running, so neither a request nor
        // the stop in TearDown can come too early.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
        http_ = std::make_shared<platform::HttpClient>();
    }
    void TearDown() override {
        // Frees handlers still waiting on a held answer, without which the join below could hang.
        // A promise accepts a value only once, so a test that releases the hold itself must put a
        // fresh promise here before it ends.
        release_.set_value();
        http_.reset();  // closes the kept-alive connections, so the server stops at once
        server_.stop();
        thread_.join();
        // Undoes the reachability set by the offline tests, which would otherwise make later sends
        // in the same process fail.
        engine::Application::ResetForTests();
        platform::HostRouting::Clear();
    }

    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Each client made here shares the fixture's HTTP client, so a base address or buffer limit
    // set on http_ applies to all of them. Passing nullopt leaves the client without a base URL of
    // its own.
    std::unique_ptr<TestClient> Client(std::optional<std::string> base) {
        return std::make_unique<TestClient>(std::move(base), http_);
    }
    std::unique_ptr<TestClient> Client() { return Client(Base()); }
    // Replaces an earlier answer for the same path. Requests the handler has already looked up
    // keep the old one.
    void Reply(const std::string& path, Answer answer) {
        std::lock_guard lock(mutex_);
        answers_[path] = std::move(answer);
    }
    std::vector<Seen> Requests() {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    // Gives the request that arrived last, so it is only meaningful when no other operation is in
    // flight. EXPECT does not end the function, hence the blank result that avoids calling back()
    // on an empty vector.
    Seen Last() {
        auto all = Requests();
        EXPECT_FALSE(all.empty());
        return all.empty() ? Seen{} : all.back();
    }

    template <class T>
    static ApiException Failure(const platform::Task<T>& task) { return fixtures::ApiFailure(task); }
    // A loopback port nobody listens on.
    static int DeadPort() {
        // The port field stays zero, so bind picks a free port and getsockname reads it back. The
        // socket never listens and is closed again, so a connection to that port is refused.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // Goes in as the size of the buffer and comes back as the size of the address, so it must
        // be set before the call.
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(fd);
        // The kernel stores the port in network byte order, while the URL needs it in host order.
        return ntohs(address.sin_port);
    }
    static std::string Message(const ApiException& e) { return fixtures::ApiMessage(e); }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::shared_ptr<platform::HttpClient> http_;
    // Guards seen_ and answers_, which the server's handler threads and the test thread share.
    std::mutex mutex_;
    std::vector<Seen> seen_;
    std::map<std::string, Answer> answers_;
    std::promise<void> release_;
    // Must be declared after release_, since members are initialized in declaration order and this
    // takes its future from that promise. It is a shared future because several handlers can wait
    // on it at once.
    std::shared_future<void> hold_ = release_.get_future().share();
};

TEST_F(RestClientTest, JoinsBaseUrlAndPath) {
    // Routes a made-up host name to the test server, so the first case needs no DNS lookup.
    platform::HostRouting::Add("svc.test", "127.0.0.1:" + std::to_string(port_));
    // The "/other/" part must not show up in the results: a path that starts with a slash replaces
    // the base address's own path, so the server sees /Test/Typed.
    http_->SetBaseAddress(platform::Uri(Base() + "/other/"));
    struct Case {
        std::optional<std::string> base;
        std::string url, path;
    } cases[] = {
        {"http://svc.test:" + std::to_string(port_) + "///", "http://svc.test:" + std::to_string(port_) + "/Test/Typed",
         "/Test/Typed"},
        {Base() + "/api/", Base() + "/api/Test/Typed", "/api/Test/Typed"},
        {"", "/Test/Typed", "/Test/Typed"},           // resolved against the HTTP client's base address
        {std::nullopt, "/Test/Typed", "/Test/Typed"},
    };
    // A new client for each case keeps urls at exactly one entry.
    for (const auto& c : cases) {
        auto client = Client(c.base);
        EXPECT_EQ(client->TypedAsync({}).Get().count, 7);
        ASSERT_EQ(client->urls.size(), 1u);
        EXPECT_EQ(client->urls[0], c.url);
        EXPECT_EQ(Last().path, c.path);
    }
}

// The limit counts UTF-16 units and not bytes. The 799-unit body holds 776 characters of three
// bytes, 2351 bytes in all, and still goes out plain; one more character makes 800 units and turns
// compression on.
TEST_F(RestClientTest, CompressesFrom800Utf16Units) {
    // {"text":"…","count":"0"} is 23 units around the text; U+4E2D is one unit in three bytes.
    auto bodyOf = [](std::size_t units) {
        std::string text;
        for (std::size_t i = 0; i < units - 23; ++i) text += "\xE4\xB8\xAD";
        return Echo{text, 0};
    };
    struct Case {
        bool enabled;
        std::size_t units;
        bool gzip;
    } cases[] = {{true, 799, false}, {true, 800, true}, {false, 800, false}, {false, 5000, false}};
    for (const auto& c : cases) {
        auto client = Client();
        client->SetEnableRequestCompression(c.enabled);
        const Echo body = bodyOf(c.units);
        client->TypedAsync(body).Get();
        const Seen seen = Last();
        EXPECT_EQ(seen.Header("Content-Type"), "application/json") << c.units;
        // The server gunzips a body marked "gzip" before the handler sees it.
        EXPECT_EQ(seen.Header("Content-Encoding"), c.gzip ? "gzip" : "<none>") << c.units;
        EXPECT_EQ(seen.body, "{\"text\":\"" + *body.text + "\",\"count\":\"0\"}");
    }
}

// The reply type decides Accept and the request body decides Content-Type. A POST without a body
// still names a type, with a charset suffix, while a GET names none.
TEST_F(RestClientTest, HeadersFollowTheOperationKind) {
    auto client = Client();
    client->TypedAsync({"a", 1}).Get();
    Seen typed = Last();
    EXPECT_EQ(typed.method, "POST");
    EXPECT_EQ(typed.Header("Accept"), "application/json");
    EXPECT_EQ(typed.Header("Content-Type"), "application/json");
    EXPECT_EQ(typed.body, R"({"text":"a","count":"1"})");

    // The default Echo has a null text, so only the count is left in the body.
    client->UntypedAsync({}).Get();
    Seen untyped = Last();
    EXPECT_EQ(untyped.Header("Accept"), "<none>");
    EXPECT_EQ(untyped.body, R"({"count":"0"})");

    client->BodylessAsync().Get();
    Seen bodyless = Last();
    EXPECT_EQ(bodyless.method, "POST");
    EXPECT_EQ(bodyless.Header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(bodyless.body, "");

    client->GetAsync().Get();
    Seen get = Last();
    EXPECT_EQ(get.method, "GET");
    EXPECT_EQ(get.Header("Content-Type"), "<none>");
    EXPECT_EQ(get.Header("Accept"), "application/json");

    for (const auto& seen : Requests()) EXPECT_EQ(seen.Header("Accept-Encoding"), "gzip") << seen.path;
}

// Status 200 needs a body that parses as the reply type, and 400 and 401 need one that parses as
// an error response. A blank or "null" body gives the null message in both groups. Status 500
// keeps the raw text, and the remaining statuses here are reported as unexpected, including 302,
// which is not followed.
TEST_F(RestClientTest, MapsStatuses) {
    const std::string echo = "Tandelle.Services.Core.RestTest.Echo";
    const std::string error = "Tandelle.Services.Core.Errors.ErrorResponse";
    const std::string null = "Response was null which was not expected.";
    struct Case {
        int status;
        std::string body;
        bool typed;
        std::string message;
        // Empty text and no text differ: a 500 with an empty body reports "", while a 204 or 404
        // with an empty body reports nullopt.
        std::optional<std::string> response;
        // The default of 100 is expected wherever no error body could be read; otherwise the code
        // comes from the body's "error" member, such as 10001.
        int error = 100;  // the code in Result
    } cases[] = {
        {200, "", true, null, ""},
        {200, "null", true, null, ""},
        {200, " \r\n", true, null, ""},
        {200, R"({"count":null})", true, "Could not deserialize the response body stream as " + echo + ".", ""},
        {200, R"({"count":"abc"})", true, "Could not deserialize the response body stream as " + echo + ".", ""},
        {200, "[1]", true, "Could not deserialize the response body stream as " + echo + ".", ""},
        {400, R"({"error":10001,"msg":"wrong"})", true, "Bad Request", "", 10001},
        {400, R"({"error":10001})", false, "Bad Request", "", 10001},
        {401, R"({"error":7})", true, "Unauthorized", "", 7},
        {400, "<html>oops</html>", true, "Could not deserialize the response body stream as " + error + ".", ""},
        {400, "", false, null, ""},
        {401, "null", true, null, ""},
        {500, "", true, "Server Error", ""},
        {500, "boom", false, "Server Error", "boom"},
        {204, "", true, "The HTTP status code of the response was not expected (204).", std::nullopt},
        {302, "moved", false, "The HTTP status code of the response was not expected (302).", "moved"},
        {404, "", false, "The HTTP status code of the response was not expected (404).", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        const std::string path = c.typed ? "/Test/Typed" : "/Test/Untyped";
        Reply(path, Answer{c.status, c.body, {{"x-trace-id", "t-9"}}});
        auto client = Client();
        // The two operations return different task types, so the choice is made between two
        // Failure calls, which both yield an ApiException.
        const ApiException e = c.typed ? Failure(client->TypedAsync({})) : Failure(client->UntypedAsync({}));
        EXPECT_EQ(Message(e), c.message);
        EXPECT_EQ(e.StatusCode(), c.status);
        EXPECT_EQ(e.Response(), c.response);
        EXPECT_EQ(e.Result().Error, c.error);
        ASSERT_TRUE(e.Headers());
        EXPECT_EQ(e.Headers()->at("x-trace-id"), std::vector<std::string>{"t-9"});
        // The trace id in the error details comes from the x-trace-id reply header, also when the
        // body held no error at all.
        EXPECT_EQ(e.Result().Errordetails->at("TraceId"), "t-9");
        EXPECT_EQ(client->responses.load(), 1);
    }
}

TEST_F(RestClientTest, EmptyAndInvalidBodiesCompleteAnUntypedOperation) {
    // The client is a temporary that lives until the end of the full expression, so it is still
    // there when Get() returns.
    for (const std::string body : {"", "not json"}) {
        Reply("/Test/Untyped", Answer{200, body, {}});
        EXPECT_NO_THROW(Client()->UntypedAsync({}).Get());
    }
}

TEST_F(RestClientTest, ReadsRepliesByCaseAndGzipMarks) {
    // Built from iterators because compressed bytes may contain zeros, which would cut short a
    // string made from a plain pointer. The JSON uses "TEXT" and a bare 3 to show that member case
    // is ignored and an unquoted count is read.
    const std::string packed = [] {
        const auto bytes = platform::Gzip::Compress(platform::AsByteSpan(R"({"TEXT":"zipped","count":3})"));
        return std::string(bytes.begin(), bytes.end());
    }();
    Reply("/Test/Typed", Answer{200, packed, {{"Content-Encoding", "gzip"}}});
    const Echo echo = Client()->TypedAsync({}).Get();
    EXPECT_EQ(echo.text, "zipped");
    EXPECT_EQ(echo.count, 3);

    // Marked but not the last coding: the bytes are read as they are and do not parse.
    Reply("/Test/Typed", Answer{200, packed, {{"Content-Encoding", "gzip, identity"}}});
    // A reply that arrived but could not be parsed keeps its real status, 200 here, and is not
    // reported as a failed send.
    EXPECT_EQ(Failure(Client()->TypedAsync({})).StatusCode(), 200);

    // An empty body marked as gzip counts as a null reply and does not raise a decompression
    // error.
    Reply("/Test/Typed", Answer{200, "", {{"Content-Encoding", "gzip"}}});
    EXPECT_EQ(Message(Failure(Client()->TypedAsync({}))), "Response was null which was not expected.");

    // The three leading bytes are a UTF-8 byte order mark, which has to be skipped before parsing.
    Reply("/Test/Typed", Answer{200, "\xEF\xBB\xBF{\"count\":4}", {}});
    EXPECT_EQ(Client()->TypedAsync({}).Get().count, 4);
}

TEST_F(RestClientTest, AClientReleasedWhileItsOperationRunsIsNeverTouched) {
    Reply("/Test/Typed", Answer{200, R"({"count":"5"})", {}, true});
    // Held by a shared_ptr: the operation keeps the client, hooks and all, until it ends.
    auto shared = std::make_shared<TestClient>(Base(), http_);
    // The counter pointers are copied now because the clients are gone by the time the counts are
    // checked.
    const auto sharedHooks = shared->hooked;
    auto sharedTask = shared->TypedAsync({});
    // Owned otherwise: the operation completes without the released client's hooks.
    auto owned = Client();
    const auto ownedHooks = owned->hooked;
    auto ownedTask = owned->TypedAsync({});
    while (Requests().size() < 2) std::this_thread::yield();
    // Both requests have reached the server and their replies are held, so the clients are
    // released while their operations are still running.
    shared.reset();
    owned.reset();
    release_.set_value();
    EXPECT_EQ(sharedTask.Get().count, 5);
    EXPECT_EQ(ownedTask.Get().count, 5);
    EXPECT_EQ(sharedHooks->load(), 1);
    EXPECT_EQ(ownedHooks->load(), 0);
    // The first promise is spent, and TearDown sets a value again. The handlers' future still
    // belongs to the old promise and is ready, so a held answer would no longer wait from here on.
    release_ = std::promise<void>();
}

TEST_F(RestClientTest, GzipRepliesAreBoundedByTheClientsLimit) {
    // Two MiB of one repeated letter packs to far less than 1 MiB. The second call can therefore
    // fail only if the limit is applied to the unpacked size.
    const std::string json = R"({"text":")" + std::string(2 << 20, 'a') + R"(","count":"1"})";
    const auto packed = platform::Gzip::Compress(platform::AsByteSpan(json));
    Reply("/Test/Typed", Answer{200, std::string(packed.begin(), packed.end()), {{"Content-Encoding", "gzip"}}});
    EXPECT_EQ(Client()->TypedAsync({}).Get().text->size(), size_t{2} << 20);
    // Set after the HTTP client has already been used, so the limit has to take effect for the
    // next operation.
    http_->SetMaxResponseContentBufferSize(1 << 20);
    auto task = Client()->TypedAsync({});
    // Waiting first makes the state final before IsFaulted is asked. The error then arrives as a
    // GzipError and not wrapped in an ApiException.
    task.Wait();
    ASSERT_TRUE(task.IsFaulted());
    EXPECT_THROW(task.Get(), platform::GzipError);
}

TEST_F(RestClientTest, TextThatIsNotUtf8) {
    // A bad byte in a reply, even in a member nobody reads, reads as U+FFFD.
    Reply("/Test/Typed", Answer{200, "{\"text\":\"ok\xFF\",\"count\":\"1\",\"unread\":\"\xC3\"}", {}});
    const Echo echo = Client()->TypedAsync({}).Get();
    EXPECT_EQ(echo.text, "ok\xEF\xBF\xBD");
    EXPECT_EQ(echo.count, 1);

    // A request that would have to be altered is not sent at all.
    const auto before = Requests().size();
    // The first half of this test has already sent a request, so the count is compared with the
    // earlier value and not with zero.
    auto task = Client()->TypedAsync(Echo{"pa\xFF\xFEss", 0});
    task.Wait();
    ASSERT_TRUE(task.IsFaulted());
    try {
        task.Get();
    } catch (const platform::JsonError& e) {
        // "pa" is the readable start of the rejected text, so this checks that the error message
        // does not repeat what the caller was sending.
        EXPECT_EQ(std::string(e.what()).find("pa"), std::string::npos) << e.what();
    }
    EXPECT_EQ(Requests().size(), before);
}

TEST_F(RestClientTest, ContentEncodingIsFoundInAnyCase) {
    const auto packed = platform::Gzip::Compress(platform::AsByteSpan(R"({"count":"8"})"));
    Reply("/Test/Typed", Answer{200, std::string(packed.begin(), packed.end()), {{"CONTENT-ENCODING", "gzip"}}});
    EXPECT_EQ(Client()->TypedAsync({}).Get().count, 8);
}

// Only the last coding counts, whether the codings come as separate values or as one "br, gzip"
// string. The header name is found in any of these spellings, but the coding itself must be lower
// case. If two spellings are present, the "Content-Encoding" entry decides.
TEST(RestClientStatic, ContentIsGzipEncodedLooksAtTheLastCoding) {
    struct Case {
        ApiHeaders headers;
        bool gzip;
    } cases[] = {
        {{}, false},
        {{{"Content-Encoding", {"gzip"}}}, true},
        {{{"content-encoding", {"gzip"}}}, true},
        {{{"CONTENT-ENCODING", {"gzip"}}}, true},
        {{{"Content-Encoding", {"gzip", "identity"}}}, false},
        {{{"Content-Encoding", {"identity", "gzip"}}}, true},
        {{{"Content-Encoding", {"br, gzip"}}}, true},
        {{{"Content-Encoding", {"GZIP"}}}, false},
        {{{"Content-Encoding", {}}}, false},
        {{{"Content-Encoding", {"identity"}}, {"content-encoding", {"gzip"}}}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(RestClient::ContentIsGzipEncoded(c.headers), c.gzip);
}

TEST(RestClientStatic, CompressWritesOneGzipMember) {
    const std::string text = "{\"text\":\"\xE4\xB8\xAD\"}";
    const platform::Bytes packed = RestClient::Compress(text);
    // A gzip member has at least a 10-byte header and an 8-byte trailer. The check is an ASSERT so
    // that the two magic bytes below are not read from a shorter buffer.
    ASSERT_GE(packed.size(), 18u);
    EXPECT_EQ(packed[0], 0x1f);
    EXPECT_EQ(packed[1], 0x8b);
    const auto plain = platform::Gzip::Decompress(packed);
    EXPECT_EQ(std::string(plain.begin(), plain.end()), text);
}

TEST_F(RestClientTest, PreCheckRefusesToSendOffline) {
    engine::Application::SetInternetReachability(engine::NetworkReachability::NotReachable);
    auto client = Client();
    const ApiException e = Failure(client->TypedAsync({}));
    EXPECT_EQ(Message(e), "Network Unreachable");
    // No HTTP exchange took place, so the status is a negative marker, and response text, headers
    // and inner exception are all absent.
    EXPECT_EQ(e.StatusCode(), -100);
    EXPECT_EQ(e.Response(), std::nullopt);
    EXPECT_EQ(e.Headers(), std::nullopt);
    EXPECT_EQ(e.InnerException(), nullptr);
    EXPECT_EQ(e.Result().Error, 30);
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(client->urls.size(), 1u);  // the request hook still saw it
}

TEST_F(RestClientTest, PostCheckSendsOfflineAndMapsOnlyAFailedSend) {
    engine::Application::SetInternetReachability(engine::NetworkReachability::NotReachable);
    EXPECT_EQ(Client()->LateAsync({}).Get().count, 7);  // the reply is handled as usual
    EXPECT_EQ(Requests().size(), 1u);

    // The same client is used offline and then online, so only the reported reachability changes
    // the error: -100 without an inner exception at first, then -1 with the cause attached.
    auto dead = Client("http://127.0.0.1:" + std::to_string(DeadPort()));
    const ApiException offline = Failure(dead->LateAsync({}));
    EXPECT_EQ(Message(offline), "Network Unreachable");
    EXPECT_EQ(offline.StatusCode(), -100);
    EXPECT_EQ(offline.InnerException(), nullptr);

    engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    for (const ApiException& e : {Failure(dead->LateAsync({})), Failure(dead->TypedAsync({}))}) {
        EXPECT_EQ(Message(e), "Error making api request");
        EXPECT_EQ(e.StatusCode(), -1);
        EXPECT_EQ(e.Response(), std::nullopt);
        // Rethrowing a null exception pointer is undefined, so this has to stop the test before
        // the next line. Rethrowing is how the type of the stored exception is checked.
        ASSERT_NE(e.InnerException(), nullptr);
        EXPECT_THROW(std::rethrow_exception(e.InnerException()), platform::HttpRequestException);
        EXPECT_EQ(e.Result().Error, 30);
    }
}

TEST_F(RestClientTest, ACanceledSendIsARequestFailure) {
    std::stop_source stop;
    // The stop is requested before the call. The failure has the same message and status as a
    // refused connection, and differs in its code, 31 and not 30, and in its inner exception.
    stop.request_stop();
    const ApiException e = Failure(Client()->TypedAsync({}, stop.get_token()));
    EXPECT_EQ(Message(e), "Error making api request");
    EXPECT_EQ(e.StatusCode(), -1);
    EXPECT_THROW(std::rethrow_exception(e.InnerException()), platform::TaskCanceledException);
    EXPECT_EQ(e.Result().Error, 31);
}

TEST_F(RestClientTest, SettingsAreBuiltOnceOnFirstUse) {
    auto client = Client();
    EXPECT_EQ(client->settingsBuilt.load(), 0);
    constexpr int kThreads = 8;
    // Lines the threads up so that their first uses of the settings overlap, which is when a
    // second build could happen.
    std::latch start(kThreads);
    // Each thread writes only its own slot, so no lock is needed, and the slots are read after the
    // joins. Equal addresses show that the threads got the same object.
    std::vector<const RestSerializerSettings*> seen(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            seen[i] = &client->JsonSerializerSettings();
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(client->settingsBuilt.load(), 1);
    for (auto* s : seen) EXPECT_EQ(s, seen[0]);
    EXPECT_TRUE(seen[0]->Read.ignoreCase);
    EXPECT_LT(seen[0]->Write.indent, 0);
}

TEST_F(RestClientTest, ConcurrentOperationsShareOneClient) {
    auto client = Client();
    std::vector<Task<Echo>> tasks;
    // Within the test server's listen backlog (5), so no connection waits for a SYN retry.
    for (int i = 0; i < 5; ++i) tasks.push_back(client->TypedAsync({"n", i}));
    for (auto& t : platform::WhenAll(std::move(tasks)).Get()) EXPECT_EQ(t.count, 7);
    EXPECT_EQ(Requests().size(), 5u);
}

// Nobody waits: the send is driven by the I/O thread and everything after it runs on the pool.
TEST_F(RestClientTest, AnOperationNobodyWaitsForContinuesOnThePool) {
    // Answered once the call has returned: a reply that beat the caller's own await would go on here.
    Reply("/Test/Typed", Answer{.held = true});
    auto client = Client();
    std::promise<std::pair<bool, std::thread::id>> continued;
    // The continuation refers to locals by reference. That holds because the test does not go on
    // until the future below is set, which is the continuation's last step.
    client->TypedAsync({"alone", 1}).Then([&](const Task<Echo>& done) {
        EXPECT_EQ(done.Get().count, 7);
        continued.set_value({platform::ThreadPool::Shared().IsWorkerThread(), std::this_thread::get_id()});
    });
    // Comes after the continuation is attached, so the reply cannot complete the operation before
    // then.
    release_.set_value();
    // A future, not the task: waiting on the task would let this thread drive the send.
    const auto [onPool, thread] = continued.get_future().get();
    EXPECT_TRUE(onPool);
    EXPECT_NE(thread, std::this_thread::get_id());
    const auto places = client->Places();
    ASSERT_EQ(places.size(), 1u);
    EXPECT_TRUE(places[0].pool);
    // TearDown will set a value again, which needs an unused promise.
    release_ = std::promise<void>();
}

// Callers that wait drive their own sends and may go on with their own operations, but never run another
// caller's: each operation continues on its own caller's thread or on the pool.
TEST_F(RestClientTest, AWaitedOperationNeverContinuesOnAnotherCallersThread) {
    auto client = Client();
    constexpr int kCallers = 4;  // within the test server's listen backlog
    constexpr int kCalls = 25;
    std::latch start(kCallers);
    // Each caller fills in its own slot before the latch opens, and the slots are read only after
    // the threads are joined.
    std::vector<std::thread::id> callers(kCallers);
    struct Continued {
        int caller;
        std::thread::id thread;
        bool pool;
    };
    std::mutex mutex;
    std::vector<Continued> continued;
    std::vector<std::thread> threads;
    for (int c = 0; c < kCallers; ++c)
        threads.emplace_back([&, c] {
            callers[c] = std::this_thread::get_id();
            start.arrive_and_wait();
            for (int i = 0; i < kCalls; ++i) {
                // The caller's number travels in the request text, so the response hook can later
                // be matched to the thread that made the call.
                auto task = client->TypedAsync({"caller-" + std::to_string(c), i}).Then([&, c](const Task<Echo>& done) {
                    std::lock_guard lock(mutex);
                    continued.push_back({c, std::this_thread::get_id(), platform::ThreadPool::Shared().IsWorkerThread()});
                    return done.Get().count;
                });
                // Waits for each call before starting the next, so a caller has one operation in
                // flight at a time and at most four connections are busy.
                EXPECT_EQ(task.Get(), 7);
            }
        });
    for (auto& t : threads) t.join();

    // The quotes are part of the search, so the whole text member has to match: "caller-1" would
    // not be found in "caller-12". The result is -1 if no caller matches.
    auto callerOf = [&](const std::string& body) {
        for (int c = 0; c < kCallers; ++c)
            if (body.find("\"caller-" + std::to_string(c) + "\"") != std::string::npos) return c;
        return -1;
    };
    const auto places = client->Places();
    // Four callers with 25 calls each must leave exactly 100 hook entries, so a lost or repeated
    // hook call shows up here.
    ASSERT_EQ(places.size(), static_cast<size_t>(kCallers * kCalls));
    int onOwnThread = 0;
    for (const auto& place : places) {
        const int c = callerOf(place.body);
        ASSERT_GE(c, 0) << place.body;
        EXPECT_TRUE(place.thread == callers[c] || place.pool) << "caller " << c;
        // The comparison adds 0 or 1. How many operations stay on their caller's thread depends on
        // timing, so the test only requires the total to be above zero.
        onOwnThread += place.thread == callers[c];
    }
    ASSERT_EQ(continued.size(), static_cast<size_t>(kCallers * kCalls));
    for (const auto& step : continued) EXPECT_TRUE(step.thread == callers[step.caller] || step.pool) << "caller " << step.caller;
    // The point of letting a waiter go on: most of its operations never leave its thread.
    EXPECT_GT(onOwnThread, 0);
}

}  // namespace
