#pragma once

// The used-account list under an account field, newest first, and the delete button inside each
// of its items.

#include <string>

#include "services/accounts/Features/Accounts/AccountResults.h"
#include "services/accounts/Utils/UI/BaseUIView.h"
#include "ui/Button.h"
#include "ui/Dropdown.h"
#include "ui/InputField.h"
#include "ui/PointerEventData.h"
#include "ui/UiEvent.h"

namespace Tandelle::Services::Accounts {

class AccountDropdown : public Utils::UI::BaseUIView, public platform::ISelectHandler {
public:
    ~AccountDropdown() override;

    // Gets the account the player picked.
    platform::UiEventT<const std::string&> OnValueChange;
    engine::Ref<platform::InputField> TargetInputField;

    // Moves (or adds) the account to the front of the stored list, saves it, reloads the options.
    void AddAccounts(const std::string& account);
    void RemoveAccount(const std::string& account);
    void ViewLoadAccounts();
    void OnDropdownValueChanged(int index);
    // After an ok login: the last password login's account goes to the front.
    void LoginResult(const AccountGenericResult& result);
    // Hands the newest used account to OnValueChange (initialising first when needed).
    void InvokeFirstValue();
    void OnSelect(platform::PointerEventData& eventData) override;
    // Drops the login-result subscription.
    void OnDestroy() override;

    const engine::Ref<platform::Dropdown>& Dropdown() const { return accountsDropdown; }

protected:
    void InitView() override;

private:
    engine::Ref<platform::Dropdown> accountsDropdown;
    bool listening_ = false;
};

class DropDownItemRemove : public engine::Cloneable<DropDownItemRemove, Utils::UI::BaseUIView> {
public:
    engine::Ref<platform::Button> Button;

    DropDownItemRemove& SetDropDown(const engine::Ref<platform::Dropdown>& dropdown);
    // Takes this item's option out of the open list (the stored list stays as it is).
    void RemoveDropDownItem();

    static const engine::Ref<platform::Dropdown>& CurrentDropdown() { return _dropdown; }

protected:
    void InitView() override;

private:
    // One for all delete buttons: the list set last.
    static inline engine::Ref<platform::Dropdown> _dropdown;
};

// An account as the log may show it: its ends, the middle starred.
std::string MaskedAccount(const std::string& account);

}  // namespace Tandelle::Services::Accounts
