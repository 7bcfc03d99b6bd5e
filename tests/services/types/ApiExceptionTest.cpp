/*
 * Checks how ApiException turns a failed call into readable text and into an ErrorResponse body.
 * Each test builds the exception straight from a message, a status, an optional response text,
 * optional headers and an inner exception, then reads the results back, so nothing is sent over a
 * network. When no body is passed in, the error code comes from the status and, for a failed send,
 * from the inner exception. When a body is passed in, its own code and message stay and only the
 * details change. The last test pins the JSON form of that body in both directions.
 */
#include <gtest/gtest.h>

#include <string>

#include "json/Json.h"
#include "net/HttpRequestException.h"
#include "net/WebException.h"
#include "services/types/Errors/ApiException.h"
#include "task/Task.h"

using namespace Tandelle::Services::Core::Errors;

namespace {

// Counts whole units rather than bytes, so a three-byte character repeated 600 times gives 1800
// bytes. A count of zero or less gives an empty string.
std::string Repeat(const std::string& unit, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += unit;
    return s;
}

TEST(ApiExceptionMessage, CutsTheResponseAt512Utf16Units) {
    struct Case {
        std::optional<std::string> response;
        std::string shown;
    };
    const std::string pair = "\xF0\x9F\x98\x80";  // one character, two units
    // A 513th unit is dropped without any mark. The 600 three-byte characters are one unit each
    // and keep 512 of them, 1536 bytes, so a limit counted in bytes would fail here. The 256 pairs
    // already fill 512 units, so the b after them is cut although it is only the 257th character.
    const Case cases[] = {
        {std::nullopt, "(null)"},
        {"", ""},
        {Repeat("a", 512), Repeat("a", 512)},
        {Repeat("a", 513), Repeat("a", 512)},
        {Repeat("\xE4\xB8\xAD", 600), Repeat("\xE4\xB8\xAD", 512)},
        {Repeat(pair, 256) + "b", Repeat(pair, 256)},
    };
    for (const auto& c : cases) {
        ApiException e("Server Error", 500, c.response, std::nullopt, nullptr);
        EXPECT_EQ(std::string(e.what()), "Server Error\n\nStatus: 500\nResponse: \n" + c.shown);
        // The cut applies to the message alone. Response() keeps the full text and still tells an
        // absent response from an empty one.
        EXPECT_EQ(e.Response(), c.response);
    }
}

TEST(ApiExceptionBody, OfflineAndServerErrors) {
    ApiException offline("Network Unreachable", -100, std::nullopt, std::nullopt, nullptr);
    EXPECT_EQ(offline.Result().Error, 30);
    EXPECT_EQ(offline.Result().Msg, "Internal server error, status code: -100");
    // The two gaps look different on purpose: an absent response is a key with no value, while a
    // missing trace header gives an empty string.
    const ErrorDetails noReply{{"Response", std::nullopt}, {"TraceId", ""}};
    EXPECT_EQ(offline.Result().Errordetails, noReply);

    // Header names that differ only in case are separate entries. The lower-case one is read, and
    // the first of its values, t-1, becomes the TraceId.
    ApiHeaders headers{{"x-trace-id", {"t-1", "t-2"}}, {"X-Trace-Id", {"other"}}};
    ApiException server("Server Error", 500, "boom", headers, nullptr);
    EXPECT_EQ(server.Result().Error, 100);
    EXPECT_EQ(server.Result().Msg, "Internal server error, status code: 500");
    const ErrorDetails details{{"Response", "boom"}, {"TraceId", "t-1"}};
    EXPECT_EQ(server.Result().Errordetails, details);
    EXPECT_EQ(server.StatusCode(), 500);
    EXPECT_EQ(server.Headers(), headers);
}

TEST(ApiExceptionBody, RateLimitedWaitsForRetryAfter) {
    struct Case {
        std::optional<ApiHeaders> headers;
        std::string wait;
    };
    // Without the header the wait is 10. With several values the last one counts, so 5 and 7 give
    // 7. Spaces around the number are dropped and a minus sign is kept, but a date, a double sign
    // or a number too large for 32 bits gives 0, not the default 10.
    const Case cases[] = {
        {std::nullopt, "10"},
        {ApiHeaders{{"x-trace-id", {"t"}}}, "10"},
        {ApiHeaders{{"Retry-After", {"5", "7"}}}, "7"},
        {ApiHeaders{{"Retry-After", {" 12 "}}}, "12"},
        {ApiHeaders{{"Retry-After", {"Wed, 21 Oct 2015 07:28:00 GMT"}}}, "0"},
        {ApiHeaders{{"Retry-After", {"99999999999"}}}, "0"},
        {ApiHeaders{{"Retry-After", {"-3"}}}, "-3"},
        {ApiHeaders{{"Retry-After", {"+-3"}}}, "0"},
        {ApiHeaders{{"retry-after", {"5"}}}, "10"},  // names match exactly
    };
    for (const auto& c : cases) {
        ApiException e("Too many", 429, "", c.headers, nullptr);
        EXPECT_EQ(e.Result().Error, 33);
        // Must stop the case here, because the next line dereferences the optional details.
        ASSERT_TRUE(e.Result().Errordetails);
        EXPECT_EQ(e.Result().Errordetails->at("Retry-After"), c.wait);
    }
}

TEST(ApiExceptionBody, FailedSendIsClassifiedByItsLocalFailure) {
    using platform::WebException;
    using platform::WebExceptionStatus;
    auto web = [](WebExceptionStatus status) { return std::make_exception_ptr(WebException("web", status)); };
    // Wraps a failure one level deep. A null inner pointer is allowed and stands for a request
    // that failed without a known cause.
    auto request = [](std::exception_ptr inner) {
        return std::make_exception_ptr(
            platform::HttpRequestException("request", platform::HttpRequestError::Unknown, std::move(inner)));
    };
    struct Case {
        const char* name;
        std::exception_ptr inner;
        std::int32_t code;
    };
    // Trust and authentication failures give 32, timeouts and cancellation 31, other web or
    // request failures 30. A request exception is judged by what it wraps, so a wrapped timeout
    // gives 31 just like a bare one. An unrelated exception gives 30 inside a request but 100 on
    // its own, the same as no exception.
    const Case cases[] = {
        {"none", nullptr, 100},
        {"web trust", web(WebExceptionStatus::TrustFailure), 32},
        {"web timeout", web(WebExceptionStatus::Timeout), 31},
        {"web other", web(WebExceptionStatus::ConnectFailure), 30},
        {"canceled", std::make_exception_ptr(platform::TaskCanceledException()), 31},
        {"request(web trust)", request(web(WebExceptionStatus::TrustFailure)), 32},
        {"request(web timeout)", request(web(WebExceptionStatus::Timeout)), 31},
        {"request(auth)", request(std::make_exception_ptr(platform::AuthenticationException("tls"))), 32},
        {"request(nothing)", request(nullptr), 30},
        {"request(other)", request(std::make_exception_ptr(std::runtime_error("x"))), 30},
        {"other", std::make_exception_ptr(std::invalid_argument("x")), 100},
    };
    for (const auto& c : cases) {
        ApiException e("Error making api request", -1, std::nullopt, std::nullopt, c.inner);
        EXPECT_EQ(e.Result().Error, c.code) << c.name;
        EXPECT_EQ(e.Result().Msg, "Internal server error, status code: -1");
        // Exception pointers compare by identity, so this asks for the very same exception object
        // and not for one with equal text.
        EXPECT_EQ(e.Result().Exception, c.inner);
        EXPECT_EQ(e.InnerException(), c.inner);
    }
    // Only a failed send is classified: the same inner failure with a real status keeps 100.
    ApiException status("x", 502, "", std::nullopt, web(WebExceptionStatus::TrustFailure));
    EXPECT_EQ(status.Result().Error, 100);
}

TEST(ApiExceptionBody, ServiceBodyKeepsItsCodeAndGetsTheTraceId) {
    ErrorResponse body;
    body.Error = 10001;
    body.Msg = "wrong password";
    body.Errordetails = ErrorDetails{{"TraceId", "old"}, {"left", "x"}};
    ApiException e("Bad Request", 400, "{}", ApiHeaders{{"x-trace-id", {"new"}}}, body, nullptr);
    EXPECT_EQ(e.Result().Error, 10001);
    EXPECT_EQ(e.Result().Msg, "wrong password");
    // The TraceId from the header replaces the one in the body, and the other details survive.
    const ErrorDetails overwritten{{"TraceId", "new"}, {"left", "x"}};
    EXPECT_EQ(e.Result().Errordetails, overwritten);

    // The header is present but has no values, which gives a TraceId without a value instead of an
    // empty string. The body came without details, so they are created to hold it.
    ApiException bare("Unauthorized", 401, "{}", ApiHeaders{{"x-trace-id", {}}}, ErrorResponse{}, nullptr);
    const ErrorDetails onlyTrace{{"TraceId", std::nullopt}};
    EXPECT_EQ(bare.Result().Errordetails, onlyTrace);
}

TEST(ApiExceptionText, ToStringLeadsWithTheResponse) {
    auto inner = std::make_exception_ptr(platform::HttpRequestException("refused"));
    ApiException e("Error making api request", -1, "body", std::nullopt, inner);
    // The response appears twice, once in front and once inside the message. The inner exception
    // follows the arrow with its type name and text.
    EXPECT_EQ(e.ToString(),
              "HTTP Response: \n\nbody\n\nTandelle.Services.Core.Errors.ApiException: Error making api request\n\n"
              "Status: -1\nResponse: \nbody ---> platform.HttpRequestException: refused");
}

TEST(ErrorResponseWire, MembersAndPresenceRules) {
    ApiException e("Network Unreachable", -100, std::nullopt, std::nullopt, nullptr);
    EXPECT_EQ(platform::ToJson(e.Result(), {.indent = -1}),
              R"({"error":30,"msg":"Internal server error, status code: -100","errordetails":{"Response":null,"TraceId":""}})");
    // Absent members are left out of the JSON, while the error code is written even when it is 0.
    EXPECT_EQ(platform::ToJson(ErrorResponse{}, {.indent = -1}), R"({"error":0})");

    auto read = platform::FromJson<ErrorResponse>(R"({"error":10004,"errordetails":{"timeLeft":"60"}})");
    EXPECT_EQ(read.Error, 10004);
    EXPECT_FALSE(read.Msg);
    EXPECT_EQ(read.Errordetails, (ErrorDetails{{"timeLeft", "60"}}));
    EXPECT_EQ(platform::FromJson<ErrorResponse>("{}").Error, 0);
    // A missing error reads as 0, but an explicit null is rejected, so the two must not be treated
    // alike.
    EXPECT_THROW(platform::FromJson<ErrorResponse>(R"({"error":null})"), platform::JsonError);
}

}  // namespace
