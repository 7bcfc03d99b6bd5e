/*
 * Holds one replaceable purchase check for the whole process and passes each price to it, or
 * answers yes itself when none is installed.
 */
#include "services/accounts/StateManager/RealNameStateManager/RealNameStateManager.h"

#include "engine/Debug.h"

namespace {

constexpr const char* NoGateNotice =
    "This channel has not found any anti-addiction library implementation. If you confirm that this channel wants "
    "to completely remove the anti-addiction logic, please ignore this log.";

}  // namespace

RealNameStateManager& RealNameStateManager::Instance() {
    static RealNameStateManager instance;
    return instance;
}

void RealNameStateManager::SetCanPurchaseFunc(CanPurchaseFunc canPurchaseFunc) {
    std::shared_ptr<const CanPurchaseFunc> next;
    // An empty function is stored as a null pointer, because CanPurchase tests only the pointer
    // before calling through it.
    if (canPurchaseFunc) next = std::make_shared<const CanPurchaseFunc>(std::move(canPurchaseFunc));
    _canPurchaseFunc.store(std::move(next));
}

rx::Observable<CanPurchaseAnswer> RealNameStateManager::CanPurchase(double price) {
    // The loaded pointer keeps this function alive for the call, even if another thread replaces
    // it meanwhile.
    if (const auto func = _canPurchaseFunc.load()) return (*func)(price);
    engine::Debug::Log(NoGateNotice);
    return rx::Observable<CanPurchaseAnswer>::Create([](rx::Observer<CanPurchaseAnswer> observer) {
        CanPurchaseResult open;
        open.StatusCode = -1;
        open.RemainingAmount = 0;
        observer.OnNext(std::make_shared<const CheckCanPurchase>(CheckCanPurchase::Ok(open)));
        observer.OnCompleted();
    });
}
