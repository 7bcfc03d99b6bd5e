// Demo game module: the game's main scripts; brings the "Login" scene, then starts the online
// services, signs the player in as a guest, lists the products on sale and buys the first one.
// The status line "LoginCanvas/Status" tells the player how each step went.

#include <cstdlib>
#include <memory>
#include <string>

#include "corekit/Sdk/Config/SdkConfigManager.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "modules/ModuleHost.h"
#include "services/accounts/Features/Accounts/AccountSdk.h"
#include "services/accounts/Features/Payments/Payment.h"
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
    std::shared_ptr<Accounts::Features::Payment> payment;
    rx::Subscription login;
    rx::Subscription shop;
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
    game.payment = std::make_shared<Accounts::Features::Payment>(game.services->Client->Client->AsHttpClient(), true);
    // Whether the login that ends is a renewal of the stored session.
    Accounts::SdkEvents::LoginResultAction.Add([](const Accounts::AccountGenericResult& result) {
        TheGame().renewed = result.IsOk() && result.Data.IsRenew;
    });
    return true;
}

// The goods of a claimed order: its payload's "propId".
std::string ItemOf(const Tandelle::Payment::V1::Order& order) {
    const std::string payload = order.Payload.value_or("");
    const std::string key = "\"propId\":\"";
    const auto at = payload.find(key);
    if (at == std::string::npos) return order.Sku_name.value_or("?");
    const auto end = payload.find('"', at + key.size());
    return payload.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
}

// The shop step: the products on sale with the store's prices, then one bought.
void BuyFirstProduct() {
    using namespace Accounts::Features;
    auto& game = TheGame();
    game.shop = game.payment->ListSku()
                    .SelectMany([](const ListSkuAnswer& skus) -> rx::Observable<PurchaseAnswer> {
                        if (!skus || !skus->IsOk() || skus->Data.empty()) {
                            ShowStatus("purchase failed: no products" +
                                       (skus && !skus->IsOk() ? " (" + Core::TextForm(skus->Error.Error) + ")" : std::string()));
                            return rx::Observable<PurchaseAnswer>::Empty();
                        }
                        const auto& sku = skus->Data.front();
                        ShowStatus("on sale: " + std::to_string(skus->Data.size()) + " product(s), buying " + sku.Name + " at " +
                                   sku.Loc_price);
                        return TheGame().payment->Purchase(sku.Id, 1, sku.Price / 100.0);
                    })
                    .Subscribe(
                        [](const PurchaseAnswer& bought) {
                            if (bought && bought->IsOk()) {
                                const auto& order = bought->Data;
                                ShowStatus("purchase ok: order " + std::to_string(order.Id) + ", item " + ItemOf(order));
                                TheGame().payment->ConfirmOrder(order);  // the game has delivered it
                                return;
                            }
                            ShowStatus("purchase failed: " + (bought ? Core::TextForm(bought->Error.Error) : std::string("no result")));
                        },
                        [](std::exception_ptr e) { ShowStatus("purchase failed: " + Core::TextForm(e)); });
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
            BuyFirstProduct();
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
