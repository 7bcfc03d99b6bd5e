/*
 * Checks how platform::Uri normalises, resolves and rejects text. A parameterised test resolves a
 * reference against a base and compares the whole ToString result; the others pin down accessors,
 * the refusals that throw UriFormatException or make TryCreate return false, and the recognition
 * of IP literals. The tests share no state.
 */
#include <gtest/gtest.h>

#include "net/Uri.h"

using platform::Uri;
using platform::UriFormatException;
using platform::UriKind;

namespace {

struct Resolution {
    const char* base;
    const char* relative;
    const char* expected;
};

class UriResolution : public ::testing::TestWithParam<Resolution> {};

TEST_P(UriResolution, ResolvesAgainstTheBase) {
    const auto& c = GetParam();
    EXPECT_EQ(Uri(Uri(c.base), c.relative).ToString(), c.expected);
}

// A base path is cut after its last slash before the reference is joined: /api/ plus x gives
// /api/x, but /api plus x gives /x. A reference that is only a query keeps the path, and an empty
// one keeps path and query.
INSTANTIATE_TEST_SUITE_P(
    Cases, UriResolution,
    ::testing::Values(Resolution{"https://h/api/", "x", "https://h/api/x"},
                      Resolution{"https://h/api", "x", "https://h/x"},
                      Resolution{"https://h", "functions/ping", "https://h/functions/ping"},
                      Resolution{"https://h/a/b", "/UserAuth/Login", "https://h/UserAuth/Login"},
                      Resolution{"https://h/a/b/", "../c", "https://h/a/c"},
                      Resolution{"https://h/a/b/", "./c/./d/../e", "https://h/a/b/c/e"},
                      Resolution{"https://h/a?q=1", "?r=2", "https://h/a?r=2"},
                      Resolution{"https://h/a?q=1", "", "https://h/a?q=1"},
                      Resolution{"https://h/a", "#f", "https://h/a#f"},
                      Resolution{"https://h/a", "//other:81/z", "https://other:81/z"},
                      Resolution{"https://h/a", "http://other:8080/z", "http://other:8080/z"},
                      // Dot segments that leave "//" at the front of a path without an authority.
                      Resolution{"s:a/b", "..//x", "s:/.//x"},
                      Resolution{"mailto:a", "/..//x?q", "mailto:/.//x?q"}));

TEST(UriTest, NormalisesSchemeHostPortAndEscapes) {
    // Scheme and host are lowered, and port 443 is dropped from the text as the https default. The
    // valid escape %41 stays as written, while %zz is no escape, so its percent sign becomes %25.
    const Uri uri("HTTPS://Api.Example.TEST:443/a b/%41%zz?q=\"x\"");
    EXPECT_EQ(uri.ToString(), "https://api.example.test/a%20b/%41%25zz?q=%22x%22");
    EXPECT_EQ(uri.Scheme(), "https");
    EXPECT_EQ(uri.Host(), "api.example.test");
    EXPECT_EQ(uri.Port(), 443);
    EXPECT_TRUE(uri.IsDefaultPort());
    EXPECT_EQ(uri.PathAndQuery(), "/a%20b/%41%25zz?q=%22x%22");

    const Uri withPort("http://h:8080");
    EXPECT_EQ(withPort.ToString(), "http://h:8080/");
    EXPECT_EQ(withPort.Authority(), "h:8080");
    EXPECT_EQ(Uri("http://[::1]:5/").Host(), "[::1]");
    EXPECT_FALSE(Uri("/UserAuth/Login", UriKind::RelativeOrAbsolute).IsAbsoluteUri());
}

TEST(UriTest, RefusesWhatIsNoUriOfTheKindAsked) {
    // Port 99999 is above the limit of 65535, and 8x is not a number.
    for (const char* bad : {"", "not a uri", "http://", "http://h:99999/", "http://h:8x/", "http://a b/", "http:x"})
        EXPECT_THROW(Uri{bad}, UriFormatException) << bad;
    EXPECT_THROW(Uri("https://h/", UriKind::Relative), UriFormatException);
    Uri out;
    EXPECT_FALSE(Uri::TryCreate("relative/path", UriKind::Absolute, out));
    EXPECT_TRUE(Uri::TryCreate("relative/path", UriKind::RelativeOrAbsolute, out));
    EXPECT_THROW(Uri(Uri("x", UriKind::Relative), "y"), UriFormatException);
    // A reference with an empty authority resolves to no server under http(s).
    for (const char* noHost : {"//", "///x", "//:80/x", "//@/x", "////a/b"}) {
        // The leading // replaces the authority of the base, so the host h is not inherited.
        EXPECT_THROW(Uri(Uri("https://h/a"), noHost), UriFormatException) << noHost;
        EXPECT_THROW(Uri(Uri("http://h/"), noHost), UriFormatException) << noHost;
    }
}

TEST(UriTest, RecognisesIpLiterals) {
    // IPv6 passes with or without brackets; IPv4 needs four parts of at most 255 and no port.
    for (const char* ip : {"10.0.0.5", "127.0.0.1", "::1", "[::1]", "fe80::1"}) EXPECT_TRUE(Uri::IsIpLiteral(ip)) << ip;
    for (const char* name : {"", "example.com", "10.0.0", "10.0.0.256", "1.2.3.4:80"}) EXPECT_FALSE(Uri::IsIpLiteral(name)) << name;
}

}  // namespace
