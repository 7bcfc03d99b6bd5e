/*
 * Checks how header collections accept, store and refuse values, along with status-code names and
 * the success check on a response. A table-driven test sends each name and value through the
 * checking Add and then through TryAddWithoutValidation, on a request, response or content
 * collection. The remaining tests cover lookup across letter case, replacement of Content-Type,
 * error texts, and the shared collection with its snapshots. Everything runs in memory on objects
 * local to the test, so the tests need no particular order.
 */
#include <gtest/gtest.h>

#include <functional>

#include "net/HttpContent.h"
#include "net/HttpHeaders.h"
#include "net/HttpResponseMessage.h"
#include "net/HttpRequestException.h"
#include "net/HttpStatusCode.h"

using namespace platform;

namespace {

// Invalid expects std::invalid_argument and Misused expects std::logic_error. The first type
// derives from the second, so a Misused row accepts either exception while an Invalid row accepts
// only the narrower one.
enum class Outcome { Added, Invalid, Misused };
enum class Collection { Request, Response, Content };

// The two expectations are independent: Host with "a b" makes Add throw, yet is stored when
// validation is skipped.
struct HeaderCase {
    Collection collection;
    const char* name;
    const char* value;
    Outcome add;            // Add
    bool addedUnvalidated;  // TryAddWithoutValidation
};

class HeaderRules : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderRules, AddChecksAndTryAddOnlyRefusesTheUnsendable) {
    const auto& c = GetParam();
    HttpRequestHeaders request;
    HttpResponseHeaders response;
    HttpContentHeaders content;
    // The casts give the branches one common type, since sibling classes do not convert to each
    // other in a conditional expression.
    HttpHeaders& headers = c.collection == Collection::Request    ? static_cast<HttpHeaders&>(request)
                           : c.collection == Collection::Response ? static_cast<HttpHeaders&>(response)
                                                                  : static_cast<HttpHeaders&>(content);
    switch (c.add) {
        case Outcome::Added: EXPECT_NO_THROW(headers.Add(c.name, c.value)); break;
        case Outcome::Invalid: EXPECT_THROW(headers.Add(c.name, c.value), std::invalid_argument); break;
        case Outcome::Misused: EXPECT_THROW(headers.Add(c.name, c.value), std::logic_error); break;
    }
    // Without this, a value stored by a successful Add would satisfy the Contains check below by
    // itself.
    headers.Clear();
    EXPECT_EQ(headers.TryAddWithoutValidation(c.name, c.value), c.addedUnvalidated);
    EXPECT_EQ(headers.Contains(c.name), c.addedUnvalidated);
}

// A line break is refused on both paths, while the bell character stops only Add. A name in the
// wrong collection also fails on both: Content-Type is Misused on a request but accepted on
// content.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderRules,
    ::testing::Values(HeaderCase{Collection::Request, "X-Custom", "v", Outcome::Added, true},
                      HeaderCase{Collection::Request, "Accept", "application/json", Outcome::Added, true},
                      HeaderCase{Collection::Request, "bad name", "v", Outcome::Invalid, false},
                      HeaderCase{Collection::Request, "X-Custom", "a\r\nInjected: 1", Outcome::Invalid, false},
                      HeaderCase{Collection::Request, "X-Custom", "bell\a", Outcome::Invalid, true},
                      HeaderCase{Collection::Request, "Host", "a b", Outcome::Invalid, true},
                      HeaderCase{Collection::Request, "Content-Type", "application/json", Outcome::Misused, false},
                      HeaderCase{Collection::Request, "Server", "x", Outcome::Misused, false},
                      HeaderCase{Collection::Response, "Host", "x", Outcome::Misused, false},
                      HeaderCase{Collection::Content, "Content-Type", "application/json; charset=utf-8", Outcome::Added, true},
                      HeaderCase{Collection::Content, "Content-Type", "not a media type", Outcome::Invalid, true},
                      HeaderCase{Collection::Content, "Content-Length", "12a", Outcome::Invalid, true},
                      HeaderCase{Collection::Content, "X-Custom", "v", Outcome::Added, true},
                      HeaderCase{Collection::Content, "Accept", "*/*", Outcome::Misused, false}));

TEST(HttpHeadersTest, KeepsValuesPerNameInOrderWhateverTheCase) {
    HttpRequestHeaders headers;
    headers.Add("X-Multi", "a");
    // This joins the existing entry, and the surrounding spaces are trimmed, so it reads back as
    // "b". Count therefore gives 2 names, not 4 values.
    headers.Add("x-multi", " b ");
    headers.Add("X-Other", std::vector<std::string>{"1", "2"});
    EXPECT_EQ(headers.Count(), 2u);
    EXPECT_EQ(headers.GetValues("X-MULTI"), (std::vector<std::string>{"a", "b"}));
    // The entry keeps the spelling of its first Add.
    EXPECT_EQ(headers.begin()->Name, "X-Multi");
    EXPECT_TRUE(headers.Remove("x-other"));
    EXPECT_FALSE(headers.Remove("x-other"));
    EXPECT_THROW(headers.GetValues("X-Other"), std::out_of_range);
    std::vector<std::string> values;
    EXPECT_FALSE(headers.TryGetValues("X-Other", values));
}

TEST(HttpHeadersTest, ContentTypeIsReplacedNotAdded) {
    StringContent content("{}", "text/plain");
    // The charset is appended by StringContent; SetContentType stores just what it is given, so no
    // charset remains afterwards.
    EXPECT_EQ(content.Headers().ContentType(), "text/plain; charset=utf-8");
    content.Headers().SetContentType("application/json");
    EXPECT_EQ(content.Headers().GetValues("Content-Type"), std::vector<std::string>{"application/json"});
    // A bare "json" has no type/subtype form and is refused.
    EXPECT_THROW(content.Headers().SetContentType("json"), std::invalid_argument);
    EXPECT_EQ(content.ReadAsStringAsync().Get(), "{}");
}

TEST(HttpHeadersTest, RefusedValuesAreNeverQuoted) {
    const std::string token = "Bearer s3cr3t-t0ken";
    HttpRequestHeaders headers;
    SharedRequestHeaders shared;
    StringContent content("{}");
    // The lambdas hold references to the three objects above, and each enters through a different
    // method: Add, Replace and SetContentType.
    const std::vector<std::function<void()>> refusals = {
        [&] { headers.Add("Authorization", token + "\x01"); },
        [&] { shared.Replace("Authorization", token + "\x7f"); },
        [&] { content.Headers().SetContentType("s3cr3t-t0ken"); },
    };
    for (const auto& refuse : refusals) {
        try {
            refuse();
            // ADD_FAILURE records the problem and lets the loop go on, where FAIL would leave the
            // test and skip the other refusals.
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()).find("s3cr3t"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("'"), std::string::npos) << "names the header: " << e.what();
        }
    }
}

TEST(HttpHeadersTest, SharedHeadersReplaceInOneStepAndKeepSnapshots) {
    SharedRequestHeaders shared;
    shared.Add("Authorization", "Bearer a");
    const auto before = shared.Snapshot();
    shared.Replace("Authorization", "Bearer b");
    shared.Replace("Accept-Language", std::vector<std::string>{"fr-FR", "fr"});
    // The snapshot was taken before the replacement, so it still reads the old value.
    EXPECT_EQ(before->GetValues("Authorization"), std::vector<std::string>{"Bearer a"});
    std::vector<std::string> values;
    ASSERT_TRUE(shared.TryGetValues("authorization", values));
    EXPECT_EQ(values, std::vector<std::string>{"Bearer b"});
    EXPECT_EQ(shared.Count(), 2u);
    // A refused value leaves the header out, not half-replaced.
    EXPECT_THROW(shared.Replace("Authorization", "a\nb"), std::invalid_argument);
    EXPECT_FALSE(shared.Contains("Authorization"));
    EXPECT_THROW(shared.Add("X-Bad", "a\nb"), std::invalid_argument);
    // Of the two names, the refused Replace dropped Authorization and the refused Add left nothing
    // behind, so only Accept-Language remains.
    EXPECT_EQ(shared.Count(), 1u);
}

TEST(HttpHeadersTest, StatusNamesAndSuccessCheck) {
    EXPECT_EQ(HttpStatusCodeName(404), "NotFound");
    EXPECT_EQ(HttpStatusCodeName(200), "OK");
    // A code without a name comes back as its decimal digits.
    EXPECT_EQ(HttpStatusCodeName(299), "299");
    HttpResponseMessage response;
    response.SetStatusCode(503);
    response.SetReasonPhrase("Service Unavailable");
    try {
        response.EnsureSuccessStatusCode();
        FAIL();
    } catch (const HttpRequestException& e) {
        // The exception carries the numeric status, so a caller need not parse the message.
        EXPECT_EQ(e.StatusCode(), 503);
    }
}

}  // namespace
