/*
 * Runs the HTTP client, its sockets handler and the simpler web request against a real server on
 * the loopback address. The fixture registers routes that echo, encode, delay, redirect or close,
 * starts the server and builds the base address from its port. Replies that must be held back wait
 * at a shared gate until the test opens it, and time-outs are reached by advancing a virtual clock
 * instead of sleeping. Tests that move the clock or stop a held request first wait until it has
 * arrived at the gate, except for the connect step that hangs before any request is sent.
 */
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <pthread.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "TestServer.h"
#include "net/HostRouting.h"
#include "net/HttpClient.h"
#include "net/HttpRequestException.h"
#include "net/SocketsHttpHandler.h"
#include "net/WebRequest.h"
#include "task/ThreadPool.h"
#include "task/VirtualClock.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {

// gzip by default; 15 gives a zlib stream, -15 a bare deflate stream.
std::string Gzip(const std::string& text, int windowBits = 31) {
    // For zlib, 31 means the largest window, 15, plus 16 to ask for a gzip wrapper. A negative
    // value leaves out header and trailer.
    z_stream zs{};
    deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // The single deflate call below must fit its whole output. compressBound gives the worst case
    // for a zlib stream, and the extra 32 bytes leave room for the larger gzip wrapper.
    std::string out(compressBound(static_cast<uLong>(text.size())) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    zs.avail_in = static_cast<uInt>(text.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    // Cuts the buffer to the bytes written; otherwise zero bytes would follow the compressed
    // stream.
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// A port nothing listens on: bound once, then closed.
int UnusedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the address is still zero, which asks the system to choose a free one.
    // getsockname then reads back which port that was.
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t length = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
    // The socket was bound but not set to listen, so a connection to this port finds no server
    // behind it.
    close(fd);
    return ntohs(addr.sin_port);
}

std::shared_ptr<HttpRequestMessage> Request(std::string_view method, std::string_view uri) {
    return std::make_shared<HttpRequestMessage>(method, uri);
}

// A gate the server's handlers wait at until the test opens it.
struct Gate {
    // Guards both the count and the flag. Handlers wait for the flag and the test waits for the
    // count on the same condition variable, so both sides wake everyone with notify_all.
    std::mutex mutex;
    std::condition_variable cv;
    // Counts every visit since the start and is not lowered when a handler leaves, so it tells how
    // many requests have reached the gate in total.
    int arrived = 0;
    bool open = false;

    void Wait() {
        std::unique_lock lock(mutex);
        ++arrived;
        cv.notify_all();
        // The limit keeps a server thread from waiting for ever if the gate stays shut; after 30
        // seconds the handler goes on regardless. Once the gate is open the predicate holds at
        // once, so later visitors pass straight through.
        cv.wait_for(lock, 30s, [&] { return open; });
    }
    // Returns false if fewer than the given number of handlers have arrived after 30 seconds. A
    // true result means those requests are at the server and their replies are not yet written,
    // unless the gate is already open.
    bool AwaitArrivals(int count) {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, 30s, [&] { return arrived >= count; });
    }
    void Open() {
        std::lock_guard lock(mutex);
        open = true;
        cv.notify_all();
    }
};

// The long run of one letter compresses well, and the different ending shows whether a decoded
// body is complete.
const std::string kText = std::string(2000, 'z') + " the end";

// Replies whose body is encoded as named, and how they should read.
struct Encoded {
    // Becomes the last part of the path under /encoded/, so it has to be unique and fit for a URL.
    const char* name;
    const char* encoding;
    std::string body;
    // True when the body decodes without an error, false when reading it must fail.
    bool readable;
};

// Built on the first call and kept until the program ends. The server's handlers hold references
// to the elements, so the vector must not be changed or rebuilt later.
const std::vector<Encoded>& EncodedReplies() {
    static const std::vector<Encoded> replies = [] {
        // A plain gzip header takes 10 bytes and the trailer, a checksum and a length, takes 8. So
        // "cut-after-header" has no compressed data at all, while "no-trailer" has all the data
        // and lacks only the proof that it is complete.
        const std::string gz = Gzip(kText);
        // The "bomb" entry decodes to 3 << 20 = 3,145,728 zero bytes from a far smaller body, so a
        // limit has to count decoded bytes to stop it. It is readable but does not give kText,
        // unlike the other readable entries.
        return std::vector<Encoded>{
            {"gzip", "gzip", gz, true},
            {"zlib", "deflate", Gzip(kText, 15), true},
            {"bare-deflate", "deflate", Gzip(kText, -15), true},
            {"twice", "gzip, gzip", Gzip(gz), true},
            {"cut-after-header", "gzip", gz.substr(0, 10), false},
            {"cut-in-the-middle", "gzip", gz.substr(0, gz.size() / 2), false},
            {"no-trailer", "gzip", gz.substr(0, gz.size() - 8), false},
            {"not-gzip", "gzip", "plain text, not gzip", false},
            {"bomb", "gzip", Gzip(std::string(3 << 20, '\0')), true},
        };
    }();
    return replies;
}

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = *server;
        // A high count keeps the server from ending a connection after a few requests, which would
        // upset the tests that expect one connection to be reused.
        s.set_keep_alive_max_count(1000);
        s.set_tcp_nodelay(true);
        // Replies with the request line, one "name: value" line per header, an empty line and the
        // body. The tests search this text to see what was really sent.
        auto echo = [](const httplib::Request& req, httplib::Response& res) {
            std::string out = req.method + " " + req.path + "\n";
            for (const auto& [name, value] : req.headers) out += name + ": " + value + "\n";
            out += "\n" + req.body;
            // The second call adds another header line rather than replacing the first, so the
            // reply carries two values under one name.
            res.set_header("X-Reply", "r1");
            res.set_header("X-Reply", "r2");
            res.set_content(out, "text/plain");
        };
        s.Get("/echo", echo);
        s.Post("/echo", echo);
        s.Get("/gzip", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Content-Encoding", "gzip");
            res.set_content(Gzip(kText), "application/octet-stream");
        });
        // The handlers capture references into the static vector, which stay valid after this loop
        // and after the fixture.
        for (const auto& e : EncodedReplies())
            s.Get("/encoded/" + std::string(e.name), [&e](const httplib::Request&, httplib::Response& res) {
                res.set_header("Content-Encoding", e.encoding);
                res.set_content(e.body, "application/octet-stream");
            });
        s.Get(R"(/size/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "application/octet-stream");
        });
        s.Get("/close", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Connection", "close");
            res.set_content("closing", "text/plain");
        });
        // Registered before the server has a port. The handler captures the fixture and reads the
        // port when a request comes in, by which time Start has set it.
        s.Get("/away", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("http://other.example.test:" + std::to_string(port) + "/echo", 302);
        });
        s.Get("/hold", [this](const httplib::Request&, httplib::Response& res) {
            gate.Wait();
            res.set_content("late", "text/plain");
        });
        s.Get("/stream", [this](const httplib::Request&, httplib::Response& res) {
            // The provider is called again until it reports done. The first call has offset 0 and
            // sends "head"; the next has offset 4, waits at the gate, then sends "tail" and ends
            // the body. A client can thus hold the headers while the body is unfinished.
            res.set_chunked_content_provider("text/plain", [this](size_t offset, httplib::DataSink& sink) {
                if (offset == 0) {
                    sink.write("head", 4);
                } else {
                    gate.Wait();
                    sink.write("tail", 4);
                    sink.done();
                }
                return true;
            });
        });
        s.Get("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/echo", 302); });
        s.Post("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/echo", 302); });
        // Answers with the client's own port, which stays the same for as long as a connection is
        // reused. Tests collect these values in a set to count connections.
        s.Get("/port", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::to_string(req.remote_port), "text/plain");
        });
        s.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            res.set_content("x", "text/plain");
        });
        // Matches any path, so it must come after the specific GET routes, which are tried in
        // order of registration. It writes each parameter as "name=value;" after a question mark:
        // /items?x=1 gives "/items?x=1;" and a path without a query still ends in "?".
        s.Get(R"(/.*)", [](const httplib::Request& req, httplib::Response& res) {
            std::string query;
            for (const auto& [k, v] : req.params) query += k + "=" + v + ";";
            res.set_content(req.path + "?" + query, "text/plain");
        });
        port = server.Start();
        base = "http://127.0.0.1:" + std::to_string(port);
    }
    // The gate is opened before the server stops, because a handler still waiting there could hold
    // up the stop for as long as 30 seconds. The routing table is static, so its entries would
    // otherwise reach the next test.
    void TearDown() override {
        gate.Open();
        server.Stop();
        HostRouting::Clear();
    }

    // Blocks until the send is over and rethrows its failure, so callers can catch the client's
    // exceptions directly.
    std::shared_ptr<HttpResponseMessage> Send(HttpClient& client, std::shared_ptr<HttpRequestMessage> request,
                                              HttpCompletionOption option = HttpCompletionOption::ResponseContentRead) {
        return client.SendAsync(std::move(request), option).Get();
    }
    // Needs a body that is already loaded. A reply taken at its headers throws here and has to be
    // read with ReadAsStringAsync instead.
    static std::string Body(const std::shared_ptr<HttpResponseMessage>& r) { return r->Content()->Buffer(); }

    // Declared before the server and so destroyed after it, since the handlers use the gate.
    Gate gate;
    TestServer<> server;
    int port = 0;
    std::string base;
};

TEST_F(HttpClientTest, SendsRequestDefaultAndContentHeadersAsThePlatformDoes) {
    HttpClient client;
    client.DefaultRequestHeaders().Add("X-Default", "d");
    client.DefaultRequestHeaders().Add("X-Both", "default");
    auto get = Request("GET", base + "/echo");
    get->Headers().Add("X-Multi", "a");
    get->Headers().Add("X-Multi", "b");
    // The same name is also a default header. The request's value replaces the default instead of
    // being joined to it, unlike the two X-Multi values, which go out as one line "a, b".
    get->Headers().Add("X-Both", "request");
    ASSERT_TRUE(get->Headers().TryAddWithoutValidation("X-Raw", "{not; validated"));
    const std::string echoed = Body(Send(client, get));
    EXPECT_NE(echoed.find("X-Default: d\n"), std::string::npos) << echoed;
    EXPECT_NE(echoed.find("X-Multi: a, b\n"), std::string::npos);
    EXPECT_NE(echoed.find("X-Both: request\n"), std::string::npos);
    EXPECT_EQ(echoed.find("X-Both: default"), std::string::npos);
    EXPECT_NE(echoed.find("X-Raw: {not; validated\n"), std::string::npos);
    // Nothing the caller did not ask for.
    EXPECT_EQ(echoed.find("Accept:"), std::string::npos);
    EXPECT_EQ(echoed.find("Content-Type"), std::string::npos);

    auto bytes = Request("POST", base + "/echo");
    bytes->SetContent(std::make_shared<ByteArrayContent>("abc"));
    const std::string posted = Body(Send(client, bytes));
    // A byte content declares no type by itself, whereas the string content sent next does so even
    // when it is empty.
    EXPECT_EQ(posted.find("Content-Type"), std::string::npos) << posted;
    EXPECT_NE(posted.find("Content-Length: 3\n"), std::string::npos);
    EXPECT_TRUE(posted.ends_with("\nabc"));

    auto text = Request("POST", base + "/echo");
    text->SetContent(std::make_shared<StringContent>("", "application/json"));
    EXPECT_NE(Body(Send(client, text)).find("Content-Type: application/json; charset=utf-8\n"), std::string::npos);

    auto reply = Send(client, Request("GET", base + "/echo"));
    EXPECT_EQ(reply->StatusCode(), 200);
    EXPECT_EQ(reply->ReasonPhrase(), "OK");
    // Two header lines of the reply stay two values in their order and are not joined.
    EXPECT_EQ(reply->Headers().GetValues("X-Reply"), (std::vector<std::string>{"r1", "r2"}));
    // Headers that describe the body are kept with the content, not with the reply. The lower-case
    // lookup further down shows that names match regardless of case.
    EXPECT_FALSE(reply->Headers().Contains("Content-Type"));
    EXPECT_EQ(reply->Content()->Headers().ContentType(), "text/plain");
    EXPECT_TRUE(reply->Content()->Headers().Contains("content-length"));
}

TEST_F(HttpClientTest, ResolvesRelativeUrisAgainstTheBaseAddress) {
    HttpClient client;
    // The final slash matters: "items" is added below /api/v1/, "/root" replaces the whole path,
    // and "../up" climbs out of v1 to give /api/up.
    client.SetBaseAddress(Uri(base + "/api/v1/"));
    EXPECT_EQ(Body(Send(client, Request("GET", "items?x=1"))), "/api/v1/items?x=1;");
    EXPECT_EQ(Body(Send(client, Request("GET", "/root"))), "/root?");
    EXPECT_EQ(Body(Send(client, Request("GET", "../up"))), "/api/up?");

    HttpClient noBase;
    // SendAsync itself does not throw for a relative address without a base. The failure is stored
    // in the task and comes out of Get.
    auto relative = noBase.SendAsync(Request("GET", "items"));
    EXPECT_THROW(relative.Get(), std::logic_error);
    EXPECT_THROW(noBase.SendAsync(Request("GET", "ftp://127.0.0.1/x")).Get(), std::invalid_argument);
}

TEST_F(HttpClientTest, DecodedBodiesLoseTheirEncodingHeaders) {
    struct Case {
        DecompressionMethods methods;
        bool decoded;
    };
    for (const Case c : {Case{DecompressionMethods::GZip | DecompressionMethods::Deflate, true},
                         Case{DecompressionMethods::None, false}}) {
        // A new handler for each case, because its settings cannot be changed once it has sent
        // something.
        auto handler = std::make_shared<SocketsHttpHandler>();
        handler->SetAutomaticDecompression(c.methods);
        HttpClient client(handler);
        auto request = Request("GET", base + "/gzip");
        // Asked for explicitly, as the REST clients do; the handler decodes only when switched on.
        request->Headers().Add("Accept-Encoding", "gzip");
        auto reply = Send(client, request);
        const auto& headers = reply->Content()->Headers();
        if (c.decoded) {
            EXPECT_EQ(Body(reply), kText);
            EXPECT_FALSE(headers.Contains("Content-Encoding"));
            // The length on the wire counted the compressed bytes, so it would be wrong for the
            // decoded body.
            EXPECT_FALSE(headers.Contains("Content-Length"));
        } else {
            // Compressing the same text with the same settings gives the same bytes, so this
            // compares the body with exactly what the server sent.
            EXPECT_EQ(Body(reply), Gzip(kText));
            EXPECT_EQ(headers.GetValues("Content-Encoding"), std::vector<std::string>{"gzip"});
            EXPECT_TRUE(headers.Contains("Content-Length"));
        }
    }
}

TEST_F(HttpClientTest, EncodingsThatDoNotEndProperlyFailInsteadOfGivingAShortBody) {
    auto handler = std::make_shared<SocketsHttpHandler>();
    handler->SetAutomaticDecompression(DecompressionMethods::All);
    HttpClient client(handler);
    for (const auto& e : EncodedReplies()) {
        // This entry decodes to zero bytes and not to kText; the next test covers it.
        if (std::string_view(e.name) == "bomb") continue;
        for (const auto option : {HttpCompletionOption::ResponseContentRead, HttpCompletionOption::ResponseHeadersRead}) {
            SCOPED_TRACE(std::string(e.name) + (option == HttpCompletionOption::ResponseHeadersRead ? " at headers" : ""));
            // Wraps both the send and the read, because a broken encoding may show up in either: a
            // send that reads the content can fail by itself, while one that ends at the headers
            // leaves the failure to the read.
            auto read = [&] {
                auto reply = Send(client, Request("GET", base + "/encoded/" + e.name), option);
                return reply->Content()->ReadAsStringAsync().Get();
            };
            if (e.readable) {
                EXPECT_EQ(read(), kText);
                continue;
            }
            try {
                read();
                ADD_FAILURE() << "read";
            } catch (const HttpRequestException& error) {
                // The error kind blames the reply and not the connection, although the body merely
                // stopped early.
                EXPECT_EQ(error.Error(), HttpRequestError::InvalidResponse) << error.what();
            }
        }
    }
}

TEST_F(HttpClientTest, BodiesPastTheLimitFailDecodedOrNot) {
    auto decoding = std::make_shared<SocketsHttpHandler>();
    decoding->SetAutomaticDecompression(DecompressionMethods::GZip);
    HttpClient client(decoding);
    // The default limit is 64 << 20 = 67,108,864 bytes, so the 3 MiB body below still fits.
    EXPECT_EQ(client.MaxResponseContentBufferSize(), size_t{64} << 20);
    EXPECT_EQ(Body(Send(client, Request("GET", base + "/encoded/bomb"))).size(), size_t{3} << 20);

    // The new limit is 1,048,576 bytes. A body of exactly that size passes and one byte more
    // fails. The bomb is small on the wire but decodes to three times the limit, so it fails as
    // well.
    client.SetMaxResponseContentBufferSize(1 << 20);
    const std::vector<std::pair<std::string, bool>> cases = {
        {"/size/1048576", true}, {"/size/1048577", false}, {"/encoded/bomb", false}};
    for (const auto& [path, fits] : cases)
        for (const auto option : {HttpCompletionOption::ResponseContentRead, HttpCompletionOption::ResponseHeadersRead}) {
            SCOPED_TRACE(path);
            try {
                const auto body = Send(client, Request("GET", base + path), option)->Content()->ReadAsStringAsync().Get();
                EXPECT_TRUE(fits);
                // Only the body of exactly the limit's size can get here, as the other two must
                // throw.
                EXPECT_EQ(body.size(), size_t{1} << 20);
            } catch (const HttpRequestException& error) {
                EXPECT_FALSE(fits);
                EXPECT_EQ(error.Error(), HttpRequestError::InvalidResponse) << error.what();
            }
        }
    EXPECT_THROW(client.SetMaxResponseContentBufferSize(0), std::out_of_range);
}

TEST_F(HttpClientTest, ABodySinkTakesSuccessBodiesDecodedAndWithinTheLimit) {
    auto decoding = std::make_shared<SocketsHttpHandler>();
    decoding->SetAutomaticDecompression(DecompressionMethods::GZip);
    HttpClient client(decoding);
    client.SetMaxResponseContentBufferSize(1 << 20);
    // For a failing case the two expected texts are not compared, because the send throws before
    // those checks.
    struct Case {
        std::string path;
        std::string sunk;     // what reaches the sink
        std::string content;  // what stays in the response
        bool fails;
    };
    const std::vector<Case> cases = {
        {"/gzip", kText, "", false},
        {"/size/1048576", std::string(1 << 20, 'x'), "", false},
        {"/size/1048577", "", "", true},
        {"/status/404", "", "x", false},
        {"/redirect", "GET /echo", "", false},  // the redirect's own body is not the reply's
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Shared with the sink, which takes its own copy of the pointer, so the string lives as
        // long as either the request or this loop still needs it.
        auto sunk = std::make_shared<std::string>();
        auto request = Request("GET", base + c.path);
        request->SetResponseBodySink([sunk](std::string_view bytes) { sunk->append(bytes); });
        try {
            const auto reply = Send(client, request);
            EXPECT_FALSE(c.fails);
            // The echo goes on with the request's headers, so only its beginning is compared. It
            // also shows that the sink received nothing before the final reply's body.
            if (c.path == "/redirect") {
                EXPECT_TRUE(sunk->starts_with(c.sunk)) << *sunk;
            } else {
                EXPECT_EQ(*sunk, c.sunk);
            }
            EXPECT_EQ(Body(reply), c.content);
        } catch (const HttpRequestException& error) {
            EXPECT_TRUE(c.fails) << error.what();
            EXPECT_EQ(error.Error(), HttpRequestError::InvalidResponse) << error.what();
        }
    }

    // A sink that cannot take the bytes (a full disk) fails the send with its own error.
    auto request = Request("GET", base + "/size/100000");
    request->SetResponseBodySink([](std::string_view) { throw std::runtime_error("disk full"); });
    EXPECT_THROW(
        try { Send(client, request); } catch (const std::runtime_error& error) {
            // The inner catch checks the message and rethrows, so that EXPECT_THROW still sees the
            // exception. The text must arrive unchanged, not replaced by one from the client.
            EXPECT_STREQ(error.what(), "disk full");
            throw;
        },
        std::runtime_error);
}

TEST_F(HttpClientTest, DefaultHeadersChangeSafelyWhileSendsRun) {
    HttpClient client;
    auto& defaults = client.DefaultRequestHeaders();
    defaults.Add("Authorization", "Bearer t0");
    std::atomic<bool> stop{false};
    std::thread editor([&] {
        for (int i = 1; !stop.load(); ++i) {
            // Replace has to act as one step for a send that copies the defaults: it may see the
            // old or the new value, but not a moment with none or both.
            defaults.Replace("Authorization", "Bearer t" + std::to_string(i));
            // Switches between one and two values, and every third round removes the header, so
            // the list keeps changing size while sends read it.
            defaults.Replace("Accept-Language", i % 2 ? std::vector<std::string>{"en"} : std::vector<std::string>{"fr-FR", "fr"});
            if (i % 3 == 0) defaults.Remove("Accept-Language");
        }
    });
    // Rounds of a few at once: the server has a thread per kept-alive connection.
    for (int round = 0; round < 12; ++round) {
        // Twelve rounds of six make 72 sends. Each round is awaited before the next begins, so at
        // most six are under way together.
        std::vector<Task<std::shared_ptr<HttpResponseMessage>>> sends;
        for (int i = 0; i < 6; ++i) sends.push_back(client.SendAsync(Request("GET", base + "/echo")));
        for (auto& send : sends) {
            const std::string echoed = Body(send.Get());
            const auto at = echoed.find("Authorization: Bearer t");
            ASSERT_NE(at, std::string::npos) << echoed;
            // Searching on from the first match proves that the header was sent exactly once.
            EXPECT_EQ(echoed.find("Authorization:", at + 1), std::string::npos) << echoed;
        }
    }
    stop = true;
    editor.join();
}

TEST_F(HttpClientTest, TimesOutOnTheProcessClock) {
    HttpClient client;
    client.SetTimeout(5s);
    auto task = client.SendAsync(Request("GET", base + "/hold"));
    // Makes sure the request is under way before the clock moves.
    ASSERT_TRUE(gate.AwaitArrivals(1));
    VirtualClock::Instance().Advance(4999ms);
    // At 4999 of 5000 milliseconds the send must still be pending. This wait is in real time and
    // gives a cancellation that came too early the chance to show.
    EXPECT_FALSE(task.Wait(50ms));
    VirtualClock::Instance().Advance(1ms);
    // The clock only triggers the time-out and the task ends on another thread, so this allows
    // some real time for it.
    ASSERT_TRUE(task.Wait(10s));
    EXPECT_TRUE(task.IsCanceled());
}

TEST_F(HttpClientTest, StopTokenCancelsTheSend) {
    HttpClient client;
    std::stop_source stop;
    auto task = client.SendAsync(Request("GET", base + "/hold"), HttpCompletionOption::ResponseContentRead, stop.get_token());
    ASSERT_TRUE(gate.AwaitArrivals(1));
    stop.request_stop();
    ASSERT_TRUE(task.Wait(10s));
    EXPECT_TRUE(task.IsCanceled());

    // Already stopped: canceled without a request.
    auto early = client.SendAsync(Request("GET", base + "/hold"), HttpCompletionOption::ResponseContentRead, stop.get_token());
    // Checked without waiting, so the task has to be canceled by the time SendAsync returns.
    EXPECT_TRUE(early.IsCanceled());
    gate.Open();
    EXPECT_EQ(Body(Send(client, Request("GET", base + "/hold"))), "late");
    // The first and the last send reached the server. A count of two proves that the one with the
    // stopped token did not.
    EXPECT_EQ(gate.arrived, 2);
}

TEST_F(HttpClientTest, HeadersReadCompletesBeforeTheBodyAndIgnoresLaterStops) {
    HttpClient client;
    std::stop_source stop;
    auto reply = client.SendAsync(Request("GET", base + "/stream"), HttpCompletionOption::ResponseHeadersRead,
                                  stop.get_token()).Get();
    EXPECT_EQ(reply->StatusCode(), 200);
    // The server holds back "tail" until the gate opens, so the body cannot be complete yet, and
    // asking for its buffer is an error rather than a wait.
    EXPECT_FALSE(reply->Content()->IsLoaded());
    EXPECT_THROW(reply->Content()->Buffer(), std::logic_error);
    stop.request_stop();  // the send is over: the body is read to its end
    gate.Open();
    EXPECT_EQ(reply->Content()->ReadAsStringAsync().Get(), "headtail");
}

TEST_F(HttpClientTest, CompletesOnThePoolAndReusesOneConnection) {
    HttpClient client;
    // Calling Result first lets a failed send surface as its own exception instead of as an answer
    // about threads.
    auto onPool = [](auto done) {
        done.Result();
        return ThreadPool::Shared().IsWorkerThread();
    };
    auto offEngine = [](auto done) {
        done.Result();
        // Linux limits a thread name to 16 bytes including the final zero, so this buffer holds
        // any name.
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        return std::string_view(name) != "net-io";
    };
    // Callers' continuations never run on the engine's thread however it completes: alone, with
    // other transfers in flight, or at the response headers.
    auto alone = client.SendAsync(Request("GET", base + "/hold")).Then(onPool);
    // By now the continuation is attached while the reply is still held back, so it is the
    // completion that runs it and not the attaching.
    ASSERT_TRUE(gate.AwaitArrivals(1));
    gate.Open();
    EXPECT_TRUE(alone.Get());

    std::set<std::string> ports;
    for (int i = 0; i < 5; ++i) ports.insert(Body(Send(client, Request("GET", base + "/port"))));
    // Five sends in a row answered with the same client port, so they shared a connection.
    EXPECT_EQ(ports.size(), 1u);

    std::vector<Task<bool>> together;
    for (int i = 0; i < 4; ++i) together.push_back(client.SendAsync(Request("GET", base + "/echo")).Then(offEngine));
    for (auto& t : together) EXPECT_TRUE(t.Get());
    EXPECT_TRUE(
        client.SendAsync(Request("GET", base + "/echo"), HttpCompletionOption::ResponseHeadersRead).Then(offEngine).Get());
    // Nor does the library's own plumbing (a JSON reply read inline, say), alone or at the headers.
    EXPECT_TRUE(client.SendAsync(Request("GET", base + "/echo")).ThenInline(offEngine).Get());
    // ThenInline asks for no hop to the pool, so this checks that even a continuation run in place
    // stays off the engine's thread.
    EXPECT_TRUE(
        client.SendAsync(Request("GET", base + "/echo"), HttpCompletionOption::ResponseHeadersRead).ThenInline(offEngine).Get());
}

// A thread that waits for its replies drives its sends itself; a send it then makes without waiting,
// and sends of other threads alongside, still go out and complete.
TEST_F(HttpClientTest, SendsNobodyWaitsForGoOutBesideWaitersDrivingTheirOwn) {
    HttpClient client;
    // These sends are awaited one by one, so the unawaited send below starts on a client that a
    // waiting thread has already been using.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Send(client, Request("GET", base + "/echo"))->StatusCode(), 200);
    std::promise<int> status;
    auto arrived = status.get_future();
    // Nothing calls Wait or Get on this task. The result comes back through the promise, so the
    // send has to make progress without a waiting thread.
    client.SendAsync(Request("GET", base + "/echo")).ThenInline([&](auto sent) { status.set_value(sent.Result()->StatusCode()); });
    ASSERT_EQ(arrived.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(arrived.get(), 200);

    std::atomic<int> ok{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i)
                if (Send(client, Request("GET", base + "/echo"))->StatusCode() == 200) ++ok;
        });
    // These ten start while the four threads may still be sending and are awaited only after the
    // threads have ended.
    std::vector<Task<std::shared_ptr<HttpResponseMessage>>> async;
    for (int i = 0; i < 10; ++i) async.push_back(client.SendAsync(Request("GET", base + "/echo")));
    for (auto& thread : threads) thread.join();
    for (auto& t : async) EXPECT_TRUE(t.Wait(10s));
    // Four threads with ten sends each.
    EXPECT_EQ(ok.load(), 40);
}

TEST_F(HttpClientTest, ConnectStepPinsTheAddressAndKeepsTheHost) {
    auto handler = std::make_shared<SocketsHttpHandler>();
    std::vector<std::string> seen;
    handler->SetConnectCallback([&](const ConnectContext& context, std::stop_token) {
        seen.push_back(context.Host + ":" + std::to_string(context.Port));
        // The step answers with the address to connect to. The name in the URL is not a real host,
        // so the request can only arrive if this address is used.
        return Task<std::string>::FromResult(std::string("127.0.0.1"));
    });
    HttpClient client(handler);
    const std::string host = "svc.example.test:" + std::to_string(port);
    const std::string echoed = Body(Send(client, Request("GET", "http://" + host + "/echo")));
    // The server sees the name and port from the URL, not the address from the connect step.
    EXPECT_NE(echoed.find("Host: " + host + "\n"), std::string::npos) << echoed;
    EXPECT_EQ(seen, std::vector<std::string>{host});
}

TEST_F(HttpClientTest, ConnectStepRunsOncePerNewConnectionAndForEveryRedirectHost) {
    auto handler = std::make_shared<SocketsHttpHandler>();
    std::mutex mutex;
    std::vector<std::string> seen;
    handler->SetConnectCallback([&](const ConnectContext& context, std::stop_token) {
        std::lock_guard lock(mutex);
        seen.push_back(context.Host);
        return Task<std::string>::FromResult(std::string("127.0.0.1"));
    });
    HttpClient client(handler);
    client.DefaultRequestHeaders().Add("Authorization", "Bearer secret");
    const std::string svc = "http://svc.example.test:" + std::to_string(port);
    std::set<std::string> ports;
    for (int i = 0; i < 20; ++i) ports.insert(Body(Send(client, Request("GET", svc + "/port"))));
    EXPECT_EQ(ports.size(), 1u);
    EXPECT_EQ(seen.size(), 1u) << "one connection, one connect step";

    // The server closes: the next request needs a new connection, and so a new connect step.
    Send(client, Request("GET", svc + "/close"));
    Send(client, Request("GET", svc + "/close"));
    // The first /close still uses the kept connection, which the server then ends. The second
    // needs a new one, making two connect steps. That one is closed as well, so the /port request
    // after it makes three.
    EXPECT_EQ(seen.size(), 2u);
    Send(client, Request("GET", svc + "/port"));
    EXPECT_EQ(seen.size(), 3u);

    // A redirect to another host connects through the step too; credentials stay with their host.
    const std::string echoed = Body(Send(client, Request("GET", svc + "/away")));
    EXPECT_NE(echoed.find("Host: other.example.test:" + std::to_string(port) + "\n"), std::string::npos) << echoed;
    // The default header was sent to the first host but must be left out when the redirect leads
    // to another one.
    EXPECT_EQ(echoed.find("Authorization"), std::string::npos) << echoed;
    EXPECT_EQ(seen.back(), "other.example.test");
}

TEST_F(HttpClientTest, ConnectStepFailuresEndTheSend) {
    auto failing = std::make_shared<SocketsHttpHandler>();
    failing->SetConnectCallback([](const ConnectContext&, std::stop_token) -> Task<std::string> {
        throw std::runtime_error("no route");
    });
    try {
        HttpClient(failing).SendAsync(Request("GET", base + "/echo")).Get();
        FAIL();
    } catch (const HttpRequestException& e) {
        // The step throws directly instead of returning a failed task. Its message is kept, while
        // the type becomes the client's own exception with a connection error.
        EXPECT_STREQ(e.what(), "no route");
        EXPECT_EQ(e.Error(), HttpRequestError::ConnectionError);
    }

    // A step that waits for ever is ended by the time-out through its token, and its failure is the outcome.
    struct Pending {
        TaskCompletionSource<std::string> tcs;
        // Holds the registration with the stop token; while it exists, a stop request runs the
        // function. It is optional because the token is known only when the step is called.
        std::optional<std::stop_callback<std::function<void()>>> onStop;
    };
    auto pending = std::make_shared<Pending>();
    auto hanging = std::make_shared<SocketsHttpHandler>();
    // The test owns the pending state and the callbacks hold weak pointers. The stop callback is
    // stored inside that state, so a shared pointer in it would keep the state alive through
    // itself.
    hanging->SetConnectCallback([weak = std::weak_ptr<Pending>(pending)](const ConnectContext&, std::stop_token stop) {
        auto p = weak.lock();
        p->onStop.emplace(stop, std::function<void()>([weak] {
                              if (auto q = weak.lock())
                                  q->tcs.TrySetException(std::make_exception_ptr(HttpRequestException("Operation canceled")));
                          }));
        return p->tcs.GetTask();
    });
    HttpClient client(hanging);
    client.SetTimeout(1000ms);
    auto task = client.SendAsync(Request("GET", base + "/echo"));
    VirtualClock::Instance().Advance(1000ms);
    ASSERT_TRUE(task.Wait(10s));
    // A plain time-out leaves the task canceled. Here the step ended with an exception of its own,
    // so the task is faulted and carries that exception.
    ASSERT_TRUE(task.IsFaulted());
    EXPECT_THROW(task.Result(), HttpRequestException);
}

TEST_F(HttpClientTest, RoutingTableSendsHostNamesToTheLocalServer) {
    // The URL names no port, so the entry is made for port 80, and the real port appears only in
    // the target. The Host header accordingly stays without a port.
    HostRouting::Add("svc.example.test:80", "127.0.0.1:" + std::to_string(port));
    HttpClient client;
    const std::string echoed = Body(Send(client, Request("GET", "http://svc.example.test/echo")));
    EXPECT_NE(echoed.find("Host: svc.example.test\n"), std::string::npos) << echoed;
    // The target has to be a numeric address; a name is refused when the entry is added and not at
    // the first send.
    EXPECT_THROW(HostRouting::Add("svc.example.test", "not-an-ip:1"), std::invalid_argument);
}

TEST_F(HttpClientTest, FollowsRedirectsUnlessToldNotTo) {
    HttpClient client;
    auto post = Request("POST", base + "/redirect");
    post->SetContent(std::make_shared<StringContent>("x"));
    auto followed = Send(client, post);
    EXPECT_EQ(followed->StatusCode(), 200);
    EXPECT_TRUE(Body(followed).starts_with("GET /echo\n")) << Body(followed);  // 302 turns a POST into a GET

    auto handler = std::make_shared<SocketsHttpHandler>();
    handler->SetAllowAutoRedirect(false);
    HttpClient stay(handler);
    auto redirect = Send(stay, Request("GET", base + "/redirect"));
    EXPECT_EQ(redirect->StatusCode(), 302);
    // With redirects switched off the Location value is handed over as the server sent it, still
    // relative.
    EXPECT_EQ(redirect->Headers().GetValues("Location"), std::vector<std::string>{"/echo"});
}

TEST_F(HttpClientTest, SendsThroughTheConfiguredProxy) {
    // A second server plays the proxy, apart from the fixture's own.
    TestServer<> proxy;
    std::string target;
    proxy->Get(R"(.*)", [&](const httplib::Request& req, httplib::Response& res) {
        target = req.target;
        res.set_content("via proxy", "text/plain");
    });
    const int proxyPort = proxy.Start();
    auto handler = std::make_shared<SocketsHttpHandler>();
    handler->SetProxy(std::make_shared<WebProxy>("http://127.0.0.1:" + std::to_string(proxyPort)));
    HttpClient client(handler);
    EXPECT_EQ(Body(Send(client, Request("GET", "http://svc.example.test/x?y=1"))), "via proxy");
    // A plain HTTP request to a proxy carries the full address in its request line, which is how
    // the proxy learns the host. The name itself does not have to resolve.
    EXPECT_EQ(target, "http://svc.example.test/x?y=1");
}

TEST_F(HttpClientTest, ConnectionFailuresAreRequestExceptions) {
    HttpClient client;
    try {
        Send(client, Request("GET", "http://127.0.0.1:" + std::to_string(UnusedPort()) + "/"));
        FAIL();
    } catch (const HttpRequestException& e) {
        // A connection that cannot be made is reported by kind, which sets it apart from a bad
        // reply.
        EXPECT_EQ(e.Error(), HttpRequestError::ConnectionError) << e.what();
    }
}

TEST_F(HttpClientTest, HandlerSettingsAreFixedByTheFirstSend) {
    auto handler = std::make_shared<SocketsHttpHandler>();
    HttpClient client(handler);
    Send(client, Request("GET", base + "/echo"));
    // The freeze concerns the handler. The client's own body limit can still be lowered after a
    // send, as the test of that limit does.
    EXPECT_THROW(handler->SetAutomaticDecompression(DecompressionMethods::All), std::logic_error);
    EXPECT_THROW(client.SetTimeout(0ms), std::out_of_range);
}

TEST_F(HttpClientTest, WebRequestReportsTextStatusAndErrors) {
    auto ok = WebRequest::Get(base + "/echo");
    ok->SetRequestHeader("If-None-Match", "ABC");
    // Wait only ends the waiting. Success, HTTP errors and connection failures are all read from
    // the request object afterwards and are not thrown.
    ok->SendWebRequest().Wait();
    ASSERT_TRUE(ok->IsDone());
    EXPECT_EQ(ok->GetResult(), WebRequest::Result::Success);
    EXPECT_EQ(ok->ResponseCode(), 200);
    EXPECT_NE(ok->Text().find("If-None-Match: ABC\n"), std::string::npos);
    // Several values of one header come back as a single text joined with a comma, and the name
    // matches regardless of case.
    EXPECT_EQ(ok->GetResponseHeader("x-reply"), "r1, r2");

    auto missing = WebRequest::Get(base + "/status/404");
    missing->SendWebRequest().Wait();
    EXPECT_EQ(missing->GetResult(), WebRequest::Result::ProtocolError);
    EXPECT_EQ(missing->Error(), "HTTP/1.1 404 Not Found");
    // An error status still leaves the body of the reply readable.
    EXPECT_EQ(missing->Text(), "x");

    auto refused = WebRequest::Get("http://127.0.0.1:" + std::to_string(UnusedPort()) + "/");
    refused->SendWebRequest().Wait();
    EXPECT_EQ(refused->GetResult(), WebRequest::Result::ConnectionError);
    EXPECT_EQ(refused->Error(), "Cannot connect to destination host");

    auto slow = WebRequest::Get(base + "/hold");
    // The value is in seconds: advancing the clock by 2s below is enough to reach it.
    slow->SetTimeout(2);
    auto done = slow->SendWebRequest();
    ASSERT_TRUE(gate.AwaitArrivals(1));
    VirtualClock::Instance().Advance(2s);
    ASSERT_TRUE(done.Wait(10s));
    // The handler is still waiting at the gate here, so this text comes from the client's time-out
    // and not from a reply. TearDown releases the handler.
    EXPECT_EQ(slow->Error(), "Request timeout");
}

}  // namespace
