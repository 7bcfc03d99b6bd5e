/*
 * Checks which servers the strict certificate check lets through: first with hand-made chains and
 * platform verdicts passed to its callback, then in real TLS handshakes, and last for web requests
 * with the check installed globally. Pin replaces the settings with hashes of test certificates
 * and has to come before the check that relies on them. The rule has two parts. A listed expired
 * root can overturn a refusal by the platform, and the maker's hosts need a pinned certificate
 * near the root on top of a good verdict.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TransportTestSupport.h"
#include "engine/Debug.h"
#include "net/HttpRequestException.h"
#include "net/WebRequest.h"
#include "rpc/RPCClient.h"

using namespace rpctest;
using platform::SslPolicyErrors;
using platform::X509ChainStatusFlags;
using Tandelle::RPC::RPCClient;
using Tandelle::RPC::RPCSettings;
using Policy = RPCClient::CertificateValidationPolicy;
using ::testing::ElementsAre;

namespace {

// Bits to be combined with |. The fixture's Pin method turns each into entries of the settings.
enum Pin { None = 0, RootPinned = 1, IntermediatePinned = 2, ExpiredRootListed = 4, BelowExpiredPinned = 8, SubPinned = 16 };

struct CheckCase {
    const char* name;
    const char* host;
    std::vector<const Issued*> chain;  // leaf first
    // The detailed findings, kept apart from the summary in errors so that a row can give one
    // without the other.
    std::vector<X509ChainStatusFlags> status;
    SslPolicyErrors errors;
    int pins;
    bool accepted;
};

class CertificatePolicyTest : public TransportTest {
protected:
    void Pin(int pins) {
        const auto& c = Certs();
        // Starts from fresh settings, so each call replaces the earlier pins rather than adding to
        // them.
        RPCSettings settings;
        settings.serviceDomain = kMakerDomain;
        settings.testServiceHost = "tandelle-test.example";
        if (pins & RootPinned) settings.trustedRootCertHashes = {c.root.Sha1(), c.pairRoot.Sha1()};
        // Comes after the line above, whose assignment would drop it. The certificate just below
        // the expired root goes into the list of roots, not of intermediates.
        if (pins & BelowExpiredPinned) settings.trustedRootCertHashes.push_back(c.underExpired.Sha1());
        if (pins & IntermediatePinned) settings.trustedIntermediateCertHashes = {c.intermediate.Sha1()};
        if (pins & SubPinned) settings.trustedIntermediateCertHashes.push_back(c.subIntermediate.Sha1());
        if (pins & ExpiredRootListed) settings.expiredTrustedRootCertHashes = {c.expiredRoot.Sha1()};
        Configure(settings);
    }

    static bool Check(const std::string& host, const platform::X509Chain& chain, SslPolicyErrors errors) {
        const auto& check = RPCClient::GetStrictTandelleCertificateValidationCallback();
        // The first element is passed as the server's certificate, so the chain must not be empty
        // and must have the leaf first.
        return check({host, 443, false}, &chain.ChainElements.front().Certificate, chain, errors);
    }

    static platform::X509Chain Chain(const std::vector<const Issued*>& certs, const std::vector<X509ChainStatusFlags>& status) {
        platform::X509Chain chain;
        for (const auto* issued : certs) chain.ChainElements.push_back({Pki::Cert(*issued), {}});
        for (const auto flag : status) chain.ChainStatus.push_back({flag, ""});
        chain.ChainPolicy.VerificationTime = std::chrono::system_clock::now();
        return chain;
    }

    // Sends one request to `host` through a transport with `policy`, against a TLS server with `chain`.
    static bool Connects(Policy policy, const std::string& host, const char* chainFile, const char* keyFile) {
        // Route needs the port, so the server comes first. Being declared before the client, it is
        // also destroyed after it.
        TlsServer server(Certs().Path(chainFile), Certs().Path(keyFile), [](httplib::SSLServer& s) {
            s.Post("/ping", [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
        });
        Route(host, server.Port());
        auto client = RPCClient::Builder().WithServerOverride(host).WithHttpsTransport().WithCertificateValidationPolicy(policy).Build();
        try {
            Await(client->CallRpc<platform::JsonValue, platform::JsonValue>("ping", platform::JsonValue::object()));
            return true;
        } catch (const platform::HttpRequestException& e) {
            // Other failures, such as a connection that is not made, must not pass for a refused
            // certificate, so a false result counts only with this error.
            EXPECT_EQ(e.Error(), platform::HttpRequestError::SecureConnectionError) << e.what();
            return false;
        }
    }
};

TEST_F(CertificatePolicyTest, StrictCheckNarrowsThePlatformVerdictAndPinsTheMakersHosts) {
    const auto& c = Certs();
    const std::vector<const Issued*> clean = {&c.leaf, &c.intermediate, &c.root};
    // The intermediate is next to the root here and subIntermediate one step further down, which
    // tells the two pin positions apart.
    const std::vector<const Issued*> four = {&c.leafUnderSub, &c.subIntermediate, &c.intermediate, &c.root};
    const std::vector<const Issued*> expired = {&c.leafUnderExpired, &c.underExpired, &c.expiredRoot};
    const auto chainErrors = SslPolicyErrors::RemoteCertificateChainErrors;
    const auto timeInvalid = X509ChainStatusFlags::NotTimeValid;
    // A name mismatch is refused whatever is pinned. Chain errors pass when NotTimeValid is the
    // sole status and the root is listed as expired. The maker's hosts need a pin as well: in the
    // chain of four, index 2, just below the root, counts and index 1 does not. Under a listed
    // expired root, the certificate below it has to be pinned. "eviltandelle.test" has no dot
    // before the domain, so it counts as another host and keeps the platform's verdict.
    const std::vector<CheckCase> cases = {
        {"clean chain, other host", kOtherHost, clean, {}, SslPolicyErrors::None, None, true},
        {"clean chain, maker host, nothing pinned", kMakerHost, clean, {}, SslPolicyErrors::None, None, false},
        {"maker host under the test host", "x.tandelle-test.example", clean, {}, SslPolicyErrors::None, None, false},
        {"host names compare without case", "API.Tandelle.TEST", clean, {}, SslPolicyErrors::None, None, false},
        {"a look-alike is not the maker's", "eviltandelle.test", clean, {}, SslPolicyErrors::None, None, true},
        {"pinned root", kMakerHost, clean, {}, SslPolicyErrors::None, RootPinned, true},
        {"pinned intermediate below the root end", kMakerHost, clean, {}, SslPolicyErrors::None, IntermediatePinned, true},
        {"chain of four: the intermediate just below the root end", kMakerHost, four, {}, SslPolicyErrors::None,
         IntermediatePinned, true},
        {"chain of four: a pin deeper down does not count", kMakerHost, four, {}, SslPolicyErrors::None, SubPinned, false},
        {"name mismatch whatever the pins", kOtherHost, clean, {}, SslPolicyErrors::RemoteCertificateNameMismatch,
         RootPinned | IntermediatePinned, false},
        {"mismatch and chain errors", kOtherHost, clean, {timeInvalid},
         SslPolicyErrors::RemoteCertificateNameMismatch | chainErrors, ExpiredRootListed, false},
        {"listed expired root", kOtherHost, expired, {timeInvalid}, chainErrors, ExpiredRootListed, true},
        {"unlisted expired root", kOtherHost, expired, {timeInvalid}, chainErrors, None, false},
        {"listed expired root, maker host, nothing below it pinned", kMakerHost, expired, {timeInvalid}, chainErrors,
         ExpiredRootListed, false},
        {"listed expired root, maker host, pin below it", kMakerHost, expired, {timeInvalid}, chainErrors,
         ExpiredRootListed | BelowExpiredPinned, true},
        {"untrusted root", kOtherHost, clean, {X509ChainStatusFlags::UntrustedRoot}, chainErrors, RootPinned, false},
        {"a second chain problem", kOtherHost, expired, {timeInvalid, X509ChainStatusFlags::PartialChain}, chainErrors,
         ExpiredRootListed, false},
        {"chain errors reported without a status", kOtherHost, clean, {}, chainErrors, RootPinned, false},
    };
    for (const auto& k : cases) {
        // The pins are set anew for each row before the call, so no row depends on the one before
        // it.
        Pin(k.pins);
        EXPECT_EQ(Check(k.host, Chain(k.chain, k.status), k.errors), k.accepted) << k.name;
    }
}

TEST_F(CertificatePolicyTest, ShortChainsOfTheMakersHostsAreRefusedWithTheirLogLines) {
    const auto& c = Certs();
    // The pinned intermediate is in neither of the two short chains, so no pin can match them.
    Pin(IntermediatePinned);
    engine::LogCapture log;
    EXPECT_FALSE(Check(kMakerHost, Chain({&c.pairLeaf, &c.pairRoot}, {}), SslPolicyErrors::None));
    // With a root above the leaf, its subject and hash are logged before the verdict; the lone
    // leaf further down gives the verdict line alone. ElementsAre fixes both the number of lines
    // and their order.
    EXPECT_THAT(log.Messages(engine::LogType::Log),
                ElementsAre("Root Cert(CN=Pair Root, O=Test): " + c.pairRoot.Sha1() + ", host: " + kMakerHost,
                            std::string("Root Cert:false, ChainElements.Count:2 host: ") + kMakerHost));

    log.Clear();
    EXPECT_FALSE(Check(kMakerHost, Chain({&c.leaf}, {}), SslPolicyErrors::None));
    EXPECT_THAT(log.Messages(engine::LogType::Log),
                ElementsAre(std::string("Root Cert:false, ChainElements.Count:1 host: ") + kMakerHost));

    // A chain of three without a pin is refused silently.
    Pin(None);
    log.Clear();
    EXPECT_FALSE(Check(kMakerHost, Chain({&c.leaf, &c.intermediate, &c.root}, {}), SslPolicyErrors::None));
    EXPECT_EQ(log.Size(), 0u);
}

TEST_F(CertificatePolicyTest, TransportAppliesTheStrictCheckToRealHandshakes) {
    // The root pin is what admits the maker's host, and the listing of the expired root is what
    // admits the other host.
    Pin(RootPinned | ExpiredRootListed);
    EXPECT_TRUE(Connects(Policy::ValidateTandelleHosts, kMakerHost, "chain.pem", "leaf.key"));
    EXPECT_TRUE(Connects(Policy::ValidateTandelleHosts, kOtherHost, "expired-chain.pem", "expired-leaf.key"));
    // The maker's host behind a root that is not pinned.
    EXPECT_FALSE(Connects(Policy::ValidateTandelleHosts, kMakerHost, "expired-chain.pem", "expired-leaf.key"));
    // This drops the listing of the expired root, so the handshake accepted above is now refused.
    Pin(RootPinned);
    EXPECT_FALSE(Connects(Policy::ValidateTandelleHosts, kOtherHost, "expired-chain.pem", "expired-leaf.key"));
    Pin(None);
    // The platform accepts this chain; it is the missing pin that refuses it.
    EXPECT_FALSE(Connects(Policy::ValidateTandelleHosts, kMakerHost, "chain.pem", "leaf.key"));
}

TEST_F(CertificatePolicyTest, LooseAndTrustAllLeaveThePlatformVerdict) {
    // The expired root is listed and its chain is still refused below, so these policies do not
    // consult the list.
    Pin(ExpiredRootListed);
    for (const auto policy : {Policy::Loose, Policy::TrustAll}) {
        // Accepted without pins, refused when the platform refuses: an expired root, a name mismatch.
        EXPECT_TRUE(Connects(policy, kMakerHost, "chain.pem", "leaf.key"));
        EXPECT_FALSE(Connects(policy, kOtherHost, "expired-chain.pem", "expired-leaf.key"));
        // The leaf certificate does not cover this host name.
        EXPECT_FALSE(Connects(policy, "wrong.other.test", "chain.pem", "leaf.key"));
    }
}

TEST_F(CertificatePolicyTest, GlobalInstallationChecksTheWebRequests) {
    // Compares addresses: the accessor hands out one shared callback, not a new one for each call.
    EXPECT_EQ(&RPCClient::GetStrictTandelleCertificateValidationCallback(),
              &RPCClient::GetStrictTandelleCertificateValidationCallback());
    TlsServer server(Certs().Path("chain.pem"), Certs().Path("leaf.key"));
    Route(kMakerHost, server.Port());
    // The web requests below are given no policy of their own, so a refusal has to come from this
    // installation.
    RPCClient::InstallGlobalStrictTandelleCertificateValidation();
    auto fetch = [](const char* url) {
        auto request = platform::WebRequest::Get(url);
        request->SetRequestHeader("Connection", "close");  // each request needs a handshake of its own
        // Waits for the end of the request, so that the result read next is final.
        request->SendWebRequest().Wait();
        return request->GetResult();
    };
    EXPECT_EQ(fetch("https://api.tandelle.test/host"), platform::WebRequest::Result::ConnectionError);
    // Only the pins change between the two fetches. The check is not installed again, so it has to
    // read the settings at each handshake and not keep a copy from its installation.
    Pin(RootPinned);
    EXPECT_EQ(fetch("https://api.tandelle.test/host"), platform::WebRequest::Result::Success);
}

}  // namespace
