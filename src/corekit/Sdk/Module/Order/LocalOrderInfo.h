#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "json/JsonFields.h"

namespace CoreKit::Module {

// One order of the local history.
struct LocalOrderInfo {
    std::optional<std::string> orderId;
    // The product id of the payment (not a display name).
    std::optional<std::string> productName;
    // Start time in milliseconds (LocalOrderModule::ConvertDateTimeToJava).
    std::int64_t timeTick = 0;
    bool isPayed = false;
    // Started and not yet confirmed or restored.
    bool isPending = false;

    static constexpr auto JsonMembers() {
        using platform::JsonMember;
        using L = LocalOrderInfo;
        return std::tuple{JsonMember("orderId", &L::orderId), JsonMember("productName", &L::productName),
                          JsonMember("timeTick", &L::timeTick), JsonMember("isPayed", &L::isPayed),
                          JsonMember("isPending", &L::isPending)};
    }
};

// The history's old file form, read only: {"orders": [...]}.
struct OldLocalOrderList {
    std::optional<std::vector<LocalOrderInfo>> orders;

    static constexpr auto JsonMembers() { return std::tuple{platform::JsonMember("orders", &OldLocalOrderList::orders)}; }
};

}  // namespace CoreKit::Module
