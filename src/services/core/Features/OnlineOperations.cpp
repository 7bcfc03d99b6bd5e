/*
 * Runs the online requests, turns their outcomes into observables or tasks, and holds the time
 * rules applied to the replies. Each operation takes a ClientSource and calls it only when it
 * makes the request. Operations built with Observable::Create send on subscription, while Exchange
 * and IsAnswered start their work at the call and wrap a task. Depending on the operation, a
 * failure ends as an error result, as OnError or as a fallback value. DeliverResult and
 * ExchangeError do much of that translation.
 */
#include "services/core/Features/OnlineOperations.h"

#include <charconv>
#include <stdexcept>
#include <utility>

#include "crypto/Bytes.h"
#include "crypto/Digest.h"
#include "engine/Debug.h"
#include "json/Json.h"
#include "net/HttpClient.h"
#include "net/HttpRequestException.h"
#include "net/HttpStatusCode.h"
#include "net/WebException.h"
#include "services/types/Errors/ApiException.h"
#include "services/types/TypeName.h"
#include "task/MainThreadDispatcher.h"

namespace Tandelle::Services::Core::Online {

using Announcement::V1::AnnouncementClient;
using Configurator::V1::ConfigurationInfo;
using Configurator::V1::ConfiguratorClient;
using Errors::ApiException;
using GiftCode::V1::ExchangeReply;
using GiftCode::V1::GiftCodeClient;
using platform::DateTimeOffset;
using platform::Task;
using Questionnaire::V1::QuestionnaireClient;
using Questionnaire::V1::QuestionnaireInfo;
using ServerTime::V1::TimeClient;
using ServerTime::V1::UtcNowResponse;

namespace {

constexpr const char* DistroSettingPath = "Distro/Setting";
constexpr std::int32_t UnknownErrorCode = 300;
constexpr const char* UnknownErrorMessage = "Unknown Error";
constexpr std::int32_t CertificateErrorCode = 510;
constexpr const char* CertificateErrorMessage = "Certificate AuthenticationException";
// IsAnswered tests only whether the cached text is non-empty, so this value must never become
// empty.
constexpr const char* AnsweredValue = "1";

template <class Kind>
Failure<Kind> MakeFailure(Kind kind, std::exception_ptr exception = nullptr) {
    Failure<Kind> failure;
    failure.Error = kind;
    failure.Exception = std::move(exception);
    return failure;
}

// The status name of a task that ended canceled, as the log shows it.
void LogCanceled() { engine::Debug::LogError("Canceled"); }

// One request's outcome as one result, then completion: a failed request gives InternalError with
// the failure; a canceled one is logged and gives UnknownError, as does a value `read` cannot use.
template <class V, class Kind, class R, class F>
void DeliverResult(const Task<R>& done, const rx::Observer<ResultHandle<V, Failure<Kind>>>& observer, F read) {
    if (done.IsCanceled()) {
        LogCanceled();
        observer.OnNext(ErrHandle<V>(MakeFailure(Kind::UnknownError)));
    } else if (done.IsFaulted()) {
        observer.OnNext(ErrHandle<V>(MakeFailure(Kind::InternalError, done.Exception())));
    } else {
        ResultHandle<V, Failure<Kind>> result;
        // Only `read` and the building of the result are inside the try. OnNext is called after
        // it, so an exception thrown by an observer is not mistaken for an unusable value and
        // delivered as a second result.
        try {
            result = OkHandle<V, Failure<Kind>>(read(done.Result()));
        } catch (...) {
            result = ErrHandle<V>(MakeFailure(Kind::UnknownError, std::current_exception()));
        }
        observer.OnNext(result);
    }
    observer.OnCompleted();
}

// Whether `failure` holds, one level below its own cause, a refused TLS authentication.
bool IsTlsAuthenticationFailure(const std::exception_ptr& failure) {
    // Takes one step down the chain. An exception_ptr can be inspected only by rethrowing it, and
    // rethrowing a null one is undefined, hence the check first. Exception types other than the
    // two caught here count as having no cause.
    auto causeOf = [](const std::exception_ptr& e) -> std::exception_ptr {
        if (!e) return nullptr;
        try {
            std::rethrow_exception(e);
        } catch (const platform::HttpRequestException& request) {
            return request.InnerException();
        } catch (const platform::WebException& web) {
            return web.InnerException();
        } catch (...) {
            return nullptr;
        }
    };
    // With an HttpRequestException that wraps an AuthenticationException, this yields the inner
    // exception and the answer is true. An AuthenticationException passed in directly gives false,
    // because causeOf does not look into that type.
    const std::exception_ptr cause = causeOf(failure);
    if (!cause) return false;
    try {
        std::rethrow_exception(cause);
    } catch (const platform::AuthenticationException&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Turns a failed exchange into a message and a code. An ApiException supplies its own code, with
// what() standing in for a missing message; anything else becomes "Unknown Error" with 300.
ExchangeGiftCodeError ExchangeError(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& e) {
        // Failures without a service body carry a synthetic one, so its code always classifies.
        ExchangeGiftCodeError error{e.Result().Msg.value_or(e.what()), e.Result().Error};
        // A refused certificate replaces whatever the ApiException carried, so the caller sees 510
        // even when the result had another code.
        if (IsTlsAuthenticationFailure(e.InnerException()))
            error = {CertificateErrorMessage, CertificateErrorCode};
        return error;
    } catch (...) {
        return {UnknownErrorMessage, UnknownErrorCode};
    }
}

// Gives a default DistroSetting on every failure, so its callers need no error path. The source is
// called inside the try, so a client that cannot be made ends the same way as a failed send.
Task<DistroSetting> RequestDistroSetting(ClientSource<platform::HttpClient> http) {
    std::string failure;
    try {
        const std::shared_ptr<platform::HttpClient> client = http();
        auto request = std::make_shared<platform::HttpRequestMessage>();
        request->SetMethod("POST");
        request->SetRequestUri(DistroSettingPath);
        request->SetContent(std::make_shared<platform::StringContent>(std::string(), "text/plain"));
        const std::shared_ptr<platform::HttpResponseMessage> response = co_await client->SendAsync(request);
        const int status = response->StatusCode();
        // Only 200 is accepted; another success status, such as 204, also gives the default
        // setting.
        if (status != 200) {
            engine::Debug::LogWarning("SyncDistroSetting failed: " + platform::HttpStatusCodeName(status));
            co_return DistroSetting{};
        }
        engine::Debug::Log("SyncDistroSetting completed: " + platform::HttpStatusCodeName(status));
        std::string body;
        if (const auto content = response->Content()) body = co_await content->ReadAsStringAsync();
        // An empty or blank body is not valid JSON, so it is sorted out before parsing. This makes
        // it a normal "no settings" reply rather than a logged parse error; a JSON null is treated
        // alike below.
        if (body.find_first_not_of(" \t\r\n") == std::string::npos) co_return DistroSetting{};
        const platform::JsonValue document = platform::ParseJsonDocument(body);
        if (document.is_null()) co_return DistroSetting{};
        co_return platform::FromJsonValue<DistroSetting>(document, {.ignoreCase = true});
    } catch (...) {
        failure = ExceptionText(std::current_exception());
    }
    engine::Debug::LogWarning(failure);
    co_return DistroSetting{};
}

}  // namespace

// Keeps the announcements whose period contains the server time, in their original order. Both
// ends are included: with a period from 10:00 to 12:00, the announcement is shown at exactly 10:00
// and at exactly 12:00, but not at 12:00:01. Without an end it stays shown once it has begun.
Announcements AvailableAt(const Announcements& all, const DateTimeOffset& serverTime) {
    Announcements shown;
    for (const auto& announcement : all) {
        if (announcement.AvailableSince > serverTime) continue;
        if (announcement.AvailableUntil && *announcement.AvailableUntil < serverTime) continue;
        shown.push_back(announcement);
    }
    return shown;
}

rx::Observable<ResultHandle<Announcements, Failure<FetchAnnouncementsErrorKind>>> FetchAnnouncements(
    ClientSource<AnnouncementClient> client, DateTimeOffset serverTime) {
    using Kind = FetchAnnouncementsErrorKind;
    using Out = ResultHandle<Announcements, Failure<Kind>>;
    // The request is made when someone subscribes, so each subscription sends its own. The server
    // time is captured at the call, however, so a late subscription still filters by the earlier
    // time.
    return rx::Observable<Out>::Create([client = std::move(client), serverTime](rx::Observer<Out> observer) {
        client()->AnnouncementsAsync().Then([observer, serverTime](Task<Announcements> done) {
            DeliverResult(done, observer, [&](const Announcements& all) { return AvailableAt(all, serverTime); });
        });
        return rx::Subscription();
    });
}

rx::Observable<ResultHandle<ConfigurationInfo, Failure<FetchConfigurationsErrorKind>>> FetchConfigurations(
    ClientSource<ConfiguratorClient> client) {
    using Kind = FetchConfigurationsErrorKind;
    using Out = ResultHandle<ConfigurationInfo, Failure<Kind>>;
    // Sorts a failure by its type: an ApiException gives InternalError, everything else
    // UnknownError. The exception is kept in the result in both cases.
    auto failed = [](std::exception_ptr e) {
        Kind kind = Kind::UnknownError;
        try {
            std::rethrow_exception(e);
        } catch (const ApiException&) {
            kind = Kind::InternalError;
        } catch (...) {
        }
        return ErrHandle<ConfigurationInfo>(MakeFailure(kind, std::move(e)));
    };
    return rx::Observable<Out>::Create([client = std::move(client), failed](rx::Observer<Out> observer) {
        Task<ConfigurationInfo> request;
        // Making the client or starting the request can throw before there is a task. That failure
        // is delivered as a normal result followed by completion, just like one that arrives
        // through the task.
        try {
            request = client()->ConfigurationsAsync();
        } catch (...) {
            observer.OnNext(failed(std::current_exception()));
            observer.OnCompleted();
            return rx::Subscription();
        }
        request.Then([observer, failed](Task<ConfigurationInfo> done) {
            // A canceled request is checked first and carries no exception in its result, unlike a
            // faulted one.
            if (done.IsCanceled()) observer.OnNext(ErrHandle<ConfigurationInfo>(MakeFailure(Kind::UnknownError)));
            else if (done.IsFaulted()) observer.OnNext(failed(done.Exception()));
            else observer.OnNext(OkHandle<ConfigurationInfo, Failure<Kind>>(done.Result()));
            observer.OnCompleted();
        });
        return rx::Subscription();
    });
}

Task<DistroSetting> SyncDistroSetting(ClientSource<platform::HttpClient> http) {
    // Read before the first suspension, since the request may resume on another thread. A caller
    // from the main thread is taken back there before it gets the setting; other callers continue
    // wherever the request ended.
    const bool onMainThread = platform::MainThreadDispatcher::Instance().IsMainThread();
    DistroSetting setting = co_await RequestDistroSetting(std::move(http));
    if (onMainThread) co_await platform::OnMainThread();
    co_return setting;
}

// The request is sent at the call, not on subscription, so the code is submitted once however many
// observers follow. Errors arrive as values of the result, not through OnError.
rx::Observable<ResultHandle<GiftInfo, ExchangeGiftCodeError>> Exchange(ClientSource<GiftCodeClient> client,
                                                                       std::optional<std::string> giftCode) {
    using Out = ResultHandle<GiftInfo, ExchangeGiftCodeError>;
    Task<ExchangeReply> request;
    try {
        request = client()->ExchangeAsync({std::move(giftCode)});
    } catch (...) {
        // An exception thrown while starting becomes a faulted task, so the continuation below
        // handles it together with failures of the request itself.
        request = Task<ExchangeReply>::FromException(std::current_exception());
    }
    Task<Out> outcome = request.Then([](Task<ExchangeReply> done) -> Out {
        ExchangeReply reply;
        try {
            reply = done.Result();
        } catch (...) {
            return ErrHandle<GiftInfo>(ExchangeError(std::current_exception()));
        }
        // A reply without content is reported as an error, although the exchange went through,
        // because there is no gift to describe. The warning is what tells this case from other
        // failures with code 300.
        if (!reply.Content || reply.Content->empty()) {
            engine::Debug::LogWarning("ExchangeAsync: the gift code was accepted but the reply has no content");
            return ErrHandle<GiftInfo>(ExchangeGiftCodeError{UnknownErrorMessage, UnknownErrorCode});
        }
        return OkHandle<GiftInfo, ExchangeGiftCodeError>(GiftInfo{reply.Id, std::move(*reply.Content)});
    });
    return rx::Observable<Out>::FromTask(std::move(outcome));
}

// This is a plain function, not a coroutine, so an exception from the source would reach the
// caller directly. Turning it into a faulted task leaves the caller with one place to look for
// errors.
Task<QuestionnaireInfo> GetQuestionnaireAsync(ClientSource<QuestionnaireClient> client, std::optional<std::string> url) {
    try {
        return client()->GetByUrlAsync({std::move(url)});
    } catch (...) {
        return Task<QuestionnaireInfo>::FromException(std::current_exception());
    }
}

rx::Observable<std::optional<std::string>> GetQuestionnaire(ClientSource<QuestionnaireClient> client,
                                                            std::optional<std::string> url) {
    using Out = std::optional<std::string>;
    return rx::Observable<Out>::Create([client = std::move(client), url = std::move(url)](rx::Observer<Out> observer) {
        Task<QuestionnaireInfo> request;
        try {
            // The url is copied rather than moved, because a further subscription runs this lambda
            // again and needs it intact.
            request = client()->GetByUrlAsync({url});
        } catch (...) {
            observer.OnError(std::current_exception());
            return rx::Subscription();
        }
        request.Then([observer](Task<QuestionnaireInfo> done) {
            std::optional<std::string> opened;
            try {
                // Reading the result rethrows a failure of the request. OnError then ends the
                // sequence, so the return skips OnNext and OnCompleted. A reply without a url is
                // no failure and is passed on as an empty optional.
                opened = done.Result().Url;
            } catch (...) {
                observer.OnError(std::current_exception());
                return;
            }
            observer.OnNext(opened);
            observer.OnCompleted();
        });
        return rx::Subscription();
    });
}

// Builds the cache key from the url and the token, so an answer recorded under one token does not
// count for another. The token goes in as its SHA-256 digest, 64 hex digits, and so never appears
// in the cache key itself. Changing this format would make answers already cached impossible to
// find.
std::string AnsweredTag(const std::string& url, const std::string& token) {
    const platform::Bytes digest = platform::Digest::Sha256(platform::AsByteSpan(token));
    return "questionnaire_" + url + "_" + platform::ToHex(digest, false);
}

// Settles the question by the cheapest means first: no url gives false and a cached mark gives
// true, both without a request. Otherwise the service is asked at once, at the call and not on
// subscription.
rx::Observable<bool> IsAnswered(ClientSource<QuestionnaireClient> client, std::shared_ptr<Libs::SdkCache> cache,
                                const std::string& token, const std::optional<std::string>& url) {
    if (!url || url->empty()) return rx::Observable<bool>::Return(false);
    const std::string tag = AnsweredTag(*url, token);
    if (!cache->GetString(tag).empty()) return rx::Observable<bool>::Return(true);

    platform::TaskCompletionSource<bool> answer;
    Task<Questionnaire::V1::AnswerStatusReply> request;
    try {
        request = client()->AnswerStatusAsync({*url});
    } catch (...) {
        request = Task<Questionnaire::V1::AnswerStatusReply>::FromException(std::current_exception());
    }
    request.Then([cache, tag, answer](Task<Questionnaire::V1::AnswerStatusReply> done) {
        // The continuation may run on another thread, so the cache write and the completion of the
        // answer are both posted to the main thread.
        platform::MainThreadDispatcher::Instance().Post([done, cache, tag, answer] {
            bool answered = false;
            try {
                answered = done.Result().Answered;
            } catch (...) {
                engine::Debug::LogError(ExceptionText(std::current_exception()));
            }
            // Only a positive answer is stored. A negative one, or a failed request, can change
            // later, so the next call asks the service again.
            if (answered) cache->SetString(tag, AnsweredValue);
            // Reached after a failure as well, with `answered` still false; without it the
            // returned observable would never finish.
            answer.TrySetResult(answered);
        });
    });
    return rx::Observable<bool>::FromTask(answer.GetTask());
}

// Reads a count of milliseconds since 1970 from text. For example " +1700000000000\n" is trimmed,
// loses its plus sign and gives 2023-11-14T22:13:20 UTC. Missing or malformed text throws
// invalid_argument, and a number too large for 64 bits throws out_of_range.
DateTimeOffset ParseServerTime(const std::optional<std::string>& millis) {
    if (!millis) throw std::invalid_argument("The server time is missing.");
    std::string_view text = *millis;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    // std::from_chars accepts neither leading blanks nor a plus sign, so both have to be removed
    // beforehand.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range) throw std::out_of_range("The server time is out of range.");
    // The check on `end` refuses text that merely starts with a number: "12.5" stops at the point
    // and is rejected rather than read as 12.
    if (text.empty() || text.front() == '+' || ec != std::errc() || end != text.data() + text.size())
        throw std::invalid_argument("The server time is not a whole number of milliseconds.");
    return DateTimeOffset::FromUnixTimeMilliseconds(value);
}

// Reports a failed request or an unreadable time through OnError; GetUtcDateTimeFromRemoteServerV2
// delivers the same failures as result values.
rx::Observable<DateTimeOffset> GetUtcDateTimeFromRemoteServer(ClientSource<TimeClient> client) {
    return rx::Observable<DateTimeOffset>::Create([client = std::move(client)](rx::Observer<DateTimeOffset> observer) {
        Task<UtcNowResponse> request;
        try {
            request = client()->UtcNowAsync();
        } catch (...) {
            observer.OnError(std::current_exception());
            return rx::Subscription();
        }
        request.Then([observer](Task<UtcNowResponse> done) {
            DateTimeOffset now;
            try {
                now = ParseServerTime(done.Result().Time);
            } catch (...) {
                observer.OnError(std::current_exception());
                return;
            }
            observer.OnNext(now);
            observer.OnCompleted();
        });
        return rx::Subscription();
    });
}

rx::Observable<ResultHandle<DateTimeOffset, Failure<GetUtcDateTimeErrorKind>>> GetUtcDateTimeFromRemoteServerV2(
    ClientSource<TimeClient> client) {
    using Kind = GetUtcDateTimeErrorKind;
    using Out = ResultHandle<DateTimeOffset, Failure<Kind>>;
    return rx::Observable<Out>::Create([client = std::move(client)](rx::Observer<Out> observer) {
        client()->UtcNowAsync().Then([observer](Task<UtcNowResponse> done) {
            // ParseServerTime runs inside DeliverResult's try, so an unreadable time becomes
            // UnknownError, while a failed request becomes InternalError.
            DeliverResult(done, observer, [](const UtcNowResponse& reply) { return ParseServerTime(reply.Time); });
        });
        return rx::Subscription();
    });
}

// Measures a full 24 hours from the first time to the second, not a change of date. From 23:00 to
// 22:00 the next day is false, and to 23:00 is true. A second time earlier than the first gives a
// negative difference and so false.
bool HasPassedOneDay(const DateTimeOffset& utcTime1, const DateTimeOffset& utcTime2) {
    return utcTime2.Ticks() - utcTime1.Ticks() >= DateTimeOffset::TicksPerDay;
}

// Dividing the ticks by a day's ticks drops the time of day and leaves the day number. On the same
// date, 10:00 against 09:00 is true; equal times are false, because the comparison is strict.
bool IsAfterAndSameDay(const DateTimeOffset& utcTime1, const DateTimeOffset& utcTime2) {
    return utcTime1.Ticks() / DateTimeOffset::TicksPerDay == utcTime2.Ticks() / DateTimeOffset::TicksPerDay &&
           utcTime1.Ticks() > utcTime2.Ticks();
}

bool IsInSameWeek(const DateTimeOffset& utcTime1, const DateTimeOffset& utcTime2) {
    // Day 0 of the clock (0001-01-01) is a Monday, so a day's Monday never leaves the range.
    auto monday = [](const DateTimeOffset& time) {
        const std::int64_t day = time.Ticks() / DateTimeOffset::TicksPerDay;
        // Shifts the weekday so that Monday counts as 0: Monday 1 becomes 0, Wednesday 3 becomes 2
        // and Sunday 0 becomes 6. Sunday therefore closes the week, and the Monday after it starts
        // a new one.
        const std::int64_t sinceMonday = (time.DayOfWeek() + 6) % 7;
        return day - sinceMonday;
    };
    // Two times share a week when their Mondays have the same day number. Days are counted from
    // one fixed origin, so a week that spans New Year needs no special case.
    return monday(utcTime1) == monday(utcTime2);
}

}  // namespace Tandelle::Services::Core::Online
