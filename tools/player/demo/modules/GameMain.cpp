// Demo game module: the game's main scripts; brings the "Login" scene, then starts the online
// services and signs the player in as a guest. The status line "LoginCanvas/Status" tells the
// player how the login went.

#include <cstdlib>
#include <memory>
#include <string>

#include "corekit/Sdk/Config/SdkConfigManager.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "modules/ModuleHost.h"
#include "services/accounts/Features/Accounts/AccountSdk.h"
#include "services/core/TandelleServiceCore.h"
#include "services/types/TypeName.h"
#include "task/MainThreadDispatcher.h"
#include "ui/Text.h"

namespace {

using namespace Tandelle::Services;
using Accounts::AccountSdk;
using CoreKit::Config::UniversalSdkType;

// The online services' address (the host counts); the player points it at its local services.
constexpr const char* kServicesUrlVariable = "KESTREL_SERVICES_URL";

struct Game {
    std::shared_ptr<Core::TandelleServiceCore> services;
    std::shared_ptr<AccountSdk> accounts;
    rx::Subscription login;
    bool renewed = false;
};

Game& TheGame() {
    static Game* const game = new Game();
    return *game;
}

void ShowStatus(const std::string& text) {
    engine::Debug::Log("Kestrel.GameMain: " + text);
    auto status = engine::GameObject::Find("LoginCanvas/Status");
    if (!status) {
        const auto canvas = engine::GameObject::Find("LoginCanvas");
        if (!canvas) return;
        status = engine::GameObject::Create("Status", &canvas->transform());
        status->AddComponent<platform::Text>();
    }
    if (const auto label = status->GetComponent<platform::Text>()) label->SetText(text);
}

// Starts the service front and the account SDK over the packaged distribution configuration.
bool StartServices() {
    auto& game = TheGame();
    const char* url = std::getenv(kServicesUrlVariable);
    if (!url || !*url) {
        ShowStatus("guest login failed: no services address");
        return false;
    }
    const auto config = CoreKit::Config::SdkConfigManager::gameConfig();
    game.services = std::make_shared<Core::TandelleServiceCore>(url, "English", config);
    game.services->Context->PrepareHttpClient(game.services->Client->Client->AsHttpClient());
    game.accounts = AccountSdk::Bootstrap({game.services, config});
    // Whether the login that ends is a renewal of the stored session.
    Accounts::SdkEvents::LoginResultAction.Add([](const Accounts::AccountGenericResult& result) {
        TheGame().renewed = result.IsOk() && result.Data.IsRenew;
    });
    return true;
}

// The login step: a guest login, or the renewal of the session stored by an earlier run.
void LoginAsGuest() {
    auto& game = TheGame();
    ShowStatus("guest login ...");
    game.login = game.accounts->Login(UniversalSdkType::Guest).Subscribe([](const Accounts::LoginResultHandle& result) {
        if (!result) return;
        if (result->IsOk()) {
            const auto& user = result->Data->User;
            ShowStatus("guest login ok: player " + std::to_string(user.PlayerId) + ", user " + std::to_string(user.Id) +
                       (TheGame().renewed ? " (session renewed)" : " (new session)"));
            return;
        }
        const auto& failure = result->Error;
        ShowStatus("guest login failed: " + std::to_string(static_cast<int>(failure.Error)) + " " +
                   Core::TextForm(failure.Error) + (failure.Description.empty() ? "" : " " + failure.Description));
    });
}

void BuildLogin(platform::ModuleHost* host, void*) {
    host->CreateObject("LoginCanvas");
    host->Log("Kestrel.GameMain: Login scene built");
    // Once the scene is up: the services, then the login.
    platform::MainThreadDispatcher::Instance().Post([] {
        try {
            if (StartServices()) LoginAsGuest();
        } catch (const std::exception& e) {
            ShowStatus(std::string("guest login failed: ") + e.what());
        }
    });
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int AppModuleMain(platform::ModuleHost* host) {
    host->RegisterScene("Login", &BuildLogin, nullptr);
    host->Log("Kestrel.GameMain: Login scene registered");
    return 0;
}
