#pragma once

// The gift-code service's records and error numbers.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "crypto/Guid.h"
#include "services/core/Features/WireRules.h"

namespace Tandelle::GiftCode::V1 {

struct ExchangeRequest {
    std::optional<std::string> Code;  // must hold a value when sent

    static constexpr auto JsonMembers() {
        using namespace Services::Core::Features::Wire;
        return std::tuple{JsonMember("code", &ExchangeRequest::Code, Required)};
    }
};

struct ExchangeReply {
    platform::Guid Id;
    std::optional<std::string> Content;  // the gift as the service describes it

    static constexpr auto JsonMembers() {
        using namespace Services::Core::Features::Wire;
        return std::tuple{
            JsonMember("id", &ExchangeReply::Id, Value),
            JsonMember("content", &ExchangeReply::Content, Nullable),
        };
    }
};

// The service's refusals, as "error" of its error body.
enum class ErrorCode : std::int32_t {
    DuplicateExchange = 20000,
    VersionInvalid = 20001,
    ChannelInvalid = 20002,
    UnderStock = 20003,
    OutOfDate = 20004,
    Offline = 20005,
    CodeInvalid = 20006,
    BusyStatus = 20007,
    ErrorUnknown = 20008,
    GiftIdLimit = 20009,
};

enum class CommonErrorCodes : std::int32_t {
    SUCCESS = 0,
    INVALID_INPUT = 1,
    NOT_FOUND = 2,
    ALREADY_EXISTS = 3,
    TEMPORARY_UNAVAILABLE = 4,
    INTERNAL_ERROR = 100,
};

}  // namespace Tandelle::GiftCode::V1
