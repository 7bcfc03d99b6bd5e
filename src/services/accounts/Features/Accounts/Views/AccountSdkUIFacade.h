#pragma once

// The root of the account UI: one component on the login window under the persistent accounts
// canvas. It owns the account views, answers their navigation events and the account hooks, shows
// the login panel the distribution asks for, and shows or hides the whole UI through its canvas
// group (its object stays active, so its subscriptions keep working while hidden).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Transform.h"
#include "services/accounts/Features/Accounts/AccountResults.h"
#include "services/accounts/Utils/UI/BaseUIView.h"
#include "ui/Button.h"
#include "ui/CanvasGroup.h"

namespace Tandelle::Services::Accounts {

class AccountLoginView;
class PhoneRegisteView;
class EmailLoginRegisteView;
class ChangeEmailView;
class AccountInformationView;
class AccountChangePasswordView;
class CommonPhoneVerifyView;
class CloudSaveInfoView;

class AccountSdkUIFacade : public Utils::UI::BaseUIView {
public:
    ~AccountSdkUIFacade() override;

    // The object named "AccountsCanvas", else a new one from its template, kept across scene loads.
    static engine::Ref<engine::Transform> GetCloudSaveCanvas();
    // The live facade, else a new login window under the accounts canvas with a facade on it.
    // Throws std::logic_error before the account state exists or when the window lacks a child.
    static engine::Ref<AccountSdkUIFacade> GetAccountSdkUIFacade();
    static void HideCloudSave();
    // Read when a facade is created: false makes it start with the account-information button hidden.
    static void SetAutoShowRightBottom(bool isAutoShow);

    void ShowView(const Utils::UI::ViewObjects& objects) override;
    void HideView(const Utils::UI::ViewObjects& objects) override;
    void ShowPasswordLoginUI();
    // The account login panel for PhoneOrEmail, the e-mail login-and-register panel otherwise.
    engine::Ref<Utils::UI::BaseUIView> GetLoginView() const;
    void ClickInfoBtn();
    void ClickDataBtn();
    void HideRightBottom();
    void ShowRightBottom();
    bool GetAccountisActiveAndEnabled(bool isIgnorerightbottombtn) const;

    engine::Ref<platform::Button> CloudSaveInfoBtn;
    engine::Ref<platform::Button> AccountInformationBtn;
    // Run once, in order, when the application next regains focus.
    std::vector<std::function<void()>> FocusActionList;

    engine::Ref<CommonPhoneVerifyView> _commonPhoneVerifyView;
    engine::Ref<AccountLoginView> _accountLoginView;
    engine::Ref<PhoneRegisteView> _phoneRegisteView;
    engine::Ref<EmailLoginRegisteView> _emailLoginRegisteView;
    engine::Ref<ChangeEmailView> _changeEmailView;
    engine::Ref<AccountInformationView> _accountInformationView;
    engine::Ref<AccountChangePasswordView> _accountChangePasswordView;
    engine::Ref<CloudSaveInfoView> _cloudSaveInfoView;

    // Removes every subscription it made; runs the tear-down of the views that are not active
    // and enabled (the engine runs the others').
    void OnDestroy() override;

protected:
    void InitView() override;
    void OnApplicationFocus(bool hasFocus) override;

private:
    void OnLoginResult(const AccountGenericResult& eventResult);
    void OpenPhoneRegisteView();
    void OpenChangePasswordView(const std::string& account);
    void OpenLoginView(const std::string& account);
    void SetAccount(const std::string& account);
    void CloseAccountLoginView();
    void OpenChangeEmailView();
    void AddUsedAccount(const std::string& account);
    void LogOut(bool logoutSuccess);
    void OpenBindPhoneViewAction(const std::function<void()>& action);
    void OpenLoginViewAction();
    void FoucusAction(const std::function<void()>& action);
    // Adds (or removes) the navigation listeners and the hook subscriptions.
    void Subscribe(bool on);
    std::vector<engine::Ref<Utils::UI::BaseUIView>> Views() const;

    static inline bool _isAutoShowInfoBtn = true;
    engine::Ref<platform::CanvasGroup> _canvasGroup;
    std::uint64_t closeCloudSaveToken_ = 0;
    bool subscribed_ = false;
};

}  // namespace Tandelle::Services::Accounts
