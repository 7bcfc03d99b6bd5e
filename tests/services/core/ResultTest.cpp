/*
 * Checks how a call's outcome is carried as a value: a result holds either data or an error, can
 * be converted, unwrapped or built from a finished task, and throws only when a failed one is
 * unwrapped. The failure text that such a throw carries is pinned down to its line endings. The
 * last part turns to the JSON form of the HTTP error and the defaults of an HTTP result. The tests
 * share no state and run in any order.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "json/EnumNames.h"
#include "json/Json.h"
#include "services/core/HttpResult.h"
#include "services/core/Libs/ADT/Failure.h"
#include "services/core/Libs/ADT/Result.h"
#include "services/types/Errors/ApiException.h"
#include "task/Task.h"

namespace test_kinds {
enum class LoginErrorKind { Unknown = 0, NetworkError = 1, Banned = 2 };
// The parameter has no name because only its type matters, for choosing this overload. A value
// without an entry here, such as the 42 used below, is printed as its number.
constexpr auto EnumMembers(LoginErrorKind) {
    using enum LoginErrorKind;
    return std::to_array<platform::EnumMember<LoginErrorKind>>(
        {{Unknown, "Unknown"}, {NetworkError, "NetworkError"}, {Banned, "Banned"}});
}
}  // namespace test_kinds

namespace {

using namespace Tandelle::Services::Core;
using Errors::ApiException;
using Errors::ErrorResponse;
using test_kinds::LoginErrorKind;
using LoginFailure = std::shared_ptr<Failure<LoginErrorKind>>;

TEST(Result, MapConvertsOnlyTheSuccessSide) {
    auto failure = std::make_shared<Failure<LoginErrorKind>>();
    failure->Error = LoginErrorKind::Banned;
    int calls = 0;
    auto mapped = Result<std::string, LoginFailure>::Err(failure).Map([&](const std::string& s) {
        ++calls;
        return s.size();
    });
    EXPECT_FALSE(mapped.IsOk());
    EXPECT_EQ(mapped.Error, failure);  // the same error object
    EXPECT_EQ(calls, 0);

    // The empty string has size 0, so the added 1 gives a Data of 1, which can't be mistaken for a
    // value-initialised 0.
    auto ok = Result<std::string, LoginFailure>::Ok("").Map([&](const std::string& s) {
        ++calls;
        return s.size() + 1;
    });
    EXPECT_TRUE(ok.IsOk());
    EXPECT_EQ(ok.Data, 1u);
    EXPECT_EQ(calls, 1);
}

TEST(Result, UnwrapAndUnwrapOr) {
    using R = Result<std::vector<int>, LoginFailure>;
    EXPECT_EQ(R::Ok({}).Unwrap(), std::vector<int>{});
    // A null error still makes a failed result: success doesn't depend on whether the error
    // pointer is set, so the fallback {7} is returned.
    EXPECT_EQ(R::Err(nullptr).UnwrapOr({7}), std::vector<int>{7});
    EXPECT_EQ(R::Ok({1}).UnwrapOr({7}), std::vector<int>{1});

    auto failure = std::make_shared<Failure<LoginErrorKind>>();
    failure->Error = LoginErrorKind::NetworkError;
    try {
        R::Err(failure).Unwrap();
        // FAIL records the failure and returns from the test without throwing, so the catch below
        // can't swallow it.
        FAIL() << "no throw";
    } catch (const R::ResultException& e) {
        EXPECT_EQ(e.Error, failure);
        EXPECT_STREQ(e.what(), "Failure`1: NetworkError\r\n");
    }
    try {
        // With the bare enum as the error type, the message is just the member's name, without the
        // "Failure`1: " prefix and the line break.
        Result<int, LoginErrorKind>::Err(LoginErrorKind::Banned).Unwrap();
        FAIL() << "no throw";
    } catch (const ResultException<LoginErrorKind>& e) {
        EXPECT_STREQ(e.what(), "Banned");
    }
    // An absent error gives an empty message.
    EXPECT_THROW(
        {
            try {
                R().Unwrap();
            } catch (const R::ResultException& e) {
                EXPECT_STREQ(e.what(), "");
                // Rethrown so that the enclosing EXPECT_THROW sees the exception after its text
                // has been checked; swallowing it here would fail the test.
                throw;
            }
        },
        R::ResultException);
}

TEST(Failure, TextFormNamesTheKindAndTheException) {
    Failure<LoginErrorKind> named;
    named.Error = LoginErrorKind::NetworkError;
    EXPECT_EQ(named.ToString(), "Failure`1: NetworkError\r\n");

    named.Exception = std::make_exception_ptr(std::runtime_error("socket closed"));
    EXPECT_EQ(named.ToString(), "Failure`1: NetworkError\r\nsocket closed\r\n");

    Failure<LoginErrorKind> unnamed;
    unnamed.Error = static_cast<LoginErrorKind>(42);
    EXPECT_EQ(unnamed.ToString(), "Failure`1: 42\r\n");

    // An error that is a record is shown by its dotted type name, not by its contents.
    Failure<ErrorResponse> record;
    EXPECT_EQ(record.ToString(), "Failure`1: Tandelle.Services.Core.Errors.ErrorResponse\r\n");

    Failure<std::shared_ptr<ErrorResponse>> absent;
    EXPECT_EQ(absent.ToString(), "Failure`1: unknown error\r\n");
}

TEST(Result, FromHttpRequestTurnsOnlyTheDeclaredErrorIntoErr) {
    using R = Result<int, std::shared_ptr<ApiException>>;
    auto ok = R::FromHttpRequest(platform::Task<int>::FromResult(5)).Get();
    EXPECT_TRUE(ok.IsOk());
    EXPECT_EQ(ok.Data, 5);

    // A task that is still open shows that the conversion doesn't block: the result stays
    // incomplete until the exception is set, and is complete as soon as SetException returns.
    platform::TaskCompletionSource<int> pending;
    auto err = R::FromHttpRequest(pending.GetTask());
    EXPECT_FALSE(err.IsCompleted());
    pending.SetException(std::make_exception_ptr(ApiException("Server Error", 500, "x", std::nullopt, nullptr)));
    ASSERT_TRUE(err.IsCompletedSuccessfully());
    EXPECT_FALSE(err.Result().IsOk());
    EXPECT_EQ(err.Result().Error->StatusCode(), 500);

    // A type derived from the declared one is the error as it was thrown, not a copy of its base.
    struct Throttled : ApiException {
        Throttled() : ApiException("Too many", 429, std::nullopt, std::nullopt, nullptr) {}
    };
    const auto thrown = std::make_exception_ptr(Throttled());
    auto derived = R::FromHttpRequest(platform::Task<int>::FromException(thrown)).Get();
    ASSERT_FALSE(derived.IsOk());
    EXPECT_NE(dynamic_cast<Throttled*>(derived.Error.get()), nullptr);
    try {
        std::rethrow_exception(thrown);
    } catch (const ApiException& e) {
        // Comparing addresses needs rethrow_exception to hand out the stored object itself; the
        // C++ standard also allows it to throw a copy.
        EXPECT_EQ(derived.Error.get(), &e);
    }

    // Only the declared error type becomes an Err value. Other exceptions leave the task faulted,
    // and cancellation leaves it canceled.
    auto other = R::FromHttpRequest(platform::Task<int>::FromException(std::make_exception_ptr(std::logic_error("x"))));
    ASSERT_TRUE(other.IsFaulted());
    EXPECT_THROW(other.Get(), std::logic_error);

    EXPECT_TRUE(R::FromHttpRequest(platform::Task<int>::Canceled()).IsCanceled());
}

TEST(HttpError, WireNames) {
    const auto error = platform::FromJson<HttpError<int>>(R"({"errorCode":10007,"message":"busy","ok":false})");
    EXPECT_EQ(error.errorCode, 10007);
    EXPECT_EQ(error.message, "busy");
    EXPECT_EQ(platform::ToJson(HttpError<int>{3, "m", true}, {.indent = -1}), R"({"errorCode":3,"message":"m","ok":true})");
    const HttpResult<std::string> none;
    EXPECT_FALSE(none.Ok);
    EXPECT_EQ(none.ErrorCode, 0);
}

}  // namespace
