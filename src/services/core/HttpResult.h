#pragma once

// The result and the JSON error body of the SDK function calls.

#include <cstdint>
#include <string>
#include <tuple>

#include "json/JsonFields.h"

namespace Tandelle::Services::Core {

// On failure ErrorCode is 10003 (unexpected), 10005 (no network), 10006 (timed out or canceled),
// 10007 (service unavailable) or the service's own errorCode.
template <class T, class E = std::int32_t>
struct HttpResult {
    bool Ok = false;
    E ErrorCode{};
    T Data{};
};

template <class T = std::int32_t>
struct HttpError {
    T errorCode{};
    std::string message;
    bool ok = false;

    static constexpr auto JsonMembers() {
        using platform::JsonMember;
        return std::tuple{
            JsonMember("errorCode", &HttpError::errorCode),
            JsonMember("message", &HttpError::message),
            JsonMember("ok", &HttpError::ok),
        };
    }
};

}  // namespace Tandelle::Services::Core
