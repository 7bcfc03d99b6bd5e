/*
 * Numbers the payment outcomes and pairs each with its name at compile time.
 */
#pragma once

#include <array>
#include <cstdint>

#include "json/EnumNames.h"

namespace CoreKit::Agent {

enum class PayState : std::int32_t { Success = 0, Fail = 1, Cancel = 2, Unknown = 3 };
// The unnamed parameter only selects this overload by enum type.
constexpr auto EnumMembers(PayState) {
    using enum PayState;
    return std::to_array<platform::EnumMember<PayState>>(
        {{Success, "Success"}, {Fail, "Fail"}, {Cancel, "Cancel"}, {Unknown, "Unknown"}});
}

}  // namespace CoreKit::Agent
