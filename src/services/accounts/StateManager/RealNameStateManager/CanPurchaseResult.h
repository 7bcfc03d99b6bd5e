#pragma once

// The purchase gate's answer: a yes (CanPurchaseResult) or a no (CanPurchaseError).

#include <cstdint>
#include <memory>
#include <string>

#include "services/core/Libs/ADT/Result.h"

class CanPurchaseResult {
public:
    std::int32_t StatusCode = 0;  // -1 when no gate function is installed
    double RemainingAmount = 0;   // what the player may still spend, as the gate function says
};

class CanPurchaseError {
public:
    std::int32_t StatusCode = 0;
    std::string RawMessage;           // the refusal as the deciding rule gave it
    std::string LocalizationMessage;  // in the player's language; shown as the purchase's failure
};

// The gate functions' result type in one word.
using CheckCanPurchase = Tandelle::Services::Core::Result<CanPurchaseResult, CanPurchaseError>;
// What the gate's observable carries: a shared, immutable result.
using CanPurchaseAnswer = std::shared_ptr<const Tandelle::Services::Core::IResult<CanPurchaseResult, CanPurchaseError>>;
