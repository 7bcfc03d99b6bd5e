#pragma once

#include <array>
#include <cstdint>

#include "json/EnumNames.h"

namespace CoreKit::Agent {

// How a store product is used up (the pay agents' product kinds).
enum class ConsumeType : std::int32_t { Consumable = 0, UnConsumable = 1, Subscription = 2 };
constexpr auto EnumMembers(ConsumeType) {
    using enum ConsumeType;
    return std::to_array<platform::EnumMember<ConsumeType>>(
        {{Consumable, "Consumable"}, {UnConsumable, "UnConsumable"}, {Subscription, "Subscription"}});
}

}  // namespace CoreKit::Agent
