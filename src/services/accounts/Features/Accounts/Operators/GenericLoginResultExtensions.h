#pragma once

// The one standard way a login result is shown to the player: a toast, the ban dialog, the
// deactivation dialog with its reactivation, or the "not registered" dialog. Main thread only.

#include <optional>
#include <string>
#include <utility>

#include "services/accounts/Features/Accounts/Operators/UserAuthExtensions.h"

namespace Tandelle::Services::Accounts {

class GenericLoginResultExtensions {
public:
    // (true, the success text) or (false, the failure's message). `account` is what the player typed.
    static std::pair<bool, std::string> ShowUINotification(const LoginResult& result,
                                                           const std::optional<std::string>& account = std::nullopt);

    // Cancels the account's pending deletion in the background, with a loading window and a toast
    // of the outcome; the player then logs in again.
    static void RevokeDeactivatingAccount(const std::optional<std::string>& token);
};

}  // namespace Tandelle::Services::Accounts
