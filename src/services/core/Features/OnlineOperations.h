#pragma once

// The online-service operations behind the service front: each drives one REST client (the
// distribution setting the shared HTTP client itself) and hands the outcome on as a stream, a task
// or a plain value. Clients come from a source called when the request starts, so the front can
// make each client on first use. Every stream here gives one item and completes, unless it says
// it fails instead.
//
// Cold streams send one request per subscription and return an empty subscription (disposing
// does not cancel the request). Hot ones send at the call and give the one outcome to every
// subscriber, also to one who comes after it arrived.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rx/Observable.h"
#include "services/core/Features/Announcement/AnnouncementClient.h"
#include "services/core/Features/Configurator/ConfiguratorClient.h"
#include "services/core/Features/GiftCode/GiftCodeClient.h"
#include "services/core/Features/OnlineResults.h"
#include "services/core/Features/Questionnaire/QuestionnaireClient.h"
#include "services/core/Features/ServerTime/TimeClient.h"
#include "services/core/Libs/CacheAdaptor/SdkCache.h"
#include "task/Task.h"
#include "text/DateTimeOffset.h"

namespace Tandelle::Services::Core::Online {

// Gives the client to use; what it throws counts as a failure to start the request.
template <class Client>
using ClientSource = std::function<std::shared_ptr<Client>()>;

using Announcements = std::vector<Announcement::V1::AnnouncementOpenAPIModel>;

// The announcements shown at `serverTime`: started at or before it and not ended before it,
// compared as instants; in the list's order.
Announcements AvailableAt(const Announcements& all, const platform::DateTimeOffset& serverTime);

// Cold. A failed request gives InternalError with the failure; a canceled one logs "Canceled" and
// gives UnknownError. A failure to start is thrown from Subscribe.
rx::Observable<ResultHandle<Announcements, Failure<FetchAnnouncementsErrorKind>>> FetchAnnouncements(
    ClientSource<Announcement::V1::AnnouncementClient> client, platform::DateTimeOffset serverTime);

// The configurator's reply (cold); FetchServerDynamicConfig<T> in OnlineOperationsJson.h reads it
// into the game's type.
rx::Observable<ResultHandle<Configurator::V1::ConfigurationInfo, Failure<FetchConfigurationsErrorKind>>>
FetchConfigurations(ClientSource<Configurator::V1::ConfiguratorClient> client);

// POST "Distro/Setting" on the shared HTTP client. Never fails: anything but a readable 200 gives the
// defaults, with a warning in the log. The task completes on the main thread when called there.
platform::Task<DistroSetting> SyncDistroSetting(ClientSource<platform::HttpClient> http);

// Hot. The service's refusal gives its "error" and "msg"; a failed TLS authentication 510; a reply
// without content and every other failure 300 "Unknown Error".
rx::Observable<ResultHandle<GiftInfo, ExchangeGiftCodeError>> Exchange(
    ClientSource<GiftCode::V1::GiftCodeClient> client, std::optional<std::string> giftCode);

// Sends at the call; the client's task as it is.
platform::Task<Questionnaire::V1::QuestionnaireInfo> GetQuestionnaireAsync(
    ClientSource<Questionnaire::V1::QuestionnaireClient> client, std::optional<std::string> url);
// Cold: the URL to open (none when the reply has none); failures end the stream with the error.
rx::Observable<std::optional<std::string>> GetQuestionnaire(ClientSource<Questionnaire::V1::QuestionnaireClient> client,
                                                            std::optional<std::string> url);

// The stored-settings tag of an answered questionnaire for one session: the token only as its
// SHA-256, so no bearer token is kept in the settings.
std::string AnsweredTag(const std::string& url, const std::string& token);
// Runs on the main thread. No URL: false at once. Stored as answered for this session: true at
// once. Otherwise asks the service at the call (hot) and answers on the main thread, remembering a
// true answer; a failure is logged and answers false.
rx::Observable<bool> IsAnswered(ClientSource<Questionnaire::V1::QuestionnaireClient> client,
                                std::shared_ptr<Libs::SdkCache> cache, const std::string& token,
                                const std::optional<std::string>& url);

// The time text of the service as an instant at offset zero: milliseconds since 1970 in decimal.
// Throws std::invalid_argument for no such number, std::out_of_range beyond the representable range.
platform::DateTimeOffset ParseServerTime(const std::optional<std::string>& millis);
// Cold; failures, an unreadable time included, end the stream with the error.
rx::Observable<platform::DateTimeOffset> GetUtcDateTimeFromRemoteServer(ClientSource<ServerTime::V1::TimeClient> client);
// Cold. Failed request InternalError; canceled (logged) or unreadable time UnknownError. A failure
// to start is thrown from Subscribe.
rx::Observable<ResultHandle<platform::DateTimeOffset, Failure<GetUtcDateTimeErrorKind>>> GetUtcDateTimeFromRemoteServerV2(
    ClientSource<ServerTime::V1::TimeClient> client);

// Calendar questions over clock readings as they stand (offsets are not converted).
// At least 24 hours from utcTime1 to utcTime2.
bool HasPassedOneDay(const platform::DateTimeOffset& utcTime1, const platform::DateTimeOffset& utcTime2);
// The same calendar date, utcTime1 strictly later.
bool IsAfterAndSameDay(const platform::DateTimeOffset& utcTime1, const platform::DateTimeOffset& utcTime2);
// The same week, Monday to Sunday.
bool IsInSameWeek(const platform::DateTimeOffset& utcTime1, const platform::DateTimeOffset& utcTime2);

}  // namespace Tandelle::Services::Core::Online
