#pragma once

// What the service front's online operations give the game: the error kinds, the distribution
// setting, the gift of an exchanged code and the named result types.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "crypto/Guid.h"
#include "json/EnumNames.h"
#include "services/core/Features/Announcement/AnnouncementOpenAPIModel.h"
#include "services/core/Features/WireRules.h"
#include "services/core/Libs/ADT/Failure.h"
#include "services/core/Libs/ADT/Result.h"
#include "text/DateTimeOffset.h"

namespace Tandelle::Services::Core {

// The three kinds share one shape; there is no member 0. NetworkNotReachable is never produced: a
// request refused for want of a network arrives as InternalError with the client's failure inside.
#define TANDELLE_ONLINE_ERROR_KIND(Name)                                                        \
    enum class Name : std::int32_t {                                                            \
        InternalError = 1,                                                                      \
        NetworkNotReachable = 2,                                                                \
        JsonSerializationError = 3,                                                             \
        UnknownError = 4,                                                                       \
    };                                                                                          \
    constexpr auto EnumMembers(Name) {                                                          \
        using enum Name;                                                                        \
        return std::to_array<platform::EnumMember<Name>>({{InternalError, "InternalError"},     \
                                                          {NetworkNotReachable, "NetworkNotReachable"}, \
                                                          {JsonSerializationError, "JsonSerializationError"}, \
                                                          {UnknownError, "UnknownError"}});     \
    }
TANDELLE_ONLINE_ERROR_KIND(FetchAnnouncementsErrorKind)
TANDELLE_ONLINE_ERROR_KIND(FetchConfigurationsErrorKind)
TANDELLE_ONLINE_ERROR_KIND(GetUtcDateTimeErrorKind)
#undef TANDELLE_ONLINE_ERROR_KIND

// The distribution's login rules as the service reports them.
struct DistroSetting {
    bool AllowLogin = true;
    std::optional<std::string> LoginDenyMessage;
    bool AllowNewPlayer = true;
    std::optional<std::string> NewPlayerDenyMessage;

    // Every member may be missing; a JSON null for any of them makes the reading fail.
    static constexpr auto JsonMembers() {
        using namespace Features::Wire;
        using P = platform::JsonPresence;
        return std::tuple{
            JsonMember("allowLogin", &DistroSetting::AllowLogin, Value),
            JsonMember("loginDenyMessage", &DistroSetting::LoginDenyMessage, P::NeverNull | P::OmitWhenNull),
            JsonMember("allowNewPlayer", &DistroSetting::AllowNewPlayer, Value),
            JsonMember("newPlayerDenyMessage", &DistroSetting::NewPlayerDenyMessage, P::NeverNull | P::OmitWhenNull),
        };
    }
};

// What an exchanged gift code yields.
struct GiftInfo {
    platform::Guid Guid;  // the exchange's id
    std::string PayLoad;  // the gift as the service describes it
};

struct ExchangeGiftCodeError {
    std::string Message;
    std::int32_t StatusCode = 0;
};

// Results travel as shared, immutable handles, as every result stream of the SDK does.
template <class T, class TE>
using ResultHandle = std::shared_ptr<const IResult<T, TE>>;

template <class T, class TE>
ResultHandle<T, TE> OkHandle(T value) {
    return std::make_shared<const IResult<T, TE>>(IResult<T, TE>::Ok(std::move(value)));
}
template <class T, class TE>
ResultHandle<T, TE> ErrHandle(TE error) {
    return std::make_shared<const IResult<T, TE>>(IResult<T, TE>::Err(std::move(error)));
}

using FetchAnnouncementsResult =
    IResult<std::vector<Announcement::V1::AnnouncementOpenAPIModel>, Failure<FetchAnnouncementsErrorKind>>;
template <class T>
using FetchConfigurationsResult = IResult<T, Failure<FetchConfigurationsErrorKind>>;
using ExchangeGiftCodeResult = IResult<GiftInfo, ExchangeGiftCodeError>;
using GetUtcDateTimeResult = IResult<platform::DateTimeOffset, Failure<GetUtcDateTimeErrorKind>>;

}  // namespace Tandelle::Services::Core
