/*
 * Plain value types carry the outcome of an account operation: which SDK type it concerned,
 * whether it was a renewal and, on failure, the error. The two aliases at the end join them into
 * one result, so a receiver gets either the success value or a failure wrapping the details. Both
 * compare member by member, so two failures with the same code but different messages are not
 * equal.
 */
#pragma once

// The results the account SDK hands to the game with its events.

#include <string>
#include <type_traits>

#include "corekit/Sdk/Config/UniversalSdkType.h"
#include "services/core/Libs/ADT/Failure.h"
#include "services/core/Libs/ADT/Result.h"

namespace Tandelle::Services::Accounts {

using CoreKit::Config::UniversalSdkType;

struct AccountSuccessResult {
    UniversalSdkType SdkType = UniversalSdkType::Unknown;
    bool IsRenew = false;

    AccountSuccessResult() = default;
    explicit AccountSuccessResult(UniversalSdkType sdkType, bool isRenew = false) : SdkType(sdkType), IsRenew(isRenew) {}
    friend bool operator==(const AccountSuccessResult&, const AccountSuccessResult&) = default;
};

struct AccountFailResult {
    UniversalSdkType SdkType = UniversalSdkType::Unknown;
    bool IsRenew = false;
    int ErrCode = 0;
    std::string ErrMsg;
    // Kept as text, unlike ErrCode, so a code that is not a number fits too; "0" is the default in
    // the full constructor as well.
    std::string OriginErrCode = "0";
    std::string OriginErrMsg;
    std::string Extra;

    AccountFailResult() = default;
    explicit AccountFailResult(UniversalSdkType sdkType) : SdkType(sdkType) {}
    // The text form takes anything string-like, so a literal never falls to the bool form below.
    template <class S>
        requires std::is_convertible_v<const S&, std::string> && (!std::is_same_v<std::decay_t<S>, bool>)
    AccountFailResult(UniversalSdkType sdkType, const S& errMsg) : SdkType(sdkType), ErrMsg(errMsg) {}
    // B must be exactly bool. An int as the second argument fits neither two-argument form and
    // does not compile, instead of silently becoming the renew flag.
    template <class B>
        requires std::is_same_v<B, bool>
    AccountFailResult(UniversalSdkType sdkType, B isRenew) : SdkType(sdkType), IsRenew(isRenew) {}
    AccountFailResult(UniversalSdkType sdkType, bool isRenew, int errCode, std::string errMsg = {},
                      std::string originErrCode = "0", std::string originErrMsg = {}, std::string extra = {})
        : SdkType(sdkType), IsRenew(isRenew), ErrCode(errCode), ErrMsg(std::move(errMsg)),
          OriginErrCode(std::move(originErrCode)), OriginErrMsg(std::move(originErrMsg)), Extra(std::move(extra)) {}

    friend bool operator==(const AccountFailResult&, const AccountFailResult&) = default;
    // Gives only the SDK's own code and message: code 5 with "x" reads "AccountFailResult(5, x)".
    // The origin fields and Extra are left out.
    std::string ToString() const { return "AccountFailResult(" + std::to_string(ErrCode) + ", " + ErrMsg + ")"; }
};

// The account event result: an AccountSuccessResult, or a Failure over an AccountFailResult.
using AccountFailure = Core::Failure<AccountFailResult>;
using AccountGenericResult = Core::IResult<AccountSuccessResult, AccountFailure>;

}  // namespace Tandelle::Services::Accounts
