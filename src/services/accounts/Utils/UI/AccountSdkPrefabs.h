#pragma once

// The account UI's object templates, built in code and registered with the engine's resources
// under "AccountSdkPrefabs/...". Registering again replaces them (safe to call more than once).

#include <string_view>

namespace Tandelle::Services::Accounts::Utils::UI {

class AccountSdkPrefabs {
public:
    static constexpr std::string_view loginWindowPath = "AccountSdkPrefabs/LoginWindow";
    static constexpr std::string_view accountsCanvasPath = "AccountSdkPrefabs/AccountsCanvas";

    // The accounts canvas, the loading window, the dialog and the toast.
    static void RegisterKit();
    // The login window with the panels of its views, by the names and paths the views look up.
    static void RegisterLoginWindow();
    static void RegisterAll() {
        RegisterKit();
        RegisterLoginWindow();
    }
};

}  // namespace Tandelle::Services::Accounts::Utils::UI
