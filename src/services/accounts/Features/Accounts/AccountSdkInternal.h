#pragma once

// Shared by the account front's source files.

#include <string>
#include <string_view>
#include <utility>

#include "corekit/Sdk/Agent/BaseAgent/BaseAccountAgent.h"
#include "engine/Object.h"
#include "services/accounts/Features/Accounts/Operators/UserAuthExtensions.h"

namespace Tandelle::Services::Accounts::detail {

// A login failure of that code.
inline LoginResultHandle LoginErr(LoginErrorCode code, std::string description = {}, std::exception_ptr exception = nullptr) {
    LoginFailure failure;
    failure.Error = code;
    failure.Description = std::move(description);
    failure.Exception = std::move(exception);
    return Utils::detail::Err<std::shared_ptr<SdkState>, LoginFailure>(std::move(failure));
}

// The account agent the session logged in through (null for none): only its logout answer
// clears the account state.
void RememberSessionAgent(engine::Ref<CoreKit::Agent::BaseAccountAgent> agent);

// Opens the account UI on its password login; the login waits for the UI's events.
void ShowPasswordLoginUi();

}  // namespace Tandelle::Services::Accounts::detail
