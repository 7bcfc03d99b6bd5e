/*
 * Runs LogCollector against an HTTP server on the loopback address and compares the posts that
 * server records with the lines fed in. Lines enter through a listener captured from a scripted
 * Java reader or, when no reader is registered, through the engine log. Waiting on Flush brings
 * the upload to its end before the posts are read. The fixture swaps the collector's pause for a
 * recorder and the minute limit is driven by a virtual clock, so neither costs real time. Java
 * registry state is shared by the whole process, so it is reset around each test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "android/JavaRegistry.h"
#include "android/JavaVm.h"
#include "LogSecretSpellings.h"
#include "android/ScriptedFake.h"
#include "corekit/Utils/LogCollect/LogCollector.h"
#include "corekit/Utils/LogCollect/LogcatListener.h"
#include "engine/Debug.h"
#include "platform/net/TestServer.h"
#include "task/MainThreadDispatcher.h"
#include "task/VirtualClock.h"

using namespace CoreKit::Util;
using namespace std::chrono_literals;

namespace {

// The handler fills this by position, so the order of the fields must match its braces. A header
// missing from the request is stored as an empty string.
struct Posted {
    std::string logId, sessionId, contentType, contentEncoding, body;
};

using Reply = std::pair<int, std::string>;  // status, body

// A log server that records every post and answers from a script ({"err":0} once it runs out).
class LogServer {
public:
    LogServer() {
        server_->Post("/log", [this](const httplib::Request& req, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            // Counted before the hold while the post is stored after it, so AwaitArrivals can
            // report a request that Posts does not show yet.
            ++arrived_;
            changed_.notify_all();
            // Waiting gives up the mutex, which lets the test call the other methods while a post
            // is held. Without a hold the condition is true at once; the 30 seconds keep a
            // forgotten Release from blocking the server for good.
            changed_.wait_for(lock, 30s, [this] { return !holding_; });
            posts_.push_back({req.get_header_value("LOG-ID"), req.get_header_value("SESSION-ID"),
                              req.get_header_value("Content-Type"), req.get_header_value("Content-Encoding"), req.body});
            Reply reply{200, R"({"err":0,"msg":""})"};
            if (!script_.empty()) {
                reply = script_.front();
                script_.pop_front();
            }
            res.status = reply.first;
            res.set_content(reply.second, "application/json");
        });
        port_ = server_.Start();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/log"; }
    void Script(std::vector<Reply> replies) {
        // Replaces whatever is left of an earlier script instead of adding to it.
        std::lock_guard lock(mutex_);
        script_.assign(replies.begin(), replies.end());
    }
    // Posts wait at the server until Release.
    void Hold() {
        std::lock_guard lock(mutex_);
        holding_ = true;
    }
    void Release() {
        std::lock_guard lock(mutex_);
        holding_ = false;
        changed_.notify_all();
    }
    // The count runs from the server's creation, not from the last Hold. Returns false if too few
    // posts arrive within 30 seconds.
    bool AwaitArrivals(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 30s, [&] { return arrived_ >= count; });
    }
    std::vector<Posted> Posts() {
        std::lock_guard lock(mutex_);
        return posts_;
    }

private:
    TestServer<> server_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    int arrived_ = 0;
    bool holding_ = false;
    std::vector<Posted> posts_;
    std::deque<Reply> script_;
};

// Splits at each newline and keeps what follows the last one, so "a\nb" gives two entries, a
// trailing newline adds an empty entry, and an empty body gives one empty entry.
std::vector<std::string> Lines(const std::string& body) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = body.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(body.substr(start, end - start));
    lines.push_back(body.substr(start));
    return lines;
}

class LogCollectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::MainThreadDispatcher::Instance().SetMainThread();
        android::JavaRegistry::Instance().Reset();
        android::JavaVm::Reset();
        baseline_ = android::JavaRegistry::LiveReferences();
    }
    void TearDown() override {
        // The collector goes first, so that references it holds do not count against the baseline
        // below.
        collector.reset();
        android::JavaRegistry::Instance().Reset();
        EXPECT_EQ(android::JavaRegistry::LiveReferences(), baseline_) << "a Java handle was not released";
    }

    LogCollector& Make() {
        LogCollector::Options options;
        // Returns a finished task, so a retry goes on without sleeping. Tests read the recorded
        // values without this lock, and so do it after waiting on the flush.
        options.pause = [this](std::int64_t ms) {
            std::lock_guard lock(pauseMutex_);
            pauses.push_back(ms);
            return platform::Task<void>::CompletedTask();
        };
        collector = std::make_unique<LogCollector>(std::move(options));
        return *collector;
    }

    // The app's Java log reader; its "Start" hands over the listener that lines are delivered to.
    std::shared_ptr<android::ScriptedFake> FakeReader(bool canRead) {
        auto fake = android::ScriptedFake::Register(LogcatListener::kCollectorClass);
        fake->Answer("canReadFromLogcat", android::JavaValue(canRead));
        // Each "Start" overwrites the captured listener, so Deliver talks to the latest one.
        fake->AnswerWith("Start", [this](const android::JavaArgs& args) {
            listener_ = args.at(0).AsObject();
            return android::JavaValue();
        });
        return fake;
    }
    // Needs a collector that was started with the fake reader; before that there is no listener to
    // invoke.
    void Deliver(const std::string& line) { listener_->Invoke("OnLogReceived", {android::JavaValue(line)}); }

    // Starts a collector reading "logcat" lines for `url`.
    LogCollector& StartFromLogcat(const std::string& url) {
        // Must be registered before Start, since without a reader the collector takes its lines
        // from the engine log.
        reader = FakeReader(true);
        Make().Start(url, "s-1");
        return *collector;
    }

    LogServer server;  // outlives the collector, so no connection of it is left open at the server's end
    std::unique_ptr<LogCollector> collector;
    std::shared_ptr<android::ScriptedFake> reader;
    std::vector<std::int64_t> pauses;

private:
    std::mutex pauseMutex_;
    std::shared_ptr<android::FakeObject> listener_;
    int baseline_ = 0;
};

TEST_F(LogCollectorTest, FlushesPastFiveHundredLinesOrAMinute) {
    LogCollector& c = StartFromLogcat(server.Url());
    c.Start(server.Url(), "s-1");  // a second start subscribes once
    ASSERT_EQ(reader->CountOf("Start"), 2);
    const android::JavaArgs startArgs = reader->CallsTo("Start").back();
    EXPECT_EQ(startArgs.at(0).AsObject()->ClassName(), LogcatListener::kListenerInterface);
    EXPECT_TRUE(startArgs.at(1).IsNull());

    // Counts from 0 to 500 inclusive, which makes 501 lines, one past the limit.
    for (int i = 0; i <= 500; ++i) Deliver("line " + std::to_string(i));
    c.Flush().Wait();  // the flush the 501st line started
    auto posts = server.Posts();
    ASSERT_EQ(posts.size(), 1u);
    const auto lines = Lines(posts[0].body);
    ASSERT_EQ(lines.size(), 501u);
    EXPECT_EQ(lines.front(), "line 0");
    EXPECT_EQ(lines.back(), "line 500");

    auto& clock = platform::VirtualClock::Instance();
    // At 60,000 ms "a" must stay buffered, and at 60,001 ms "b" may set off the upload. Had "a"
    // gone out by itself, the second body would not be "a\nb".
    clock.Advance(60s);
    Deliver("a");  // exactly a minute: not yet
    clock.Advance(1ms);
    Deliver("b");
    c.Flush().Wait();
    posts = server.Posts();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[1].body, "a\nb");

    c.Stop();
    EXPECT_GE(reader->CountOf("Stop"), 1);
    // The fixture still holds the listener after Stop, so this line does reach it and has to be
    // dropped there or later.
    Deliver("after stop");
    c.Flush().Wait();
    EXPECT_EQ(server.Posts().size(), 2u);
}

TEST_F(LogCollectorTest, BodiesFrom500BytesAreGzipped) {
    LogCollector& c = StartFromLogcat(server.Url());
    // The two sizes sit on either side of the threshold. A single line is sent without a newline,
    // so its length is the body's length.
    for (const auto& [size, gzip] : {std::pair{499u, false}, std::pair{500u, true}}) {
        const std::string line(size, 'x');
        Deliver(line);
        c.Flush().Wait();
        const Posted post = server.Posts().back();
        EXPECT_EQ(post.contentEncoding, gzip ? "gzip" : "") << size;
        EXPECT_EQ(post.body, line) << size;  // the test server decodes gzip bodies
        EXPECT_EQ(post.contentType, "text/plain");
    }
}

TEST_F(LogCollectorTest, BatchesAreNumberedAndARetryKeepsItsNumber) {
    // The second reply is empty, so "two" is posted again under number 2 and takes the third
    // reply. "three" then gets the default answer, giving 1, 2, 2, 3.
    server.Script({{200, R"({"err":0})"}, {200, ""}, {200, R"({"err":0})"}});
    LogCollector& c = StartFromLogcat(server.Url());
    for (const char* line : {"one", "two", "three"}) {
        Deliver(line);
        c.Flush().Wait();
    }
    std::vector<std::string> ids, bodies;
    for (const Posted& p : server.Posts()) {
        ids.push_back(p.logId);
        bodies.push_back(p.body);
        EXPECT_EQ(p.sessionId, "s-1");
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"1", "2", "2", "3"}));
    EXPECT_EQ(bodies, (std::vector<std::string>{"one", "two", "two", "three"}));
    EXPECT_TRUE(pauses.empty()) << "an empty reply is tried again at once";
}

TEST_F(LogCollectorTest, AFlushWhileOneRunsLeavesItsLinesForLater) {
    LogCollector& c = StartFromLogcat(server.Url());
    server.Hold();
    Deliver("one");
    const auto first = c.Flush();
    // Makes sure the first batch has already left, so that "two" cannot join it.
    ASSERT_TRUE(server.AwaitArrivals(1));
    Deliver("two");
    const auto second = c.Flush();  // does nothing but wait for the running upload
    // Has to come before the waits, which would otherwise block until the server's hold times out.
    server.Release();
    first.Wait();
    second.Wait();
    ASSERT_EQ(server.Posts().size(), 1u);
    EXPECT_EQ(server.Posts()[0].body, "one");

    c.Flush().Wait();
    const auto posts = server.Posts();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[1].body, "two");
    EXPECT_EQ(posts[1].logId, "2");
}

TEST_F(LogCollectorTest, ServerAnswersEndTheUploadOnceEach) {
    struct Case {
        const char* name;
        std::vector<Reply> replies;
        std::size_t posts;
        std::string line;  // the one line printed, or empty for none
    };
    // For a 500 the printed number and text come from the HTTP status, not from the body "oops".
    // An empty body, a blank and "null" all count as empty replies, and the third one gives the
    // batch up.
    const Case cases[] = {
        {"accepted", {{200, R"({"err":0,"msg":"ok"})"}}, 1, ""},
        {"refused", {{200, R"({"err":5,"msg":"bad"})"}}, 1, "failed post to log server, err 5: bad"},
        {"server error", {{500, "oops"}}, 1, "failed post to log server, err 500: Internal Server Error"},
        {"three empty replies", {{200, ""}, {200, " "}, {200, "null"}}, 3, "Failed to upload log 1 to {url}/s-1, log Lost"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogServer server;  // a fresh one per case: batch numbers start again with the collector
        server.Script(c.replies);
        LogCollector& lc = StartFromLogcat(server.Url());
        engine::LogCapture log;
        Deliver("x");
        lc.Flush().Wait();
        EXPECT_EQ(server.Posts().size(), c.posts);
        std::string expected = c.line;
        // The port is known only at run time, so the five characters of the placeholder are
        // replaced here.
        if (auto at = expected.find("{url}"); at != std::string::npos) expected.replace(at, 5, server.Url());
        EXPECT_EQ(log.Messages(engine::LogType::Log), expected.empty() ? std::vector<std::string>{} : std::vector{expected});
        EXPECT_TRUE(pauses.empty());
        // Ends the collector while this round's server still exists; the server goes away at the
        // end of the loop body.
        collector.reset();
    }
}

TEST_F(LogCollectorTest, ConnectFailuresPauseThenLoseTheBatch) {
    int port = 0;
    {
        TestServer<> closed;
        port = closed.Start();
    }  // nothing listens there any more
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/log";
    LogCollector& c = StartFromLogcat(url);
    engine::LogCapture log;
    Deliver("x");
    c.Flush().Wait();
    // Unlike empty replies, failed connections do pause, each time 113 ms longer than the last:
    // 339, 452, 565.
    EXPECT_EQ(pauses, (std::vector<std::int64_t>{339, 452, 565}));
    EXPECT_EQ(log.Messages(engine::LogType::Log), std::vector<std::string>{"Failed to upload log 1 to " + url + "/s-1, log Lost"});
}

TEST_F(LogCollectorTest, NoSpellingOfASecretReachesTheServer) {
    LogCollector& c = StartFromLogcat(server.Url());
    std::string expected;
    // The whole table must fit into one batch, so it has to stay within the 500 lines that can
    // wait without an upload.
    for (const auto& spelling : corekit_test::kSecretSpellings) {
        Deliver(std::string(spelling.line));
        expected += (expected.empty() ? "" : "\n") + std::string(spelling.masked);
    }
    c.Flush().Wait();
    const auto posts = server.Posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].body, expected);
    // Checked apart from the comparison above, which would still pass if a masked entry in the
    // table contained the secret itself.
    EXPECT_EQ(posts[0].body.find("s3cr3t"), std::string::npos);
}

TEST_F(LogCollectorTest, EngineLogLinesAreFormattedAndMasked) {
    LogCollector& c = Make();  // no Java reader in this app: the engine log is the source
    c.Start(server.Url(), "s-2");
    engine::Debug::Log("Authorization: Bearer sekrit-123");
    // An error keeps its stack trace as a separate line, while the plain message below loses its
    // trace. Three log calls and one label therefore make five lines.
    engine::Debug::LogMessage(engine::LogType::Error, "boom", "at Foo()");
    engine::Debug::LogMessage(engine::LogType::Log, "plain", "ignored trace");
    c.Label("mark");
    c.Flush().Wait();

    const auto posts = server.Posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].body.find("sekrit"), std::string::npos);
    const auto lines = Lines(posts[0].body);
    ASSERT_EQ(lines.size(), 5u);
    const std::string head = R"(^\[\d+\] \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d )";
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(head + R"(I Authorization: \*\*\*$)"))) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(head + "E boom$"))) << lines[1];
    EXPECT_EQ(lines[2], "at Foo()");
    EXPECT_TRUE(std::regex_match(lines[3], std::regex(head + "I plain$"))) << lines[3];
    EXPECT_TRUE(std::regex_match(lines[4], std::regex(head + "L mark$"))) << lines[4];
}

}  // namespace
