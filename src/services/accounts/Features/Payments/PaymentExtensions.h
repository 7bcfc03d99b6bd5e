#pragma once

// Small helpers of the purchase front end: a service refusal as an observable result, and the
// player's notice of a purchase result.

#include <exception>
#include <string>
#include <utility>

#include "rx/Observable.h"
#include "services/accounts/Features/Payments/PaymentTypes.h"

namespace Tandelle::Services::Accounts::Features {

class PaymentErrorResponseExtension {
public:
    // One Err whose kind is `errorKind` and whose exception is `e` (the service's ApiException), at once.
    static rx::Observable<PurchaseAnswer> ToObservablePurchaseErr(std::exception_ptr e, PurchaseErrorKind errorKind);
    static rx::Observable<ClaimOrderAnswer> ToObservableClaimOrderErr(std::exception_ptr e, ClaimOrderErrorKind errorKind);
};

}  // namespace Tandelle::Services::Accounts::Features

namespace Tandelle::Payment::V1 {

class GenericLoginResultExtensions {
public:
    // An order the player owns already: the toast of LegacyErrCode.Owned for 4 seconds. Always
    // (false, ""); `payment` is not read.
    static std::pair<bool, std::string> ShowUINotification(const Services::Accounts::Features::PurchaseAnswer& result,
                                                           const std::string& payment);
};

}  // namespace Tandelle::Payment::V1
