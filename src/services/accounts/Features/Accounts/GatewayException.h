#pragma once

// The gateway's JSON error body: a plain record (not an exception type) with its parser, for the
// game's code.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "json/JsonFields.h"

namespace Tandelle::Services::Accounts {

// 10007 is AlreadyExists here; there are no 10008 and 10009.
enum class GatewayErrorCode : std::int32_t {
    InvalidArgument = 10000, Unauthenticated = 10001, FunctionNotFound = 10002, UnExpectError = 10003,
    PlayerHasBeenBanned = 10004, NetworkUnavailable = 10005, Timeout = 10006, AlreadyExists = 10007,
    PlayerBetaAccessNotAvailable = 10010, PlayerBetaAccessExpired = 10011, PlayerBetaAccessNotStarted = 10012,
};

class GatewayException {
public:
    bool Ok = false;
    GatewayErrorCode ErrorCode{};
    std::optional<std::string> Message;

    // Nothing for the JSON null. Throws platform::JsonError for text that is no such record.
    static std::optional<GatewayException> FromJson(std::string_view json);
    // False (and no record) when parsing throws anything.
    static bool TryParse(std::string_view json, std::optional<GatewayException>& result);

    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() {
        using platform::JsonMember;
        using platform::JsonPresence;
        return std::tuple{JsonMember("ok", &GatewayException::Ok, JsonPresence::NeverNull),
                          JsonMember("errorCode", &GatewayException::ErrorCode, JsonPresence::NeverNull),
                          JsonMember("message", &GatewayException::Message)};
    }
};

}  // namespace Tandelle::Services::Accounts
