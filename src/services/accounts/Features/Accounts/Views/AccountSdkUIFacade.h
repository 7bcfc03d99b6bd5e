#pragma once

// The root of the account UI on the login window: it answers the views' navigation between panels.

#include "engine/Component.h"

namespace Tandelle::Services::Accounts {

class AccountSdkUIFacade : public engine::Component {
public:
    ~AccountSdkUIFacade() override;

    // The facade of the shown login window, made under the accounts canvas when there is none.
    static engine::Ref<AccountSdkUIFacade> GetAccountSdkUIFacade();

    // From a form back to the account data: the cloud-save panel goes, the information panel shows.
    void ClickDataBtn();

protected:
    void Awake() override;
};

}  // namespace Tandelle::Services::Accounts
