#pragma once

// The account UI's object templates, built in code and registered with the engine's resources
// under "AccountSdkPrefabs/...". Registering again replaces them (safe to call more than once).

namespace Tandelle::Services::Accounts::Utils::UI {

class AccountSdkPrefabs {
public:
    // The loading window, the dialog and the toast.
    static void RegisterKit();
};

}  // namespace Tandelle::Services::Accounts::Utils::UI
