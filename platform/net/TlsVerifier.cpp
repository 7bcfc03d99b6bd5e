/*
 * Runs OpenSSL's chain verification during a TLS handshake, but leaves the decision to a callback.
 * InstallCertificateCheck hangs a VerifyContext on the SSL_CTX, and OpenSSL then calls VerifyChain
 * with it for the peer's certificate. VerifyChain lets CollectProblem gather errors in a local
 * vector, turns them into a chain with status entries and policy flags, asks the check, and writes
 * the verdict back into the store.
 */
#include "net/TlsVerifier.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <string>
#include <vector>

#include "net/Uri.h"

namespace platform::detail {

namespace {

// Read by VerifyChain at handshake time; the shared pointer keeps the callback alive as long as
// the SSL_CTX.
struct VerifyContext {
    std::shared_ptr<const RemoteCertificateValidationCallback> check;
    bool webRequestCheck = false;
    RemoteCertificateContext context;
};

// Depth counts from the leaf at 0, so it doubles as an index into the chain elements.
struct Problem {
    int depth;
    int error;
};

void FreeVerifyContext(void*, void* ptr, CRYPTO_EX_DATA*, int, long, void*) { delete static_cast<VerifyContext*>(ptr); }

// The static reserves the slot once per process; a fresh index on each call would not find the
// stored context.
int ContextIndex() {
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, FreeVerifyContext);
    return index;
}

// No free function here: the slot points at a vector on VerifyChain's stack.
int ProblemsIndex() {
    static const int index = X509_STORE_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// Records every problem and lets verification go on, so the whole chain is built and reported.
int CollectProblem(int ok, X509_STORE_CTX* store) {
    if (!ok) {
        auto* problems = static_cast<std::vector<Problem>*>(X509_STORE_CTX_get_ex_data(store, ProblemsIndex()));
        if (problems) problems->push_back({X509_STORE_CTX_get_error_depth(store), X509_STORE_CTX_get_error(store)});
    }
    return 1;
}

X509ChainStatusFlags StatusOf(int error) {
    switch (error) {
        case X509_V_ERR_CERT_HAS_EXPIRED:
        case X509_V_ERR_CERT_NOT_YET_VALID:
        case X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD:
        case X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD:
            return X509ChainStatusFlags::NotTimeValid;
        case X509_V_ERR_CERT_REVOKED:
            return X509ChainStatusFlags::Revoked;
        case X509_V_ERR_CERT_SIGNATURE_FAILURE:
        case X509_V_ERR_UNABLE_TO_DECRYPT_CERT_SIGNATURE:
        case X509_V_ERR_UNABLE_TO_DECODE_ISSUER_PUBLIC_KEY:
            return X509ChainStatusFlags::NotSignatureValid;
        case X509_V_ERR_INVALID_PURPOSE:
        case X509_V_ERR_KEYUSAGE_NO_CERTSIGN:
            return X509ChainStatusFlags::NotValidForUsage;
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_CERT_UNTRUSTED:
        case X509_V_ERR_CERT_REJECTED:
            return X509ChainStatusFlags::UntrustedRoot;
        case X509_V_ERR_UNABLE_TO_GET_CRL:
            return X509ChainStatusFlags::RevocationStatusUnknown;
        case X509_V_ERR_INVALID_EXTENSION:
        case X509_V_ERR_UNHANDLED_CRITICAL_EXTENSION:
            return X509ChainStatusFlags::InvalidExtension;
        case X509_V_ERR_INVALID_POLICY_EXTENSION:
        case X509_V_ERR_NO_EXPLICIT_POLICY:
            return X509ChainStatusFlags::InvalidPolicyConstraints;
        case X509_V_ERR_INVALID_CA:
        case X509_V_ERR_PATH_LENGTH_EXCEEDED:
            return X509ChainStatusFlags::InvalidBasicConstraints;
        case X509_V_ERR_PERMITTED_VIOLATION:
        case X509_V_ERR_EXCLUDED_VIOLATION:
        case X509_V_ERR_SUBTREE_MINMAX:
        case X509_V_ERR_UNSUPPORTED_CONSTRAINT_TYPE:
        case X509_V_ERR_UNSUPPORTED_CONSTRAINT_SYNTAX:
        case X509_V_ERR_UNSUPPORTED_NAME_SYNTAX:
            return X509ChainStatusFlags::InvalidNameConstraints;
        default:  // issuer not found and everything else: the chain does not reach a trusted root
            return X509ChainStatusFlags::PartialChain;
    }
}

// Keeps one entry per flag, with the text of the first error. A missing local issuer and an
// unverifiable leaf signature both map to PartialChain, so the second adds nothing.
void AddStatus(std::vector<X509ChainStatus>& list, int error) {
    const auto flag = StatusOf(error);
    for (const auto& s : list)
        if (s.Status == flag) return;
    list.push_back({flag, X509_verify_cert_error_string(error)});
}

// The first i2d_X509 call measures. The second advances the pointer it is given, hence the
// separate variable. A failed measurement passes empty bytes to FromDer.
X509Certificate2 ToCertificate(X509* cert) {
    const int length = i2d_X509(cert, nullptr);
    std::string der(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    auto* out = reinterpret_cast<unsigned char*>(der.data());
    if (length > 0) i2d_X509(cert, &out);
    return X509Certificate2::FromDer(der);
}

// An IP literal is compared with the certificate's IP entries, a name with its DNS names, where a
// partial wildcard such as "f*.host.test" does not match. Both OpenSSL calls can return negative
// errors, so just 1 counts as a match.
bool NameMatches(X509* leaf, const std::string& host) {
    if (host.empty()) return false;
    if (Uri::IsIpLiteral(host)) return X509_check_ip_asc(leaf, host.c_str(), 0) == 1;
    return X509_check_host(leaf, host.data(), host.size(), X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS, nullptr) == 1;
}

int VerifyChain(X509_STORE_CTX* store, void* arg) {
    const auto* vc = static_cast<const VerifyContext*>(arg);
    const auto now = std::chrono::system_clock::now();

    std::vector<Problem> problems;
    // The callback has no argument of its own, so the vector travels in the store's ex data; it is
    // detached after verification because it dies with this function.
    X509_STORE_CTX_set_ex_data(store, ProblemsIndex(), &problems);
    X509_STORE_CTX_set_verify_cb(store, CollectProblem);
    // The same instant goes into ChainPolicy below, so the check sees the time the dates were
    // judged by.
    X509_VERIFY_PARAM_set_time(X509_STORE_CTX_get0_param(store), std::chrono::system_clock::to_time_t(now));
    const int verified = X509_verify_cert(store);
    X509_STORE_CTX_set_ex_data(store, ProblemsIndex(), nullptr);

    X509Chain chain;
    chain.ChainPolicy.VerificationTime = now;
    X509* leaf = X509_STORE_CTX_get0_cert(store);
    SslPolicyErrors errors = SslPolicyErrors::None;
    if (!leaf) {
        errors |= SslPolicyErrors::RemoteCertificateNotAvailable;
    } else {
        STACK_OF(X509)* built = X509_STORE_CTX_get0_chain(store);
        const int count = built ? sk_X509_num(built) : 0;
        // Without a built chain the leaf stands alone, so element 0 is the leaf in either case.
        if (count == 0) chain.ChainElements.push_back({ToCertificate(leaf), {}});
        for (int i = 0; i < count; ++i) chain.ChainElements.push_back({ToCertificate(sk_X509_value(built, i)), {}});
        // A failure that never reached CollectProblem is taken from the store's own error and
        // charged to the leaf.
        if (verified <= 0 && problems.empty()) problems.push_back({0, X509_STORE_CTX_get_error(store)});
        for (const auto& p : problems) {
            if (p.error == X509_V_OK) continue;
            // A depth outside the built chain falls back to the leaf: with two elements, depth 2
            // becomes 0.
            const int at = p.depth >= 0 && p.depth < static_cast<int>(chain.ChainElements.size()) ? p.depth : 0;
            AddStatus(chain.ChainElements[static_cast<size_t>(at)].ChainElementStatus, p.error);
            AddStatus(chain.ChainStatus, p.error);
        }
        if (!chain.ChainStatus.empty()) errors |= SslPolicyErrors::RemoteCertificateChainErrors;
        // Independent of the chain result: a wrong name on an untrusted chain gives 2 | 4 = 6.
        if (!NameMatches(leaf, vc->context.Host)) errors |= SslPolicyErrors::RemoteCertificateNameMismatch;
    }

    auto check = vc->check;
    // Replaces the installed check even when no process-wide callback is set; the platform's
    // verdict then decides.
    if (vc->webRequestCheck) check = ServerCertificateValidation::WebRequestCallback();
    bool accepted = false;
    // An exception must not unwind through OpenSSL's C frames, so a throwing check counts as a
    // refusal.
    try {
        const X509Certificate2* certificate = chain.ChainElements.empty() ? nullptr : &chain.ChainElements[0].Certificate;
        accepted = check && *check ? (*check)(vc->context, certificate, chain, errors) : errors == SslPolicyErrors::None;
    } catch (...) {
        accepted = false;
    }
    // The TLS layer reads the store's error afterwards: it must agree with the verdict.
    X509_STORE_CTX_set_error(store, accepted ? X509_V_OK : X509_V_ERR_APPLICATION_VERIFICATION);
    return accepted ? 1 : 0;
}

}  // namespace

// Call it before the handshake starts. A repeated call frees the earlier context and installs the
// new one.
void InstallCertificateCheck(void* sslContext, std::shared_ptr<const RemoteCertificateValidationCallback> check,
                             bool webRequestCheck, RemoteCertificateContext context) {
    auto* ctx = static_cast<SSL_CTX*>(sslContext);
    auto* vc = new VerifyContext{std::move(check), webRequestCheck, std::move(context)};
    // Owned by the SSL_CTX, which lives as long as the connection.
    delete static_cast<VerifyContext*>(SSL_CTX_get_ex_data(ctx, ContextIndex()));
    SSL_CTX_set_ex_data(ctx, ContextIndex(), vc);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_cert_verify_callback(ctx, VerifyChain, vc);
}

}  // namespace platform::detail
