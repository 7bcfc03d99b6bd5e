/*
 * Runs HTTPS requests against loopback servers and checks which certificates are accepted, refused
 * or reported. A certificate tree is issued once and written to files; servers load the chains and
 * keys, and handlers load a root as their CA file. HostRouting sends the name api.example.test to
 * the local port, after which the platform's verdict or a recording callback decides the
 * handshake. Tests then compare the server's view (Host header, server name) with the callback's
 * (chain, errors, context). Routes and the web request settings outlive a single test, so they are
 * reset before the next one.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "TestCertificates.h"
#include "TestServer.h"
#include "net/HostRouting.h"
#include "net/HttpClient.h"
#include "net/HttpRequestException.h"
#include "net/SocketsHttpHandler.h"
#include "net/WebRequest.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {

using testcerts::Issue;
using testcerts::Issued;
using testcerts::kDay;

// Three separate roots: one with a valid chain, one that has expired above certificates still in
// date, and one that signed neither chain. The files feed servers and handlers, while the Issued
// objects stay in memory so tests can compare thumbprints.
struct Pki {
    std::filesystem::path dir;
    Issued root, intermediate, leaf;                       // a clean chain
    Issued expiredRoot, underExpired, leafUnderExpired;    // the root's validity has ended
    Issued otherRoot;

    Pki() {
        // mkdtemp overwrites the X characters in place, so this has to be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/netpkiXXXXXX";
        dir = mkdtemp(tmpl);
        // An issuer must exist before what it signs, hence the order. Lifetimes shrink down the
        // chain (30, 20, then 10 days), so no certificate outlasts its issuer.
        root = Issue("Test Root", nullptr, true, -kDay, 30 * kDay);
        intermediate = Issue("Test Intermediate", &root, true, -kDay, 20 * kDay);
        leaf = Issue("api.example.test", &intermediate, false, -kDay, 10 * kDay, "api.example.test");
        // Valid from 30 days ago until yesterday. The two certificates below it start yesterday
        // and are still in date, which leaves the root as the only expired link.
        expiredRoot = Issue("Expired Root", nullptr, true, -30 * kDay, -kDay);
        underExpired = Issue("Intermediate Of Expired", &expiredRoot, true, -kDay, 20 * kDay);
        leafUnderExpired = Issue("api.example.test", &underExpired, false, -kDay, 10 * kDay, "api.example.test");
        otherRoot = Issue("Other Root", nullptr, true, -kDay, 30 * kDay);
        Write("root.pem", root.Pem());
        // The leaf goes first because OpenSSL takes the first certificate in a chain file as the
        // server's own. The root is left out, so the client has to find it in its CA file.
        Write("chain.pem", leaf.Pem() + intermediate.Pem());
        Write("leaf.key", leaf.KeyPem());
        Write("expired-root.pem", expiredRoot.Pem());
        Write("expired-chain.pem", leafUnderExpired.Pem() + underExpired.Pem());
        Write("expired-leaf.key", leafUnderExpired.KeyPem());
        Write("other-root.pem", otherRoot.Pem());
    }
    ~Pki() {
        // Each Issued member is released by hand here, so a new one must be added to this list as
        // well.
        for (auto* i : {&root, &intermediate, &leaf, &expiredRoot, &underExpired, &leafUnderExpired, &otherRoot}) i->Free();
        std::filesystem::remove_all(dir);
    }
    std::string Path(const char* name) const { return (dir / name).string(); }
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // server or handler opens it.
    void Write(const char* name, const std::string& text) const { std::ofstream(dir / name) << text; }
};

// Built on first use and shared by the tests that follow. The directory is removed when the static
// is destroyed at process exit, so the paths stay valid throughout the run.
const Pki& Certs() {
    static Pki pki;
    return pki;
}

// What the callback was last given. Each call overwrites the fields and only the counter
// accumulates, so a test must check one request before sending the next with the same object. Hold
// the mutex while reading.
struct Seen {
    std::mutex mutex;
    RemoteCertificateContext context;
    X509Chain chain;
    SslPolicyErrors errors = SslPolicyErrors::None;
    int calls = 0;
};

// Builds a callback that stores its arguments and returns a fixed verdict whatever the errors say:
// true lets even a mismatched name through. The closure shares ownership of the record, so it
// stays alive as long as a handler or global setting keeps the callback.
RemoteCertificateValidationCallback Recorder(std::shared_ptr<Seen> seen, bool verdict) {
    return [seen, verdict](const RemoteCertificateContext& context, const X509Certificate2* certificate,
                           const X509Chain& chain, SslPolicyErrors errors) {
        std::lock_guard lock(seen->mutex);
        EXPECT_NE(certificate, nullptr);
        // The context and chain arrive by reference, so they are copied for reading after the call
        // returns.
        seen->context = context;
        seen->chain = chain;
        seen->errors = errors;
        ++seen->calls;
        return verdict;
    };
}

// Each test gets its own server on a free port. The member is constructed before SetUp runs, so
// the port is known when the route is added.
class TlsTest : public ::testing::Test {
protected:
    TlsTest() : server(Certs().Path("chain.pem"), Certs().Path("leaf.key")) {}
    // Connections for port 443 of the name go to the local port. URLs can then omit the port, and
    // so does the Host header they produce.
    void SetUp() override { HostRouting::Add("api.example.test:443", "127.0.0.1:" + std::to_string(server.Port())); }
    void TearDown() override { HostRouting::Clear(); }

    // The CA file decides trust: the default root matches the server's chain, and "other-root.pem"
    // makes the same chain untrusted.
    static std::shared_ptr<SocketsHttpHandler> Handler(const char* caFile = "root.pem") {
        auto handler = std::make_shared<SocketsHttpHandler>();
        handler->SetCaFile(Certs().Path(caFile));
        return handler;
    }
    static std::string Get(std::shared_ptr<SocketsHttpHandler> handler, const std::string& url,
                           const char* hostHeader = nullptr) {
        // Sends one request and blocks for the body, which on "/host" is the Host header the
        // server received. A failed request leaves as an exception from the task's Get(), and
        // Refused relies on that.
        HttpClient client(std::move(handler));
        auto request = std::make_shared<HttpRequestMessage>("GET", url);
        if (hostHeader) request->Headers().Add("Host", hostHeader);
        return client.SendAsync(request).Get()->Content()->Buffer();
    }
    // The failure of a GET that must not pass the TLS check.
    static HttpRequestException Refused(std::shared_ptr<SocketsHttpHandler> handler, const std::string& url) {
        // Only HttpRequestException counts as a refusal; another exception type passes through to
        // the test. The exception is returned by value so callers can inspect it after the handler
        // here has ended.
        try {
            Get(std::move(handler), url);
        } catch (const HttpRequestException& e) {
            return e;
        }
        // FAIL cannot be used in a function that returns a value, so the failure is recorded and a
        // placeholder exception is returned.
        ADD_FAILURE() << "accepted " << url;
        return HttpRequestException("accepted");
    }
    // An exception_ptr can be read only by rethrowing it. A null pointer and an inner exception of
    // another type both give the fixed text at the end, which tests compare against to tell
    // whether authentication was the cause.
    static std::string InnerMessage(const HttpRequestException& e) {
        try {
            if (e.InnerException()) std::rethrow_exception(e.InnerException());
        } catch (const AuthenticationException& inner) {
            return inner.what();
        } catch (...) {
        }
        return "(no authentication failure)";
    }

    // Addresses the server by IP, which needs no route. The certificate names only
    // api.example.test, so this URL fails the name check unless a Host header or a callback
    // changes the outcome.
    std::string Local() const { return "https://127.0.0.1:" + std::to_string(server.Port()) + "/host"; }

    TlsServer server;
};

TEST_F(TlsTest, RoutedHostKeepsHostHeaderServerNameAndNameCheck) {
    // Success also shows that the certificate was checked against the name in the URL, since it
    // would not match the routed address.
    EXPECT_EQ(Get(Handler(), "https://api.example.test/host"), "api.example.test");
    EXPECT_EQ(server.ServerName(), "api.example.test");
}

TEST_F(TlsTest, ConnectStepAndHostHeaderPinTheAddressButNotTheName) {
    auto pinned = Handler();
    pinned->SetConnectCallback([](const ConnectContext&, std::stop_token) {
        return Task<std::string>::FromResult(std::string("127.0.0.1"));
    });
    // Removes the route from SetUp, so that only the connect callback leads the name to loopback.
    // The callback returns just an address; the port still comes from the URL.
    HostRouting::Clear();
    const std::string url = "https://api.example.test:" + std::to_string(server.Port()) + "/host";
    // The port is not the https default, so it appears in the Host header, unlike in the routed
    // test.
    EXPECT_EQ(Get(pinned, url), "api.example.test:" + std::to_string(server.Port()));
    EXPECT_EQ(server.ServerName(), "api.example.test");

    // An address in the URL and the service's name in the Host header: the name is the TLS server name too.
    EXPECT_EQ(Get(Handler(), Local(), "api.example.test"), "api.example.test");
    EXPECT_EQ(server.ServerName(), "api.example.test");
}

TEST(TlsRedirectTest, HttpsToHttpRedirectIsHandedBackUnfollowed) {
    // A reachable target for the downgrade: had the redirect been followed, the result would be
    // 200 with the body "plain" instead of 302. It starts first because its port goes into the
    // Location header.
    TestServer<> plain;
    plain->Get("/landing", [](const httplib::Request&, httplib::Response& res) { res.set_content("plain", "text/plain"); });
    const int plainPort = plain.Start();
    TlsServer secure(Certs().Path("chain.pem"), Certs().Path("leaf.key"), [plainPort](httplib::SSLServer& s) {
        s.Get("/down", [plainPort](const httplib::Request&, httplib::Response& res) {
            res.set_header("X-Why", "moved");
            res.set_redirect("http://127.0.0.1:" + std::to_string(plainPort) + "/landing", 302);
        });
        // A relative target resolves against the current https URL, so it stays on the same scheme
        // and host.
        s.Get("/across", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/host", 301); });
        s.Get("/host", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Host"), "text/plain");
        });
    });
    HostRouting::Add("api.example.test:443", "127.0.0.1:" + std::to_string(secure.Port()));
    auto handler = std::make_shared<SocketsHttpHandler>();
    handler->SetCaFile(Certs().Path("root.pem"));
    HttpClient client(handler);

    auto down = client.SendAsync(std::make_shared<HttpRequestMessage>("GET", "https://api.example.test/down")).Get();
    EXPECT_EQ(down->StatusCode(), 302);
    EXPECT_EQ(down->Headers().GetValues("Location"),
              std::vector<std::string>{"http://127.0.0.1:" + std::to_string(plainPort) + "/landing"});
    EXPECT_EQ(down->Headers().GetValues("X-Why"), std::vector<std::string>{"moved"});
    // Within https it is followed.
    auto across = client.SendAsync(std::make_shared<HttpRequestMessage>("GET", "https://api.example.test/across")).Get();
    EXPECT_EQ(across->StatusCode(), 200);
    // The echoed Host shows that the followed request still used the name and not the routed
    // address.
    EXPECT_EQ(across->Content()->Buffer(), "api.example.test");
    // This test has no fixture to clear the route for it.
    HostRouting::Clear();
}

TEST_F(TlsTest, PlatformVerdictRefusesNameMismatchAndUntrustedChains) {
    // The first request has a trusted chain but an address the certificate does not name; the
    // second has the right name but a root outside the CA file. Either fault alone must be enough
    // for refusal.
    for (const auto& e : {Refused(Handler(), Local()), Refused(Handler("other-root.pem"), "https://api.example.test/host")}) {
        EXPECT_EQ(e.Error(), HttpRequestError::SecureConnectionError) << e.what();
        EXPECT_NE(InnerMessage(e), "(no authentication failure)");
    }
}

TEST_F(TlsTest, CallbackSeesTheWholeChainAndDecides) {
    auto seen = std::make_shared<Seen>();
    auto accepting = Handler();
    accepting->SetRemoteCertificateValidationCallback(Recorder(seen, true));
    // Taken before the request, so the validity dates and the verification time can be compared
    // with a moment close to the handshake.
    const auto before = std::chrono::system_clock::now();
    EXPECT_EQ(Get(accepting, "https://api.example.test/host"), "api.example.test");
    {
        std::lock_guard lock(seen->mutex);
        const auto& certs = Certs();
        // One call for the whole handshake, not one for each certificate in the chain.
        EXPECT_EQ(seen->calls, 1);
        EXPECT_EQ(seen->context.Host, "api.example.test");
        // The port from the URL, not the local one the route leads to.
        EXPECT_EQ(seen->context.Port, 443);
        EXPECT_FALSE(seen->context.IsWebRequest);
        EXPECT_EQ(seen->errors, SslPolicyErrors::None);
        EXPECT_TRUE(seen->chain.ChainStatus.empty());
        // The server sends two certificates and the root from the CA file completes the chain.
        // ASSERT stops the test here because the loop below indexes three elements.
        ASSERT_EQ(seen->chain.ChainElements.size(), 3u);
        const Issued* expected[] = {&certs.leaf, &certs.intermediate, &certs.root};
        for (size_t i = 0; i < 3; ++i) {
            const auto& element = seen->chain.ChainElements[i];
            EXPECT_EQ(element.Certificate.Thumbprint(), expected[i]->Sha1()) << i;
            EXPECT_TRUE(element.ChainElementStatus.empty());
            EXPECT_LT(element.Certificate.NotBefore(), before);
            // The leaf has the shortest life, 10 days. Testing against 9 leaves a day of slack for
            // the time between issuing it and reaching this test.
            EXPECT_GT(element.Certificate.NotAfter(), before + 9 * 24h);
        }
        EXPECT_EQ(seen->chain.ChainElements[0].Certificate.Subject(), "CN=api.example.test, O=Test");
        EXPECT_EQ(seen->chain.ChainElements[0].Certificate.Issuer(), "CN=Test Intermediate, O=Test");
        EXPECT_LE(seen->chain.ChainPolicy.VerificationTime - before, 60s);
    }

    auto refusing = Handler();
    // The chain and name are valid here, so the false verdict is the only cause of the refusal.
    // The record is not read, so it is created in place.
    refusing->SetRemoteCertificateValidationCallback(Recorder(std::make_shared<Seen>(), false));
    const auto e = Refused(refusing, "https://api.example.test/host");
    EXPECT_EQ(e.Error(), HttpRequestError::SecureConnectionError);
    EXPECT_EQ(InnerMessage(e), "The remote certificate was rejected by the provided RemoteCertificateValidationCallback.");
}

TEST_F(TlsTest, NameMismatchAndUntrustedRootAreReportedToTheCallback) {
    auto seen = std::make_shared<Seen>();
    auto lenient = Handler();
    lenient->SetRemoteCertificateValidationCallback(Recorder(seen, true));
    EXPECT_EQ(Get(lenient, Local()), "127.0.0.1:" + std::to_string(server.Port()));
    {
        // The block releases the lock before the next request, whose callback writes to the same
        // record and needs this mutex.
        std::lock_guard lock(seen->mutex);
        EXPECT_EQ(seen->context.Host, "127.0.0.1");
        // The chain itself is trusted, so the mismatch is the only error reported, and the true
        // verdict lets the request finish.
        EXPECT_EQ(seen->errors, SslPolicyErrors::RemoteCertificateNameMismatch);
    }

    auto untrusted = Handler("other-root.pem");
    untrusted->SetRemoteCertificateValidationCallback(Recorder(seen, false));
    Refused(untrusted, "https://api.example.test/host");
    std::lock_guard lock(seen->mutex);
    // The name matches this time, so the earlier mismatch is gone and only the chain error
    // remains.
    EXPECT_EQ(seen->errors, SslPolicyErrors::RemoteCertificateChainErrors);
    ASSERT_FALSE(seen->chain.ChainStatus.empty());
    // Separates an untrusted root from an expired one, which the next test expects to see as
    // NotTimeValid.
    EXPECT_NE(seen->chain.ChainStatus[0].Status, X509ChainStatusFlags::NotTimeValid);
}

TEST(TlsExpiredRootTest, OnlyTheRootIsNotTimeValid) {
    // A separate server, because the fixture's presents the valid chain.
    TlsServer server(Certs().Path("expired-chain.pem"), Certs().Path("expired-leaf.key"));
    HostRouting::Add("api.example.test:443", "127.0.0.1:" + std::to_string(server.Port()));
    auto seen = std::make_shared<Seen>();
    auto handler = std::make_shared<SocketsHttpHandler>();
    handler->SetCaFile(Certs().Path("expired-root.pem"));
    handler->SetRemoteCertificateValidationCallback(Recorder(seen, true));
    HttpClient client(handler);
    // The callback accepts, so the request completes with 200 although a chain error is reported.
    EXPECT_EQ(client.SendAsync(std::make_shared<HttpRequestMessage>("GET", "https://api.example.test/host"))
                  .Get()->StatusCode(), 200);
    {
        std::lock_guard lock(seen->mutex);
        EXPECT_EQ(seen->errors, SslPolicyErrors::RemoteCertificateChainErrors);
        // The chain carries a single status, and the element checks below place it: the leaf at 0
        // and the intermediate at 1 have none, the root at 2 has NotTimeValid.
        ASSERT_EQ(seen->chain.ChainStatus.size(), 1u);
        EXPECT_EQ(seen->chain.ChainStatus[0].Status, X509ChainStatusFlags::NotTimeValid);
        ASSERT_EQ(seen->chain.ChainElements.size(), 3u);
        EXPECT_TRUE(seen->chain.ChainElements[0].ChainElementStatus.empty());
        EXPECT_TRUE(seen->chain.ChainElements[1].ChainElementStatus.empty());
        ASSERT_EQ(seen->chain.ChainElements[2].ChainElementStatus.size(), 1u);
        EXPECT_EQ(seen->chain.ChainElements[2].ChainElementStatus[0].Status, X509ChainStatusFlags::NotTimeValid);
        EXPECT_EQ(seen->chain.ChainElements[2].Certificate.Thumbprint(), Certs().expiredRoot.Sha1());
    }

    // Without a check of its own the platform refuses it.
    auto plain = std::make_shared<SocketsHttpHandler>();
    // The same CA file as above, so the root is known to the handler and its expiry is what causes
    // the refusal.
    plain->SetCaFile(Certs().Path("expired-root.pem"));
    EXPECT_THROW(HttpClient(plain).SendAsync(std::make_shared<HttpRequestMessage>("GET", "https://api.example.test/host")).Get(),
                 HttpRequestException);
    HostRouting::Clear();
}

TEST_F(TlsTest, WebRequestsUseTheProcessWideCheck) {
    // A WebRequest is given no handler here, so its CA file and callback are set through static
    // functions instead.
    ServerCertificateValidation::SetDefaultCaFile(Certs().Path("root.pem"));
    auto seen = std::make_shared<Seen>();
    ServerCertificateValidation::SetWebRequestCallback(Recorder(seen, true));
    auto accepted = WebRequest::Get("https://api.example.test/host");
    accepted->SetRequestHeader("Connection", "close");  // the next request needs a handshake of its own
    accepted->SendWebRequest().Wait();
    EXPECT_EQ(accepted->GetResult(), WebRequest::Result::Success) << accepted->Error();
    EXPECT_EQ(accepted->Text(), "api.example.test");
    {
        std::lock_guard lock(seen->mutex);
        EXPECT_EQ(seen->context.Host, "api.example.test");
        // The flag lets one callback tell web requests from HttpClient requests, for which it was
        // false.
        EXPECT_TRUE(seen->context.IsWebRequest);
    }

    ServerCertificateValidation::SetWebRequestCallback(Recorder(seen, false));
    auto refused = WebRequest::Get("https://api.example.test/host");
    // Failure shows up in the result and error text, not as an exception from Wait().
    refused->SendWebRequest().Wait();
    EXPECT_EQ(refused->GetResult(), WebRequest::Result::ConnectionError);
    EXPECT_EQ(refused->Error(), "Unable to complete SSL connection");

    // TearDown clears only the routes, so these settings are reset here to keep them from reaching
    // later tests.
    ServerCertificateValidation::SetWebRequestCallback(nullptr);
    ServerCertificateValidation::SetDefaultCaFile("");
}

}  // namespace
