// What the emulator checks of a request, its request record, fault injection, TLS and the command line.
#include "EmulatorFixture.h"

#include "emulator/CommandLine.h"
#include "emulator/Gzip.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <filesystem>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;

// The device id is fixed, so repeated logins with this body reach the same account and the account
// count stays at 1.
const std::string kGuestBody =
    Json{{"loginType", "Guest"}, {"credential", R"({"UniqueId":"device-1","guestId":""})"}}.dump();

// One request on a fresh connection; everything the server wrote back until it closed. `error`: the
// errno of a read that failed (0 for an ordered close).
std::string RawPost(int port, const std::string& path, const std::string& body, int* error = nullptr) {
    // A plain socket shows what an HTTP client hides: the header lines as sent, and whether the
    // connection was closed in order or reset.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string out;
    // A failed connect or a short send also returns an empty string and leaves `error` as it was,
    // so a caller sets it to 0 beforehand.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        // "Connection: close" makes the server end the connection after its reply, which is what
        // ends the read loop below. On a kept-alive connection recv would go on waiting.
        const std::string request = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                    "Content-Type: application/json\r\nContent-Length: " +
                                    std::to_string(body.size()) + "\r\n\r\n" + body;
        if (::send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
            char buffer[4096];
            // recv gives 0 when the peer has closed in order and -1 on a failure such as a reset.
            // A reply may come in several pieces, so they are joined until one of the two happens.
            ssize_t n;
            while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) out.append(buffer, static_cast<size_t>(n));
            if (n < 0 && error != nullptr) *error = errno;
        }
    }
    ::close(fd);
    return out;
}

TEST_F(EmulatorTest, RequestsAreCheckedLikeARealServer) {
    struct Case {
        const char* name;
        std::string method, path, body, contentType;
        // An expected error of -1 means that the reply has no "error" member, as in the rows that
        // succeed. Error 1 comes with 400, 405 and 415 alike, so only the status tells those cases
        // apart.
        int status, error;
    } cases[] = {
        {"malformed JSON", "POST", "/UserAuth/Login", "{\"loginType\":", "application/json", 400, 1},
        {"not an object", "POST", "/UserAuth/Login", "[1]", "application/json", 400, 1},
        {"JSON null", "POST", "/UserAuth/Login", "null", "application/json", 400, 1},
        {"no body", "POST", "/UserAuth/Login", "", "application/json", 400, 1},
        {"member of the wrong type", "POST", "/UserAuth/Login", R"({"loginType":"Email","account":5})",
         "application/json", 400, 1},
        {"unknown login type name", "POST", "/UserAuth/Login", R"({"loginType":"Pigeon"})", "application/json", 400, 1},
        {"not JSON content", "POST", "/UserAuth/Login", kGuestBody, "text/plain", 415, 1},
        {"charset parameter", "POST", "/UserAuth/Login", kGuestBody, "application/json; charset=utf-8", 200, -1},
        {"members in another case", "POST", "/UserAuth/Login",
         R"({"LOGINTYPE":"guest","Credential":"{\"uniqueid\":\"d\"}"})", "application/json", 200, -1},
        {"GET of an operation", "GET", "/UserAuth/Login", "", "", 405, 1},
        {"unknown operation", "POST", "/UserAuth/Nothing", "{}", "application/json", 404, 2},
    };
    // The row with members in another case also writes the login type in lower case and leaves out
    // guestId, and still logs in.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer a = c.method == "GET" ? From(Client().Get(c.path))
                                           : PostText(c.path, c.body, {}, c.contentType);
        EXPECT_EQ(a.status, c.status) << a.text;
        EXPECT_EQ(a.Error(), c.error);
    }
}

TEST_F(EmulatorTest, GzipRequestBodiesAreDecodedAndRecorded) {
    httplib::Headers gzip{{"Content-Encoding", "gzip"}};
    // The body is compressed here and the header set by hand, so both reach the server as given.
    const Answer a = From(Client().Post("/UserAuth/Login", gzip, emulator::GzipCompress(kGuestBody), "application/json"));
    EXPECT_EQ(a.status, 200) << a.text;
    auto recorded = Server().Requests().Last();
    // Last can come back empty, so the test stops here before it is dereferenced.
    ASSERT_TRUE(recorded);
    // The record keeps the decoded body but the headers as they were sent, so Content-Encoding
    // still says gzip.
    EXPECT_EQ(recorded->body, kGuestBody);
    EXPECT_EQ(recorded->Header("content-encoding"), "gzip");

    // A body that is not the gzip it claims to be never reaches the service, but is on the record.
    const Answer bad = From(Client().Post("/UserAuth/Login", gzip, kGuestBody, "application/json"));
    EXPECT_EQ(bad.status, 400);
    EXPECT_EQ(bad.Error(), 1);
    EXPECT_EQ(Server().Requests().CountForPath("/UserAuth/Login"), 2u);
    EXPECT_EQ(Server().Accounts().AccountCount(), 1u);
}

TEST_F(EmulatorTest, TheRecordHoldsMethodPathHeadersAndBodyOfEveryRequest) {
    // Headers is a multimap, so X-Extra really goes out twice, and the record must keep both
    // lines.
    httplib::Headers headers{{"Accept", "application/json"}, {"Accept-Encoding", "gzip"}, {"X-Extra", "1"},
                             {"X-Extra", "2"}};
    Client().Post("/UserAuth/Login", headers, kGuestBody, "application/json");
    // The token is made up: this test looks at the record and not at the answers.
    PostText("/UserProfile/Logout", "", "tok", "application/json; charset=utf-8");
    Client().Get("/Time/UtcNow");

    const auto all = Server().Requests().All();
    // The entries are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].method, "POST");
    EXPECT_EQ(all[0].path, "/UserAuth/Login");
    EXPECT_EQ(all[0].body, kGuestBody);
    // Sent as "Accept" and looked up in lower case: header names match without regard to case.
    EXPECT_EQ(all[0].Header("accept"), "application/json");
    EXPECT_EQ(all[0].Header("Accept-Encoding"), "gzip");
    EXPECT_EQ(all[0].Header("Content-Type"), "application/json");
    EXPECT_EQ(all[0].HeaderCount("X-Extra"), 2u);
    // cpp-httplib's server can add entries like these to a request's headers; the record is to
    // hold only what the client sent.
    EXPECT_FALSE(all[0].HasHeader("REMOTE_ADDR"));
    EXPECT_FALSE(all[0].HasHeader("LOCAL_PORT"));
    EXPECT_EQ(all[1].body, "");
    EXPECT_EQ(all[1].Header("Authorization"), "Bearer tok");
    EXPECT_EQ(all[1].Header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(all[2].method, "GET");
    EXPECT_EQ(Server().Requests().ForPath("/UserProfile/Logout").size(), 1u);

    Server().Requests().Clear();
    EXPECT_EQ(Server().Requests().Count(), 0u);
}

TEST_F(EmulatorTest, RepliesArePlainEvenWhenTheClientAcceptsGzip) {
    // With decompression on, the client would unpack a gzip reply silently and the test could not
    // tell the difference.
    Client().set_decompress(false);
    const Answer a = From(Client().Post("/UserAuth/Login", {{"Accept-Encoding", "gzip"}}, kGuestBody, "application/json"));
    EXPECT_EQ(a.status, 200);
    EXPECT_FALSE(a.headers.count("Content-Encoding"));
    EXPECT_TRUE(a.body.is_object());
}

TEST_F(EmulatorTest, FixedAnswersReplaceTheServiceForTheirCount) {
    // A fault with a status answers in place of the service. This one holds for two requests and
    // is then used up, so the third login is a real one.
    emulator::Fault fault;
    fault.status = 500;
    fault.body = "boom";
    fault.contentType = "text/plain";
    fault.times = 2;
    Server().Faults().Set("/UserAuth/Login", fault);

    for (int i = 0; i < 2; ++i) {
        const Answer a = PostText("/UserAuth/Login", kGuestBody);
        EXPECT_EQ(a.status, 500);
        EXPECT_EQ(a.text, "boom");
        EXPECT_EQ(a.Header("Content-Type"), "text/plain");
    }
    EXPECT_EQ(PostText("/UserAuth/Login", kGuestBody).status, 200);
    EXPECT_EQ(Server().Accounts().AccountCount(), 1u);

    // Empty bodies, statuses the service never uses and paths it does not serve.
    Server().Faults().Set("/UserAuth/Login", emulator::Fault::Answer(200));
    const Answer empty = PostText("/UserAuth/Login", kGuestBody);
    EXPECT_EQ(empty.status, 200);
    EXPECT_EQ(empty.text, "");
    // An answer without a body carries no content type either.
    EXPECT_FALSE(empty.headers.count("Content-Type"));
    Server().Faults().Set("/Time/UtcNow", emulator::Fault::Answer(302, "moved"));
    EXPECT_EQ(From(Client().Get("/Time/UtcNow")).status, 302);
    // "*" covers paths that have no fault of their own. The profile request gets 204, while login
    // still has the empty 200 set above, which was given no count and has not run out.
    Server().Faults().Set("*", emulator::Fault::Answer(204));
    EXPECT_EQ(Post("/UserProfile/GetUserProfile", Json::object()).status, 204);
    EXPECT_EQ(PostText("/UserAuth/Login", kGuestBody).status, 200);  // its own fault comes first
    Server().Faults().ClearAll();
    // A session in the body shows that the service itself is answering again, so ClearAll took
    // away the faults of single paths as well as "*".
    EXPECT_EQ(PostText("/UserAuth/Login", kGuestBody).body["session"]["uid"], "100001");
}

TEST_F(EmulatorTest, HeadersAndGzipDecorateTheRealAnswer) {
    // No status or body is set, so the service still answers and the fault only changes how the
    // reply is sent.
    emulator::Fault fault;
    fault.gzipReply = true;
    fault.traceId = "trace-1";
    // Each value becomes a header line of its own, which is why two Retry-After lines are counted
    // below.
    fault.retryAfter = {"5", "7"};
    fault.headers = {{"X-Other", "yes"}};
    Server().Faults().Set("/UserAuth/Login", fault);

    Client().set_decompress(false);
    const Answer raw = PostText("/UserAuth/Login", kGuestBody);
    EXPECT_EQ(raw.status, 200);
    EXPECT_EQ(raw.Header("Content-Encoding"), "gzip");
    EXPECT_EQ(raw.Header("x-trace-id"), "trace-1");
    EXPECT_EQ(raw.headers.count("Retry-After"), 2u);
    EXPECT_EQ(raw.Header("X-Other"), "yes");
    // The text is still gzip data here, so it does not parse as JSON.
    EXPECT_TRUE(raw.body.is_discarded());

    // The same fault is still in force; only the client changes, and the unpacked body turns out
    // to be the real login.
    Client().set_decompress(true);
    const Answer decoded = PostText("/UserAuth/Login", kGuestBody);
    EXPECT_EQ(decoded.body["session"]["uid"], "100001");

    auto limited429 = emulator::Fault::Answer(429, R"({"error":33})");
    // An empty trace id still has to produce a header line, with nothing after the colon.
    limited429.traceId = "";
    // Set replaces the fault that the path had, whereas Add, used further down, puts one behind
    // it.
    Server().Faults().Set("/UserAuth/Login", limited429);
    const Answer limited = PostText("/UserAuth/Login", kGuestBody);
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(limited.Error(), 33);
    // cpp-httplib's client drops empty header values, so read this one off the wire.
    const std::string wire = RawPost(Server().Port(), "/UserAuth/Login", kGuestBody);
    // Searching backwards from position 0 can only match at the start, so this tests how the reply
    // begins.
    EXPECT_EQ(wire.rfind("HTTP/1.1 429", 0), 0u) << wire;
    EXPECT_NE(wire.find("\r\nx-trace-id: \r\n"), std::string::npos) << wire;
}

TEST_F(EmulatorTest, DelayedAnswersOutlastShortClientTimeouts) {
    Server().Faults().Set("/UserAuth/Login", emulator::Fault::Delayed(2s, 1));
    // The arguments are seconds and microseconds: 200 * 1000 is 200 ms, a tenth of the 2 s delay,
    // so the client gives up first and the status stays 0.
    Client().set_read_timeout(0, 200 * 1000);
    EXPECT_EQ(PostText("/UserAuth/Login", kGuestBody).status, 0);
    // Stopping ends the pending wait at once; the next emulator answers normally.
    Start(Options());
    // Start also made a new client, so the short timeout is gone along with the delayed fault.
    EXPECT_EQ(PostText("/UserAuth/Login", kGuestBody).status, 200);
}

TEST_F(EmulatorTest, RequestBodiesAboveTheLimitAreRefused) {
    auto options = Options();
    // 65536 bytes. The body below is 102437 bytes, so it is over the limit in each of the three
    // ways it is sent.
    options.maxRequestBody = 64 << 10;
    Start(options);
    const std::string big = R"({"loginType":"Guest","credential":")" + std::string(100 << 10, 'a') + R"("})";
    httplib::Headers gzip{{"Content-Encoding", "gzip"}};
    struct Case {
        const char* name;
        // Held as a function so that each request is sent inside the loop, after the checks of the
        // one before.
        std::function<httplib::Result()> send;
    };
    const std::vector<Case> cases = {
        {"declared length", [&] { return Client().Post("/UserAuth/Login", big, "application/json"); }},
        // Small on the wire, large once decoded.
        {"gzip", [&] { return Client().Post("/UserAuth/Login", gzip, emulator::GzipCompress(big), "application/json"); }},
        {"chunked", [&] {
             // A content provider without a length makes the client send chunks, so the server
             // learns the size only while reading.
             return Client().Post("/UserAuth/Login", [&](size_t offset, httplib::DataSink& sink) {
                 // At most 16384 bytes a call: six full pieces make 98304, and a seventh would
                 // carry the remaining 4133.
                 if (offset < big.size()) sink.write(big.data() + offset, std::min<size_t>(16 << 10, big.size() - offset));
                 else sink.done();
                 // Returning false would make the client cancel the request.
                 return true;
             }, "application/json");
         }},
    };
    for (const auto& c : cases) {
        const Answer a = From(c.send());
        EXPECT_EQ(a.status, 413) << c.name;
        EXPECT_EQ(a.Error(), 1) << c.name;
        EXPECT_EQ(Server().Accounts().AccountCount(), 0u);
    }
    // Refused requests are on the record as well.
    EXPECT_EQ(Server().Requests().CountForPath("/UserAuth/Login"), cases.size());
    EXPECT_EQ(PostText("/UserAuth/Login", kGuestBody).status, 200);
}

TEST_F(EmulatorTest, DroppedConnectionsGiveNoReply) {
    Server().Faults().Set("/UserAuth/Login", emulator::Fault::Dropped(1));
    // The raw result is kept because it converts to false when no reply came, which an Answer
    // shows only as status 0.
    const auto r = Client().Post("/UserAuth/Login", kGuestBody, "application/json");
    EXPECT_FALSE(r);
    // The request was received and recorded before the connection was dropped.
    EXPECT_EQ(Server().Requests().CountForPath("/UserAuth/Login"), 1u);
    EXPECT_EQ(PostText("/UserAuth/Login", kGuestBody).status, 200);
    EXPECT_EQ(Server().Accounts().AccountCount(), 1u);
}

TEST_F(EmulatorTest, ServedFaultsActThenLoseTheReplyInTurn) {
    Server().Faults().Set("/UserAuth/Login", emulator::Fault::ServedThenReset(1));
    // Add queues behind the fault set above, so the first request ends in a reset and the second
    // in an ordered close.
    Server().Faults().Add("/UserAuth/Login", emulator::Fault::ServedThenDropped(1));
    int error = 0;
    EXPECT_EQ(RawPost(Server().Port(), "/UserAuth/Login", kGuestBody, &error), "");
    EXPECT_EQ(error, ECONNRESET);
    // RawPost writes `error` only when a read fails, so the ECONNRESET has to be cleared before
    // the next call.
    error = 0;
    EXPECT_EQ(RawPost(Server().Port(), "/UserAuth/Login", kGuestBody, &error), "");
    EXPECT_EQ(error, 0) << "closed in order";
    // Checked before any login has been answered, so the account can only come from the requests
    // whose replies were lost.
    EXPECT_EQ(Server().Accounts().AccountCount(), 1u) << "the service acted";
    EXPECT_EQ(PostText("/UserAuth/Login", kGuestBody).status, 200);
    EXPECT_EQ(Server().Requests().CountForPath("/UserAuth/Login"), 3u);
}

TEST_F(EmulatorTest, ManyConcurrentKeepAliveClients) {
    constexpr int kClients = 32, kEach = 10;
    std::vector<std::thread> threads;
    std::atomic<int> ok{0};
    std::mutex failuresMutex;
    std::vector<std::string> failures;
    for (int t = 0; t < kClients; ++t) {
        // t is copied because the loop goes on changing it; the rest is captured by reference and
        // outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            httplib::Client client(Server().BaseUrl());
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            for (int i = 0; i < kEach; ++i) {
                // Each client logs in ten times under one device id, "d0" to "d31".
                const std::string body =
                    Json{{"loginType", "Guest"}, {"credential", Json{{"UniqueId", "d" + std::to_string(t)}}.dump()}}.dump();
                auto r = client.Post("/UserAuth/Login", body, "application/json");
                if (r && r->status == 200) {
                    ++ok;
                } else {
                    // Several threads may add a failure at once; the counter needs no lock because
                    // it is atomic.
                    std::lock_guard lock(failuresMutex);
                    failures.push_back(r ? "status " + std::to_string(r->status) : httplib::to_string(r.error()));
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(ok.load(), kClients * kEach) << (failures.empty() ? "" : failures.front());
    EXPECT_EQ(Server().Requests().Count(), static_cast<size_t>(kClients * kEach));
    // A device keeps its account, but each login opens another session: 32 accounts and 32 * 10 =
    // 320 sessions.
    EXPECT_EQ(Server().Accounts().AccountCount(), static_cast<size_t>(kClients));
    EXPECT_EQ(Server().Accounts().SessionCount(), static_cast<size_t>(kClients * kEach));
}

// A self-signed certificate for 127.0.0.1, written as PEM files.
struct TestCertificate {
    std::filesystem::path dir, cert, key;
    TestCertificate() {
        // The process id keeps test programs that run side by side out of each other's folder.
        dir = std::filesystem::temp_directory_path() / ("emulator-" + std::to_string(::getpid()) + "-tls");
        std::filesystem::create_directories(dir);
        cert = dir / "cert.pem";
        key = dir / "key.pem";
        EVP_PKEY* pkey = EVP_EC_gen("P-256");
        X509* x = X509_new();
        // The version field counts from zero, so 2 means X.509 v3, the version that allows
        // extensions.
        X509_set_version(x, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
        // Valid from an hour ago until an hour from now.
        X509_gmtime_adj(X509_getm_notBefore(x), -3600);
        X509_gmtime_adj(X509_getm_notAfter(x), 3600);
        X509_set_pubkey(x, pkey);
        X509_NAME* name = X509_get_subject_name(x);
        // The first -1 has the length taken from the string, the second appends the entry at the
        // end of the name.
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        // Issuer and subject are the same, so the certificate can be its own authority when a
        // client verifies it.
        X509_set_issuer_name(x, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
        // A client that connects to an IP address looks for it among the alternative names, so the
        // common name is not enough.
        X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1");
        X509_add_ext(x, san, -1);
        // X509_add_ext stores a copy, so this one still has to be freed.
        X509_EXTENSION_free(san);
        // The signature covers the fields set above, so it has to come after them.
        X509_sign(x, pkey, EVP_sha256());
        FILE* f = fopen(cert.c_str(), "w");
        PEM_write_X509(f, x);
        fclose(f);
        f = fopen(key.c_str(), "w");
        // Without a cipher or password the key is written in the clear, so the server can load it
        // without asking for one.
        PEM_write_PrivateKey(f, pkey, nullptr, nullptr, 0, nullptr, nullptr);
        fclose(f);
        X509_free(x);
        EVP_PKEY_free(pkey);
    }
    // Deletes the files, so the object has to stay in scope as long as a server may still need to
    // load them.
    ~TestCertificate() { std::filesystem::remove_all(dir); }
};

TEST_F(EmulatorTest, ServesHttpsWithTheGivenCertificate) {
    TestCertificate certificate;
    auto options = Options();
    options.certFile = certificate.cert.string();
    options.keyFile = certificate.key.string();
    Start(options);
    EXPECT_TRUE(Server().IsSecure());
    ASSERT_EQ(Server().BaseUrl().rfind("https://127.0.0.1:", 0), 0u);

    httplib::SSLClient client("127.0.0.1", Server().Port());
    // This certificate is the only authority the client is given, so with verification on the
    // request succeeds only if the server presents it.
    client.set_ca_cert_path(certificate.cert.string());
    client.enable_server_certificate_verification(true);
    const Answer a = From(client.Post("/UserAuth/Login", kGuestBody, "application/json"));
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body["isNewUser"], true);

    // Faults work over TLS in the same way.
    Server().Faults().Set("/UserAuth/Login", emulator::Fault::Dropped());
    EXPECT_FALSE(client.Post("/UserAuth/Login", kGuestBody, "application/json"));

    auto halfConfigured = Options();
    // A certificate without its key is refused with an exception; the server does not fall back to
    // plain HTTP.
    halfConfigured.certFile = certificate.cert.string();
    EXPECT_THROW(emulator::Emulator(halfConfigured).Start(), std::invalid_argument);
}

TEST(EmulatorCommandLine, ParsesItsFlags) {
    // --test-mode takes no value, so the --code after it must be read as the next flag.
    const auto full = emulator::ParseCommandLine(
        {"--port", "8081", "--state", "s.db", "--cert", "c.pem", "--key", "k.pem", "--test-mode", "--code", "4242"});
    EXPECT_EQ(full.error, "");
    EXPECT_EQ(full.options.port, 8081);
    EXPECT_EQ(full.options.stateFile, "s.db");
    EXPECT_EQ(full.options.certFile, "c.pem");
    EXPECT_EQ(full.options.keyFile, "k.pem");
    EXPECT_TRUE(full.options.testMode);
    EXPECT_EQ(full.options.testCode, "4242");

    const auto defaults = emulator::ParseCommandLine({});
    EXPECT_EQ(defaults.error, "");
    // Port 0 lets the system choose a free port.
    EXPECT_EQ(defaults.options.port, 0);
    EXPECT_FALSE(defaults.options.testMode);

    // A missing value, a port that is no number, one above 65535, a certificate without a key, a
    // code with a letter in it, and a flag that is not accepted.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"--port"}, {"--port", "x"}, {"--port", "70000"}, {"--cert", "c.pem"}, {"--code", "12a"}, {"--host", "0"}}) {
        EXPECT_NE(emulator::ParseCommandLine(bad).error, "") << bad[0];
    }
    EXPECT_TRUE(emulator::ParseCommandLine({"--help"}).help);
}

}  // namespace
