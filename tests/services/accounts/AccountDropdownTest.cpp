/*
 * Drives the account dropdown inside the real login window and compares three places that hold
 * accounts: the dropdown's options, the input field and the list stored for the game id. The
 * fixture launches a manager, then loads the window under a canvas; tests attach the dropdown
 * through MakeDropdown, which wires its value change to the field. Accounts then arrive by direct
 * calls or by login events sent through the manager, and are picked or deleted by setting a value,
 * selecting or tapping.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AccountFixture.h"
#include "PlayerInput.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "services/core/Libs/DefaultJson.h"
#include "services/core/Libs/JsonHelper.h"
#include "services/accounts/Features/Accounts/SdkEvents.h"
#include "services/accounts/Features/Accounts/Views/AccountDropdown.h"
#include "services/accounts/Utils/UI/AccountSdkPrefabs.h"
#include "services/accounts/Utils/UI/ResourcesHelper.h"
#include "services/accounts/Utils/UI/UiUtil.h"
#include "ui/Canvas.h"
#include "ui/EventSystem.h"

namespace {

using namespace accounts_test;
using Tandelle::Services::Accounts::AccountDropdown;
using Tandelle::Services::Accounts::DropDownItemRemove;
using Tandelle::Services::Accounts::Utils::UiUtil;
using namespace Tandelle::Services::Accounts::Utils::UI;
using Tandelle::Services::Accounts::Utils::ConcreteResources;
using Tandelle::Services::Accounts::Utils::ResourcesHelper;

constexpr const char* kDropdownPath = "AccountLoginView/AccountLoginContent/AccountContent/AccountDropdown";
constexpr const char* kFieldPath = "AccountLoginView/AccountLoginContent/AccountContent/AccountInputField";

class UsedAccounts : public AccountFixture {
protected:
    // The JSON object sits in a process-wide helper; left there, it would carry over into the next
    // test.
    void TearDown() override {
        Core::Libs::JsonHelper::Instance().Inject(nullptr);
        AccountFixture::TearDown();
    }
    void SetUp() override {
        AccountFixture::SetUp();
        engine::Engine::Start();
        Launch();
        Core::Libs::JsonHelper::Instance().Inject(std::make_shared<Core::Libs::DefaultJson>());  // as the front does
        ResourcesHelper::Instance().Inject(std::make_shared<ConcreteResources>());
        AccountSdkPrefabs::RegisterAll();
        auto canvas = engine::GameObject::Create("AccountsCanvas");
        canvas->AddComponent<engine::RectTransform>();
        canvas->AddComponent<platform::Canvas>();
        window = engine::Object::Instantiate(engine::Resources::Load(AccountSdkPrefabs::loginWindowPath),
                                             engine::Ref<engine::Transform>(canvas->transform()));
        field = window->transform().Find(kFieldPath)->GetComponent<platform::InputField>();
    }

    // As a view does at its initialisation.
    engine::Ref<AccountDropdown> MakeDropdown() {
        auto dropdown = UiUtil::GetOrAddComponent<AccountDropdown>(*window->transform().Find(kDropdownPath));
        dropdown->TargetInputField = field;
        dropdown->OnValueChange.AddListener([this](const std::string& account) { field->SetText(account); });
        return dropdown;
    }

    // Builds a new SdkCache on each call, so the checks read what was stored under the game id and
    // not the dropdown's own list.
    std::vector<std::string> Stored() { return Core::Libs::SdkCache(kGameId).UsedAccounts(); }

    engine::Ref<engine::GameObject> window;
    engine::Ref<platform::InputField> field;
};

TEST_F(UsedAccounts, AddingMovesToTheFrontSavesAndSizesTheList) {
    auto dropdown = MakeDropdown();
    EXPECT_TRUE(dropdown->Dropdown()->options().empty());
    const auto& templ = dropdown->Dropdown()->templateRect();
    struct Step {
        std::string add;
        std::vector<std::string> stored;
        float height;
    };
    // The steps build on one another, so their order matters. Height is 50 per option up to 150:
    // two accounts give 100, three give 150, and the fourth leaves it at 150 although there are
    // four options.
    const std::vector<Step> steps = {
        {"13800138000", {"13800138000"}, 50},
        {"a@b.com", {"a@b.com", "13800138000"}, 100},
        {"13800138000", {"13800138000", "a@b.com"}, 100},  // moved, not doubled
        {"c@d.com", {"c@d.com", "13800138000", "a@b.com"}, 150},
        {"e@f.com", {"e@f.com", "c@d.com", "13800138000", "a@b.com"}, 150},
    };
    for (const auto& step : steps) {
        dropdown->AddAccounts(step.add);
        EXPECT_EQ(Stored(), step.stored) << step.add;
        EXPECT_EQ(dropdown->Dropdown()->options().size(), step.stored.size());
        EXPECT_EQ(dropdown->Dropdown()->options().front().text, step.add);
        EXPECT_EQ(templ->sizeDelta(), engine::Vector2(0, step.height)) << step.add;
    }
    // Takes out the second entry and keeps the order of the rest. This call changes the store,
    // unlike the item button in the last test.
    dropdown->RemoveAccount("c@d.com");
    EXPECT_EQ(Stored(), (std::vector<std::string>{"e@f.com", "13800138000", "a@b.com"}));

    // The newest goes into the field; the log shows no account.
    dropdown->InvokeFirstValue();
    EXPECT_EQ(field->text(), "e@f.com");
    dropdown->Dropdown()->SetValue(1);
    EXPECT_EQ(field->text(), "13800138000");
    for (const auto& line : AllLogLines()) {
        EXPECT_EQ(line.find("13800138000"), std::string::npos) << line;
        EXPECT_EQ(line.find("e@f.com"), std::string::npos) << line;
    }
    // The field is emptied so that the next check proves something: selecting the dropdown's
    // object writes the current option, still index 1, back into it.
    field->SetText("");
    platform::EventSystem::SetSelectedGameObject(engine::Ref<engine::GameObject>(dropdown->gameObject()));
    EXPECT_EQ(field->text(), "13800138000");
}

TEST_F(UsedAccounts, AnOkLoginAddsTheLastPasswordAccountOnly) {
    auto dropdown = MakeDropdown();
    dropdown->InvokeFirstValue();  // initialises and subscribes
    using Result = Tandelle::Services::Accounts::AccountGenericResult;
    const auto ok = Result::Ok(Tandelle::Services::Accounts::AccountSuccessResult(UniversalSdkType::Phone));
    manager->Events.OnLoginResultAction(ok);  // no password login yet: nothing to add
    manager->State->View.LastLoginAccount = "";
    manager->Events.OnLoginResultAction(ok);
    EXPECT_TRUE(Stored().empty());
    // An account alone is not enough: the failed result leaves the store empty, and the same ok
    // result as before then adds the account.
    manager->State->View.LastLoginAccount = "13800138000";
    manager->Events.OnLoginResultAction(Result::Err({}));
    EXPECT_TRUE(Stored().empty());
    manager->Events.OnLoginResultAction(ok);
    EXPECT_EQ(Stored(), std::vector<std::string>{"13800138000"});

    // Gone with its object: no longer listening.
    engine::Object::DestroyImmediate(&window->transform().Find(kDropdownPath)->gameObject());
    // A different account is needed here: adding 13800138000 again would leave the stored list
    // unchanged, and a handler still subscribed would go unnoticed.
    manager->State->View.LastLoginAccount = "a@b.com";
    manager->Events.OnLoginResultAction(ok);
    EXPECT_EQ(Stored(), std::vector<std::string>{"13800138000"});
}

TEST_F(UsedAccounts, DeletingAnItemTakesItFromTheOpenListOnly) {
    auto dropdown = MakeDropdown();
    for (const char* account : {"a@b.com", "c@d.com", "e@f.com"}) dropdown->AddAccounts(account);
    dropdown->InvokeFirstValue();
    for (const auto& view : window->transform().children())  // the login panel alone, as the facade shows it
        if (view->gameObject().name() != "AccountLoginView") view->gameObject().SetActive(false);
    auto list = dropdown->Dropdown();
    Tap(list);
    ASSERT_TRUE(list->IsExpanded());
    auto* content = list->list()->transform().Find("Viewport/Content");
    ASSERT_EQ(content->childCount(), 4);  // the item template first
    auto* second = content->GetChild(2)->Find("Button");
    EXPECT_FALSE(second->gameObject().activeSelf());  // shown only by something else
    second->gameObject().SetActive(true);  // its first activation initialises it, which hides it
    EXPECT_FALSE(second->gameObject().activeSelf());
    second->gameObject().SetActive(true);
    auto remover = second->GetComponent<DropDownItemRemove>();
    ASSERT_TRUE(remover);
    ASSERT_TRUE(remover->Button);
    // The button has been activated twice by now; one listener shows that the second activation
    // did not subscribe again.
    EXPECT_EQ(remover->Button->onClick.ListenerCount(), 1u);
    engine::LogCapture log;
    Tap(second->gameObject());
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "before remove:e@***om,c@***om,a@***om"));
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "before remove:e@***om,a@***om"));
    std::vector<std::string> shown;
    for (const auto& option : list->options()) shown.push_back(option.text);
    EXPECT_EQ(shown, (std::vector<std::string>{"e@f.com", "a@b.com"}));
    EXPECT_EQ(Stored(), (std::vector<std::string>{"e@f.com", "c@d.com", "a@b.com"}));  // kept as it was
    // The list reopens by elapsed time: 0.1 s is short of the 0.2 s delay, while 0.1 + 0.15 = 0.25
    // s is past it.
    engine::Engine::Tick(0.1f);
    EXPECT_FALSE(list->IsExpanded());
    engine::Engine::Tick(0.15f);
    EXPECT_TRUE(list->IsExpanded());  // shown again after 0.2 s
    dropdown->ViewLoadAccounts();
    EXPECT_EQ(list->options().size(), 3u);  // back at the next load
}

}  // namespace
