#include "services/accounts/Features/Accounts/Views/AccountSdkUIFacade.h"

#include "engine/GameObject.h"
#include "engine/Resources.h"
#include "services/accounts/Features/Accounts/AccountSdkController.h"
#include "services/accounts/Utils/UI/AccountSdkPrefabs.h"
#include "services/accounts/Utils/UI/BaseUIView.h"

namespace Tandelle::Services::Accounts {

namespace {

engine::Ref<AccountSdkUIFacade>& Current() {
    static engine::Ref<AccountSdkUIFacade> current;
    return current;
}

engine::Ref<Utils::UI::BaseUIView> PanelView(engine::Transform& root, const char* name) {
    engine::Transform* child = root.Find(name);
    return child ? child->GetComponent<Utils::UI::BaseUIView>() : engine::Ref<Utils::UI::BaseUIView>();
}

}  // namespace

AccountSdkUIFacade::~AccountSdkUIFacade() {
    if (Current().get() == this) Current() = {};
}

void AccountSdkUIFacade::Awake() { Current() = engine::Ref<AccountSdkUIFacade>(this); }

engine::Ref<AccountSdkUIFacade> AccountSdkUIFacade::GetAccountSdkUIFacade() {
    if (Current()) return Current();
    Utils::UI::AccountSdkPrefabs::RegisterAll();
    auto window = engine::Object::Instantiate(
        engine::Resources::Load(Utils::UI::AccountSdkPrefabs::loginWindowPath),
        AccountSdkController::ShowLoadingTransformParent);
    return window->AddComponent<AccountSdkUIFacade>();
}

void AccountSdkUIFacade::ClickDataBtn() {
    if (auto cloud = PanelView(transform(), "CloudSaveInfoView")) cloud->HideView({});
    if (auto info = PanelView(transform(), "AccountInformationView")) info->ShowView({});
}

}  // namespace Tandelle::Services::Accounts
