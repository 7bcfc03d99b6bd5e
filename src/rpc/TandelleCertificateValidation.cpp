// The strict check of the maker's hosts: the platform's verdict on the chain, narrowed, then the
// chain's thumbprints against the pinned certificates.

#include <algorithm>
#include <atomic>
#include <cctype>
#include <set>
#include <string>

#include "engine/Debug.h"
#include "rpc/RPCClient.h"
#include "rpc/RPCSettings.h"
#include "rpc/TestHooks.h"
#include "text/Ascii.h"

namespace Tandelle::RPC {

namespace {

using platform::SslPolicyErrors;
using platform::X509Chain;

// Made once from the settings, read without a lock by every handshake.
struct Pins {
    // Looked up as exact text with no case folding, so a listed hash has to be spelled the way
    // Thumbprint() writes it.
    std::set<std::string> TrustedRootCertHashes;
    std::set<std::string> TrustedIntermediateCertCertHashes;
    std::set<std::string> ExpiredTrustedRootCertX3Hashes;
    std::string serviceDomain;  // lower case
    // Lowered by MakePins like serviceDomain, because IsTandelleHost lowers only the host before
    // it compares.
    std::string testServiceHost;
};

// Copies the lists out of one settings snapshot, so a later change to RPCSettings does not reach
// the handshakes until ReloadPins runs.
std::shared_ptr<const Pins> MakePins() {
    const auto settings = RPCSettings::Current();
    auto pins = std::make_shared<Pins>();
    pins->TrustedRootCertHashes = {settings.trustedRootCertHashes.begin(), settings.trustedRootCertHashes.end()};
    pins->TrustedIntermediateCertCertHashes = {settings.trustedIntermediateCertHashes.begin(),
                                               settings.trustedIntermediateCertHashes.end()};
    pins->ExpiredTrustedRootCertX3Hashes = {settings.expiredTrustedRootCertHashes.begin(),
                                            settings.expiredTrustedRootCertHashes.end()};
    pins->serviceDomain = platform::AsciiToLower(settings.serviceDomain);
    pins->testServiceHost = platform::AsciiToLower(settings.testServiceHost);
    return pins;
}

// The slot is allocated once and never destroyed, so a handshake that runs during static
// destruction still finds it.
std::atomic<std::shared_ptr<const Pins>>& PinSlot() {
    static auto* slot = new std::atomic<std::shared_ptr<const Pins>>();
    return *slot;
}

std::shared_ptr<const Pins> CurrentPins() {
    auto& slot = PinSlot();
    if (auto pins = slot.load()) return pins;
    std::shared_ptr<const Pins> none;
    // Two first handshakes may both build a set, but only the exchange that finds the slot empty
    // stores its own. The second load then returns the stored set, whichever thread made it.
    slot.compare_exchange_strong(none, MakePins());
    return slot.load();
}

// True for the name itself or a subdomain of it. With the name "host", "api.host" passes because
// index 8 - 4 - 1 = 3 is a dot, while "myhost" has 'y' at index 1 and does not. An empty name
// matches nothing, so an unset domain pins no host.
bool IsUnder(const std::string& host, const std::string& name) {
    if (name.empty()) return false;
    return host == name || (host.size() > name.size() && host.ends_with(name) && host[host.size() - name.size() - 1] == '.');
}

bool IsTandelleHost(const std::string& host, const Pins& pins) {
    const auto lower = platform::AsciiToLower(host);
    return IsUnder(lower, pins.serviceDomain) || IsUnder(lower, pins.testServiceHost);
}

bool CheckErrorCodes(const X509Chain& chain, SslPolicyErrors errors, const Pins& pins) {
    if (errors == SslPolicyErrors::None) return true;
    // Compared as a whole value: a name mismatch or a missing certificate, even together with a
    // chain error, is refused here.
    if (errors != SslPolicyErrors::RemoteCertificateChainErrors) return false;
    // The one tolerated problem: a listed root whose validity period has ended.
    if (chain.ChainStatus.size() != 1 || chain.ChainStatus[0].Status != platform::X509ChainStatusFlags::NotTimeValid ||
        chain.ChainElements.empty())
        return false;
    const auto at = chain.ChainPolicy.VerificationTime;
    // Each element must be inside its validity period at the chain's own verification time or be
    // on the expired-root list, so an outdated leaf or intermediate that is not listed still
    // fails. Both bounds are strict.
    return std::all_of(chain.ChainElements.begin(), chain.ChainElements.end(), [&](const platform::X509ChainElement& e) {
        const auto& certificate = e.Certificate;
        const bool valid = certificate.NotBefore() < at && certificate.NotAfter() > at;
        return valid || pins.ExpiredTrustedRootCertX3Hashes.contains(certificate.Thumbprint());
    });
}

void LogNoRoot(size_t count, const std::string& host) {
    engine::Debug::Log("Root Cert:false, ChainElements.Count:" + std::to_string(count) + " host: " + host);
}

bool CheckCertHashTrusted(const platform::RemoteCertificateContext& context, const X509Chain& chain, const Pins& pins) {
    // The TLS layer tells every check the host name it connects for, so the maker's hosts are pinned
    // on the shared client as well as on web requests.
    const std::string& host = context.Host;
    // Other hosts are not pinned; for them the verdict of CheckErrorCodes stands alone.
    if (!IsTandelleHost(host, pins)) return true;
    const auto& elements = chain.ChainElements;
    const size_t count = elements.size();
    // The look-up below reads elements[count - 2], so a chain of fewer than two certificates is
    // refused before the unsigned index can wrap.
    if (count < 2) {
        LogNoRoot(count, host);
        return false;
    }
    const auto& belowRoot = elements[count - 2].Certificate.Thumbprint();
    // Goes from the root end down to the leaf, and a listed root counts at any position. For leaf,
    // intermediate, A, B with A a trusted root and B an expired listed one, B at index 3 passes
    // because belowRoot is A.
    for (size_t i = count; i-- > 0;) {
        const auto& thumbprint = elements[i].Certificate.Thumbprint();
        if (pins.TrustedRootCertHashes.contains(thumbprint)) return true;
        if (pins.ExpiredTrustedRootCertX3Hashes.contains(thumbprint) && pins.TrustedRootCertHashes.contains(belowRoot))
            return true;
    }
    // In a chain of three or more, the certificate next to the top may be a pinned intermediate
    // instead. With exactly two that place is the leaf, so the intermediate list is not asked and
    // the refusal is logged with the root's subject and thumbprint.
    if (count > 2) return pins.TrustedIntermediateCertCertHashes.contains(belowRoot);
    const auto& root = elements[count - 1].Certificate;
    engine::Debug::Log("Root Cert(" + root.Subject() + "): " + root.Thumbprint() + ", host: " + host);
    LogNoRoot(count, host);
    return false;
}

}  // namespace

const platform::RemoteCertificateValidationCallback& RPCClient::GetStrictTandelleCertificateValidationCallback() {
    static const platform::RemoteCertificateValidationCallback check =
        [](const platform::RemoteCertificateContext& context, const platform::X509Certificate2*, const X509Chain& chain,
           SslPolicyErrors errors) {
            // One snapshot serves both checks, so a reload in the middle of a handshake cannot mix
            // old and new lists.
            const auto pins = CurrentPins();
            return CheckErrorCodes(chain, errors, *pins) && CheckCertHashTrusted(context, chain, *pins);
        };
    return check;
}

void RPCClient::InstallGlobalStrictTandelleCertificateValidation() {
    platform::ServerCertificateValidation::SetWebRequestCallback(GetStrictTandelleCertificateValidationCallback());
}

// Stores unconditionally, unlike the first load in CurrentPins; a handshake that already holds the
// old set finishes with it.
void TestHooks::ReloadPins() { PinSlot().store(MakePins()); }

}  // namespace Tandelle::RPC
