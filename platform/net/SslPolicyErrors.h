/*
 * Bit-flag set of what failed in a server certificate check, with the operators needed to combine
 * and test the scoped enum.
 */
#pragma once

namespace platform {

enum class SslPolicyErrors : unsigned {
    None = 0,
    RemoteCertificateNotAvailable = 1,
    RemoteCertificateNameMismatch = 2,
    RemoteCertificateChainErrors = 4,
};

constexpr SslPolicyErrors operator|(SslPolicyErrors a, SslPolicyErrors b) {
    return static_cast<SslPolicyErrors>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr SslPolicyErrors operator&(SslPolicyErrors a, SslPolicyErrors b) {
    return static_cast<SslPolicyErrors>(static_cast<unsigned>(a) & static_cast<unsigned>(b));
}
constexpr SslPolicyErrors& operator|=(SslPolicyErrors& a, SslPolicyErrors b) { return a = a | b; }
// With a combined flag every bit must be set; None as the flag is true for any value.
constexpr bool HasFlag(SslPolicyErrors value, SslPolicyErrors flag) { return (value & flag) == flag; }

}  // namespace platform
