#pragma once

// The JSON error body of every REST service. Convert with "json/Json.h".

#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "json/JsonFields.h"

namespace Tandelle::Services::Core::Errors {

// Detail values may be null (a reply without body text, a trace-id header without a value).
using ErrorDetails = std::map<std::string, std::optional<std::string>>;

class ErrorResponse {
public:
    std::int32_t Error = 0;                    // "error": may be absent, never null
    std::optional<std::string> Msg;            // "msg": left out when null
    std::optional<ErrorDetails> Errordetails;  // "errordetails": left out when null
    std::exception_ptr Exception;              // the local failure behind a synthetic body; not on the wire

    static constexpr auto JsonMembers() {
        using platform::JsonMember;
        using platform::JsonPresence;
        return std::tuple{
            JsonMember("error", &ErrorResponse::Error, JsonPresence::NeverNull),
            JsonMember("msg", &ErrorResponse::Msg, JsonPresence::OmitWhenNull),
            JsonMember("errordetails", &ErrorResponse::Errordetails, JsonPresence::OmitWhenNull),
        };
    }
};

}  // namespace Tandelle::Services::Core::Errors
