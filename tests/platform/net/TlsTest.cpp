#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "TestServer.h"
#include "net/HostRouting.h"
#include "net/HttpClient.h"
#include "net/HttpRequestException.h"
#include "net/SocketsHttpHandler.h"
#include "net/WebRequest.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {

constexpr long kDay = 24 * 3600;

// A certificate and its key, generated here.
struct Issued {
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    std::string Pem() const {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(bio, cert);
        char* data = nullptr;
        const long n = BIO_get_mem_data(bio, &data);
        std::string out(data, static_cast<size_t>(n));
        BIO_free(bio);
        return out;
    }
    std::string KeyPem() const {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
        char* data = nullptr;
        const long n = BIO_get_mem_data(bio, &data);
        std::string out(data, static_cast<size_t>(n));
        BIO_free(bio);
        return out;
    }
    std::string Sha1() const {
        unsigned char* der = nullptr;
        const int n = i2d_X509(cert, &der);
        unsigned char md[20];
        unsigned int len = 0;
        EVP_Digest(der, static_cast<size_t>(n), md, &len, EVP_sha1(), nullptr);
        OPENSSL_free(der);
        char hex[41];
        for (unsigned i = 0; i < len; ++i) std::snprintf(hex + 2 * i, 3, "%02X", md[i]);
        return hex;
    }
};

void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// Valid from `from` to `to` seconds relative to now; signed by `issuer`, or self-signed.
Issued Issue(const char* commonName, const Issued* issuer, bool ca, long from, long to, const char* dns = nullptr) {
    static long serial = 1;
    Issued out;
    out.key = EVP_EC_gen("P-256");
    out.cert = X509_new();
    X509_set_version(out.cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(out.cert), serial++);
    X509_gmtime_adj(X509_getm_notBefore(out.cert), from);
    X509_gmtime_adj(X509_getm_notAfter(out.cert), to);
    X509_set_pubkey(out.cert, out.key);
    X509_NAME* name = X509_get_subject_name(out.cert);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Test"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509* signer = issuer ? issuer->cert : out.cert;
    X509_set_issuer_name(out.cert, X509_get_subject_name(signer));
    AddExtension(out.cert, signer, NID_basic_constraints, ca ? "critical,CA:TRUE" : "CA:FALSE");
    AddExtension(out.cert, signer, NID_key_usage, ca ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature");
    AddExtension(out.cert, signer, NID_subject_key_identifier, "hash");
    AddExtension(out.cert, signer, NID_authority_key_identifier, "keyid:always");
    if (dns) {
        AddExtension(out.cert, signer, NID_subject_alt_name, (std::string("DNS:") + dns).c_str());
        AddExtension(out.cert, signer, NID_ext_key_usage, "serverAuth");
    }
    X509_sign(out.cert, issuer ? issuer->key : out.key, EVP_sha256());
    return out;
}

struct Pki {
    std::filesystem::path dir;
    Issued root, intermediate, leaf;                       // a clean chain
    Issued expiredRoot, underExpired, leafUnderExpired;    // the root's validity has ended
    Issued otherRoot;

    Pki() {
        char tmpl[] = "/tmp/netpkiXXXXXX";
        dir = mkdtemp(tmpl);
        root = Issue("Test Root", nullptr, true, -kDay, 30 * kDay);
        intermediate = Issue("Test Intermediate", &root, true, -kDay, 20 * kDay);
        leaf = Issue("api.example.test", &intermediate, false, -kDay, 10 * kDay, "api.example.test");
        expiredRoot = Issue("Expired Root", nullptr, true, -30 * kDay, -kDay);
        underExpired = Issue("Intermediate Of Expired", &expiredRoot, true, -kDay, 20 * kDay);
        leafUnderExpired = Issue("api.example.test", &underExpired, false, -kDay, 10 * kDay, "api.example.test");
        otherRoot = Issue("Other Root", nullptr, true, -kDay, 30 * kDay);
        Write("root.pem", root.Pem());
        Write("chain.pem", leaf.Pem() + intermediate.Pem());
        Write("leaf.key", leaf.KeyPem());
        Write("expired-root.pem", expiredRoot.Pem());
        Write("expired-chain.pem", leafUnderExpired.Pem() + underExpired.Pem());
        Write("expired-leaf.key", leafUnderExpired.KeyPem());
        Write("other-root.pem", otherRoot.Pem());
    }
    ~Pki() {
        for (auto* i : {&root, &intermediate, &leaf, &expiredRoot, &underExpired, &leafUnderExpired, &otherRoot}) {
            X509_free(i->cert);
            EVP_PKEY_free(i->key);
        }
        std::filesystem::remove_all(dir);
    }
    std::string Path(const char* name) const { return (dir / name).string(); }
    void Write(const char* name, const std::string& text) const { std::ofstream(dir / name) << text; }
};

const Pki& Certs() {
    static Pki pki;
    return pki;
}

// A TLS server presenting `chain`, recording the server name each handshake asked for.
class TlsServer {
public:
    TlsServer(std::string chain, std::string key)
        : server_([this, chain, key](SSL_CTX& ctx) {
              SSL_CTX_set_tlsext_servername_callback(&ctx, OnServerName);
              SSL_CTX_set_tlsext_servername_arg(&ctx, this);
              return SSL_CTX_use_certificate_chain_file(&ctx, chain.c_str()) == 1 &&
                     SSL_CTX_use_PrivateKey_file(&ctx, key.c_str(), SSL_FILETYPE_PEM) == 1;
          }) {
        server_->Get("/host", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Host"), "text/plain");
        });
        port_ = server_.Start();
    }
    int Port() const { return port_; }
    std::string ServerName() {
        std::lock_guard lock(mutex_);
        return serverName_;
    }

private:
    static int OnServerName(SSL* ssl, int*, void* self) {
        auto* server = static_cast<TlsServer*>(self);
        const char* name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
        std::lock_guard lock(server->mutex_);
        server->serverName_ = name ? name : "";
        return SSL_TLSEXT_ERR_OK;
    }

    TestServer<httplib::SSLServer> server_;
    int port_ = 0;
    std::mutex mutex_;
    std::string serverName_;
};

struct Seen {
    std::mutex mutex;
    RemoteCertificateContext context;
    X509Chain chain;
    SslPolicyErrors errors = SslPolicyErrors::None;
    int calls = 0;
};

RemoteCertificateValidationCallback Recorder(std::shared_ptr<Seen> seen, bool verdict) {
    return [seen, verdict](const RemoteCertificateContext& context, const X509Certificate2* certificate,
                           const X509Chain& chain, SslPolicyErrors errors) {
        std::lock_guard lock(seen->mutex);
        EXPECT_NE(certificate, nullptr);
        seen->context = context;
        seen->chain = chain;
        seen->errors = errors;
        ++seen->calls;
        return verdict;
    };
}

class TlsTest : public ::testing::Test {
protected:
    TlsTest() : server(Certs().Path("chain.pem"), Certs().Path("leaf.key")) {}
    void SetUp() override { HostRouting::Add("api.example.test:443", "127.0.0.1:" + std::to_string(server.Port())); }
    void TearDown() override { HostRouting::Clear(); }

    static std::shared_ptr<SocketsHttpHandler> Handler(const char* caFile = "root.pem") {
        auto handler = std::make_shared<SocketsHttpHandler>();
        handler->SetCaFile(Certs().Path(caFile));
        return handler;
    }
    static std::string Get(std::shared_ptr<SocketsHttpHandler> handler, const std::string& url,
                           const char* hostHeader = nullptr) {
        HttpClient client(std::move(handler));
        auto request = std::make_shared<HttpRequestMessage>("GET", url);
        if (hostHeader) request->Headers().Add("Host", hostHeader);
        return client.SendAsync(request).Get()->Content()->Buffer();
    }
    // The failure of a GET that must not pass the TLS check.
    static HttpRequestException Refused(std::shared_ptr<SocketsHttpHandler> handler, const std::string& url) {
        try {
            Get(std::move(handler), url);
        } catch (const HttpRequestException& e) {
            return e;
        }
        ADD_FAILURE() << "accepted " << url;
        return HttpRequestException("accepted");
    }
    static std::string InnerMessage(const HttpRequestException& e) {
        try {
            if (e.InnerException()) std::rethrow_exception(e.InnerException());
        } catch (const AuthenticationException& inner) {
            return inner.what();
        } catch (...) {
        }
        return "(no authentication failure)";
    }

    std::string Local() const { return "https://127.0.0.1:" + std::to_string(server.Port()) + "/host"; }

    TlsServer server;
};

TEST_F(TlsTest, RoutedHostKeepsHostHeaderServerNameAndNameCheck) {
    EXPECT_EQ(Get(Handler(), "https://api.example.test/host"), "api.example.test");
    EXPECT_EQ(server.ServerName(), "api.example.test");
}

TEST_F(TlsTest, ConnectStepAndHostHeaderPinTheAddressButNotTheName) {
    auto pinned = Handler();
    pinned->SetConnectCallback([](const ConnectContext&, std::stop_token) {
        return Task<std::string>::FromResult(std::string("127.0.0.1"));
    });
    HostRouting::Clear();
    const std::string url = "https://api.example.test:" + std::to_string(server.Port()) + "/host";
    EXPECT_EQ(Get(pinned, url), "api.example.test:" + std::to_string(server.Port()));
    EXPECT_EQ(server.ServerName(), "api.example.test");

    // An address in the URL and the service's name in the Host header: the name is the TLS server name too.
    EXPECT_EQ(Get(Handler(), Local(), "api.example.test"), "api.example.test");
    EXPECT_EQ(server.ServerName(), "api.example.test");
}

TEST_F(TlsTest, PlatformVerdictRefusesNameMismatchAndUntrustedChains) {
    for (const auto& e : {Refused(Handler(), Local()), Refused(Handler("other-root.pem"), "https://api.example.test/host")}) {
        EXPECT_EQ(e.Error(), HttpRequestError::SecureConnectionError) << e.what();
        EXPECT_NE(InnerMessage(e), "(no authentication failure)");
    }
}

TEST_F(TlsTest, CallbackSeesTheWholeChainAndDecides) {
    auto seen = std::make_shared<Seen>();
    auto accepting = Handler();
    accepting->SetRemoteCertificateValidationCallback(Recorder(seen, true));
    const auto before = std::chrono::system_clock::now();
    EXPECT_EQ(Get(accepting, "https://api.example.test/host"), "api.example.test");
    {
        std::lock_guard lock(seen->mutex);
        const auto& certs = Certs();
        EXPECT_EQ(seen->calls, 1);
        EXPECT_EQ(seen->context.Host, "api.example.test");
        EXPECT_EQ(seen->context.Port, 443);
        EXPECT_FALSE(seen->context.IsWebRequest);
        EXPECT_EQ(seen->errors, SslPolicyErrors::None);
        EXPECT_TRUE(seen->chain.ChainStatus.empty());
        ASSERT_EQ(seen->chain.ChainElements.size(), 3u);
        const Issued* expected[] = {&certs.leaf, &certs.intermediate, &certs.root};
        for (size_t i = 0; i < 3; ++i) {
            const auto& element = seen->chain.ChainElements[i];
            EXPECT_EQ(element.Certificate.Thumbprint(), expected[i]->Sha1()) << i;
            EXPECT_TRUE(element.ChainElementStatus.empty());
            EXPECT_LT(element.Certificate.NotBefore(), before);
            EXPECT_GT(element.Certificate.NotAfter(), before + 9 * 24h);
        }
        EXPECT_EQ(seen->chain.ChainElements[0].Certificate.Subject(), "CN=api.example.test, O=Test");
        EXPECT_EQ(seen->chain.ChainElements[0].Certificate.Issuer(), "CN=Test Intermediate, O=Test");
        EXPECT_LE(seen->chain.ChainPolicy.VerificationTime - before, 60s);
    }

    auto refusing = Handler();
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
        std::lock_guard lock(seen->mutex);
        EXPECT_EQ(seen->context.Host, "127.0.0.1");
        EXPECT_EQ(seen->errors, SslPolicyErrors::RemoteCertificateNameMismatch);
    }

    auto untrusted = Handler("other-root.pem");
    untrusted->SetRemoteCertificateValidationCallback(Recorder(seen, false));
    Refused(untrusted, "https://api.example.test/host");
    std::lock_guard lock(seen->mutex);
    EXPECT_EQ(seen->errors, SslPolicyErrors::RemoteCertificateChainErrors);
    ASSERT_FALSE(seen->chain.ChainStatus.empty());
    EXPECT_NE(seen->chain.ChainStatus[0].Status, X509ChainStatusFlags::NotTimeValid);
}

TEST(TlsExpiredRootTest, OnlyTheRootIsNotTimeValid) {
    TlsServer server(Certs().Path("expired-chain.pem"), Certs().Path("expired-leaf.key"));
    HostRouting::Add("api.example.test:443", "127.0.0.1:" + std::to_string(server.Port()));
    auto seen = std::make_shared<Seen>();
    auto handler = std::make_shared<SocketsHttpHandler>();
    handler->SetCaFile(Certs().Path("expired-root.pem"));
    handler->SetRemoteCertificateValidationCallback(Recorder(seen, true));
    HttpClient client(handler);
    EXPECT_EQ(client.SendAsync(std::make_shared<HttpRequestMessage>("GET", "https://api.example.test/host"))
                  .Get()->StatusCode(), 200);
    {
        std::lock_guard lock(seen->mutex);
        EXPECT_EQ(seen->errors, SslPolicyErrors::RemoteCertificateChainErrors);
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
    plain->SetCaFile(Certs().Path("expired-root.pem"));
    EXPECT_THROW(HttpClient(plain).SendAsync(std::make_shared<HttpRequestMessage>("GET", "https://api.example.test/host")).Get(),
                 HttpRequestException);
    HostRouting::Clear();
}

TEST_F(TlsTest, WebRequestsUseTheProcessWideCheck) {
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
        EXPECT_TRUE(seen->context.IsWebRequest);
    }

    ServerCertificateValidation::SetWebRequestCallback(Recorder(seen, false));
    auto refused = WebRequest::Get("https://api.example.test/host");
    refused->SendWebRequest().Wait();
    EXPECT_EQ(refused->GetResult(), WebRequest::Result::ConnectionError);
    EXPECT_EQ(refused->Error(), "Unable to complete SSL connection");

    ServerCertificateValidation::SetWebRequestCallback(nullptr);
    ServerCertificateValidation::SetDefaultCaFile("");
}

}  // namespace
