#pragma once

// The purchase gate: every purchase asks it, for the item's price, whether the player may buy now.
// The system holds no purchase policy of its own; the game installs one as a function, and while none
// is installed every purchase is allowed (and a notice is logged).

#include <atomic>
#include <functional>
#include <memory>

#include "rx/Observable.h"
#include "services/accounts/StateManager/RealNameStateManager/CanPurchaseResult.h"

class RealNameStateManager {
public:
    // Called with the price; its observable delivers one answer, on any thread, and completes.
    using CanPurchaseFunc = std::function<rx::Observable<CanPurchaseAnswer>(double price)>;

    static RealNameStateManager& Instance();

    // Replaces the installed function; an empty one removes the gate.
    void SetCanPurchaseFunc(CanPurchaseFunc canPurchaseFunc);

    // Calls the installed function at once and returns its observable as it is; without one, one
    // Ok(StatusCode -1, RemainingAmount 0) on subscription.
    rx::Observable<CanPurchaseAnswer> CanPurchase(double price);

private:
    RealNameStateManager() = default;

    // Replaced whole by the game while purchases read it from other threads.
    std::atomic<std::shared_ptr<const CanPurchaseFunc>> _canPurchaseFunc;
};
