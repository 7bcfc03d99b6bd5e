/*
 * Turns a failed payment call into an observable that carries one error answer, and shows the
 * player a toast for one purchase outcome. Both wrappers go through the same template and differ
 * only in the type of the error kind, so a change to the failure's layout is made in one place.
 * The toast helper reads a finished purchase answer and does not alter it.
 */
#include "services/accounts/Features/Payments/PaymentExtensions.h"

#include "services/accounts/Features/Accounts/AccountSdkController.h"
#include "services/accounts/Features/Localize/Localization.h"
#include "services/accounts/Utils/UI/CommonUiUtil.h"

namespace Tandelle::Services::Accounts::Features {

namespace {
// Callers name only T. K is deduced from `kind`, so one body builds both the purchase failure and
// the claim failure.
template <class T, class K>
rx::Observable<PayAnswer<T, K>> ErrOf(std::exception_ptr e, K kind) {
    PayFailure<K> failure;
    failure.Error = kind;
    failure.Exception = std::move(e);
    return rx::Observable<PayAnswer<T, K>>::Return(
        std::make_shared<const Core::IResult<T, PayFailure<K>>>(Core::IResult<T, PayFailure<K>>::Err(std::move(failure))));
}
}  // namespace

rx::Observable<PurchaseAnswer> PaymentErrorResponseExtension::ToObservablePurchaseErr(std::exception_ptr e,
                                                                                     PurchaseErrorKind errorKind) {
    return ErrOf<Order>(std::move(e), errorKind);
}

rx::Observable<ClaimOrderAnswer> PaymentErrorResponseExtension::ToObservableClaimOrderErr(std::exception_ptr e,
                                                                                         ClaimOrderErrorKind errorKind) {
    return ErrOf<Order>(std::move(e), errorKind);
}

}  // namespace Tandelle::Services::Accounts::Features

namespace Tandelle::Payment::V1 {

std::pair<bool, std::string> GenericLoginResultExtensions::ShowUINotification(
    const Services::Accounts::Features::PurchaseAnswer& result, const std::string&) {
    using Services::Accounts::Features::PurchaseErrorKind;
    // The order of the tests matters: a null result stops at the first, and Error is read only
    // after IsOk() has ruled out a success.
    if (result && !result->IsOk() && result->Error.Error == PurchaseErrorKind::OrderAlreadyClaimed) {
        const std::string text =
            Services::Accounts::Localization::Instance().GetErrorCodeLocalization(Services::Accounts::LegacyErrCode::Owned, "");
        Services::Accounts::Utils::CommonUiUtil::ShowMsg(Services::Accounts::AccountSdkController::ShowLoadingTransformParent,
                                                         text, 4.0f);
    }
    return {false, ""};
}

}  // namespace Tandelle::Payment::V1
