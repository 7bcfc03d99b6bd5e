/*
 * Fills a dropdown from the cached list of used accounts and hands a chosen name to OnValueChange
 * or straight into TargetInputField. Adding and removing an account edit the cache's own list,
 * save it and then rebuild the options from it. Successful logins arrive through the static
 * SdkEvents::LoginResultAction, so the view has to unsubscribe before it dies. The delete buttons
 * find their list through one static reference, and names are masked before they are logged.
 */
#include "services/accounts/Features/Accounts/Views/AccountDropdown.h"

#include <algorithm>
#include <memory>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "services/accounts/Features/Accounts/SdkEvents.h"
#include "services/accounts/StateManager/AccountStateManager.h"
#include "services/accounts/Utils/UI/UiUtil.h"
#include "text/Utf16.h"

namespace Tandelle::Services::Accounts {

namespace {

// Null when there is no manager or it has no cache; callers check before use. The shared pointer
// they hold keeps the cache alive while they work on references into its list.
std::shared_ptr<Core::Libs::SdkCache> Cache() {
    const auto manager = AccountStateManager::Instance.load();
    return manager ? manager->Front().Cache : nullptr;
}

std::string MaskedOptions(const std::vector<platform::Dropdown::OptionData>& options) {
    std::string joined;
    for (const auto& option : options) joined += (joined.empty() ? "" : ",") + MaskedAccount(option.text);
    return joined;
}

}  // namespace

// Lengths are counted in UTF-16 units, not bytes. Up to four units become stars only, since
// showing two at each end would reveal the whole name. "abcdefg" has 7 units and gives "ab***fg";
// an empty name stays empty.
std::string MaskedAccount(const std::string& account) {
    const std::size_t length = platform::Utf16Length(account);
    if (length <= 4) return std::string(length, '*');
    return platform::Utf16Substring(account, 0, 2) + std::string(length - 4, '*') +
           platform::Utf16Substring(account, length - 2, 2);
}

// A virtual call in a destructor runs this class's own OnDestroy. It makes sure the static event
// holds no pointer to a dead view, and does nothing if OnDestroy has already run.
AccountDropdown::~AccountDropdown() { OnDestroy(); }

void AccountDropdown::InitView() {
    accountsDropdown = GetComponent<platform::Dropdown>();
    if (accountsDropdown) accountsDropdown->onValueChanged.AddListener([this](int index) { OnDropdownValueChanged(index); });
    ViewLoadAccounts();
    // The flag keeps a second InitView from subscribing twice, which would handle each login
    // twice.
    if (!listening_) {
        SdkEvents::LoginResultAction.Add(this, &AccountDropdown::LoginResult);
        listening_ = true;
    }
    // The delete component goes on the template's button, so the items made from the template
    // carry it too. A template without that path just gets no delete button.
    if (accountsDropdown && accountsDropdown->templateRect())
        if (auto* button = accountsDropdown->templateRect()->Find("Viewport/Content/Item/Button"))
            Utils::UiUtil::GetOrAddComponent<DropDownItemRemove>(*button)->SetDropDown(accountsDropdown);
    BaseUIView::InitView();
}

void AccountDropdown::OnDestroy() {
    if (!listening_) return;
    SdkEvents::LoginResultAction.Remove(this, &AccountDropdown::LoginResult);
    listening_ = false;
}

void AccountDropdown::ViewLoadAccounts() {
    if (!accountsDropdown) return;
    // Cleared before the early return, so an empty or missing cache leaves no stale options
    // behind.
    accountsDropdown->ClearOptions();
    const auto cache = Cache();
    if (!cache || cache->UsedAccounts().empty()) return;
    const auto& accounts = cache->UsedAccounts();
    accountsDropdown->AddOptions(accounts);
    accountsDropdown->RefreshShownValue();
    // 50 units for each account, capped at 150: two accounts give 100, while three or more give
    // 150 and the rest has to be scrolled to.
    if (const auto& templ = accountsDropdown->templateRect())
        templ->SetSizeDelta({0, std::min(static_cast<float>(accounts.size()) * 50.0f, 150.0f)});
}

void AccountDropdown::AddAccounts(const std::string& account) {
    const auto cache = Cache();
    if (!cache) return;
    auto& accounts = cache->UsedAccounts();
    // Erasing first keeps the name unique in the list. The argument must not be a reference to an
    // element of this list, because the erase would change it before the insert reads it.
    if (const auto it = std::find(accounts.begin(), accounts.end(), account); it != accounts.end()) accounts.erase(it);
    accounts.insert(accounts.begin(), account);
    cache->SaveUsedAccounts();
    ViewLoadAccounts();
}

// An unknown account changes nothing in the list, but it is still saved and reloaded.
void AccountDropdown::RemoveAccount(const std::string& account) {
    const auto cache = Cache();
    if (!cache) return;
    auto& accounts = cache->UsedAccounts();
    if (const auto it = std::find(accounts.begin(), accounts.end(), account); it != accounts.end()) accounts.erase(it);
    cache->SaveUsedAccounts();
    ViewLoadAccounts();
}

void AccountDropdown::OnDropdownValueChanged(int index) {
    if (!accountsDropdown || index < 0 || index >= static_cast<int>(accountsDropdown->options().size())) return;
    // A copy, because a handler of OnValueChange may reload the options and so destroy the
    // original string.
    const std::string text = accountsDropdown->options()[static_cast<std::size_t>(index)].text;
    engine::Debug::Log("OnDropdownValueChanged:" + MaskedAccount(text));
    OnValueChange.Invoke(text);
}

void AccountDropdown::LoginResult(const AccountGenericResult& result) {
    if (!result.IsOk()) return;
    const auto manager = AccountStateManager::Instance.load();
    if (!manager) return;
    const auto& last = manager->State->View.LastLoginAccount;
    // A login before any password login has no account to add.
    if (last && !last->empty()) AddAccounts(*last);
}

void AccountDropdown::InvokeFirstValue() {
    if (!hasInitView) InitView();
    if (!accountsDropdown || accountsDropdown->options().empty()) return;
    accountsDropdown->onValueChanged.Invoke(0);
    const std::string first = accountsDropdown->options().front().text;
    engine::Debug::Log("InvokeFirstValue:" + MaskedAccount(first));
    OnValueChange.Invoke(first);
}

void AccountDropdown::OnSelect(platform::PointerEventData&) {
    if (!accountsDropdown || accountsDropdown->options().empty() || !TargetInputField) return;
    const auto& options = accountsDropdown->options();
    // The options are known not to be empty here; std::clamp needs its upper bound to be at least
    // 0. With three options a value of 5 becomes 2.
    const int value = std::clamp(accountsDropdown->value(), 0, static_cast<int>(options.size()) - 1);
    TargetInputField->SetText(options[static_cast<std::size_t>(value)].text);
}

void DropDownItemRemove::InitView() {
    Button = GetComponent<platform::Button>();
    if (Button) {
        // The button starts hidden and nothing in this class shows it again.
        Button->gameObject().SetActive(false);
        Button->onClick.AddListener([this] { RemoveDropDownItem(); });
    }
    BaseUIView::InitView();
}

// The reference is static, so a call on one button changes it for all of them.
DropDownItemRemove& DropDownItemRemove::SetDropDown(const engine::Ref<platform::Dropdown>& dropdown) {
    _dropdown = dropdown;
    return *this;
}

void DropDownItemRemove::RemoveDropDownItem() {
    // A local copy, so that the steps below and the delayed Show keep to one list even if
    // SetDropDown changes the static meanwhile.
    const auto dropdown = _dropdown;
    if (!dropdown) return;
    auto options = dropdown->options();
    engine::Debug::LogError("before remove:" + MaskedOptions(options));
    // The parent is the list item, and its place among its siblings is one higher than its option
    // index: sibling 1 is option 0. Sibling 0 or a missing parent gives -1, which the range check
    // turns into no removal.
    const int index = transform().parent() ? transform().parent()->GetSiblingIndex() - 1 : -1;
    if (index >= 0 && index < static_cast<int>(options.size())) options.erase(options.begin() + index);
    dropdown->SetOptions(options);
    engine::Debug::LogError("before remove:" + MaskedOptions(options));
    dropdown->Hide();
    // Hiding and showing again makes the open list reflect the new options. The delayed call is
    // scheduled on the dropdown, not on this button, which belongs to the list being closed.
    dropdown->Invoke(
        [dropdown] {
            if (dropdown) dropdown->Show();
        },
        0.2f);
}

}  // namespace Tandelle::Services::Accounts
