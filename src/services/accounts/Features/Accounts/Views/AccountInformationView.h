/*
 * Declares a panel view that keeps references to its widgets as members, filled by InitView and
 * used by ShowView and the click handlers. Visitors from outside reach it through ShowView, the
 * verification form setters and the shared FixDataString handlers.
 */
#pragma once

// The account panel: the identifiers of the logged-in account, one row each, and the account actions.

#include <functional>
#include <string>

#include "engine/Routine.h"
#include "services/accounts/Features/Accounts/AccountSdkController.h"
#include "services/accounts/Features/Accounts/HandlerList.h"
#include "services/accounts/Features/Accounts/Views/AccountFormViews.h"
#include "services/accounts/Utils/UI/BaseUIView.h"
#include "services/accounts/Utils/UI/LongTouch.h"
#include "task/Task.h"
#include "ui/Button.h"
#include "ui/InputField.h"
#include "ui/Text.h"

namespace Tandelle::Services::Accounts {

class AccountInformationView : public Utils::UI::BaseUIView {
public:
    // Supplied through SetPhoneVerifyView and not looked up in the template. While it is empty,
    // the phone buttons merely close the panel.
    engine::Ref<CommonPhoneVerifyView> _commonPhoneVerifyView;
    engine::Ref<platform::InputField> EmailInputField;
    engine::Ref<platform::InputField> PhoneNumberInputField;
    engine::Ref<platform::InputField> ChannelName_ChannelUidInputField;
    engine::Ref<platform::InputField> PlayerIdInputField;
    engine::Ref<platform::InputField> DeviceIdInputField;
    engine::Ref<platform::InputField> LocalCloudSaveTagInputField;
    engine::Ref<platform::InputField> ChannelUIDContentInputField;
    // Parent of the rows; Place measures its height to position BtnContent beneath it.
    engine::Ref<engine::Transform> TextContent;
    engine::Ref<engine::Transform> BtnContent;
    engine::Ref<platform::Button> ExitBtn;
    engine::Ref<platform::Button> ChangeEmailBtn;
    engine::Ref<platform::Button> ChangePhoneBtn;
    engine::Ref<platform::Button> BindPhoneBtn;
    engine::Ref<platform::Button> BindAppleBtn;
    engine::Ref<platform::Button> BindGoogleBtn;
    engine::Ref<platform::Button> LogOutBtn;
    engine::Ref<platform::Button> ChangePasswordBtn;
    // One help line shared by the rows, visible while an info button is held.
    engine::Ref<platform::Text> ExplainText;
    // These seven are attached to the info buttons in InitView, which adds the component where the
    // template has none.
    engine::Ref<Utils::UI::LongTouch> EmailExplainLongTouch;
    engine::Ref<Utils::UI::LongTouch> PhoneNumberExplainLongTouch;
    engine::Ref<Utils::UI::LongTouch> ChannelName_ChannelUidExplainLongTouch;
    engine::Ref<Utils::UI::LongTouch> PlayerIdExplainLongTouch;
    engine::Ref<Utils::UI::LongTouch> DeviceIdExplainLongTouch;
    engine::Ref<Utils::UI::LongTouch> LocalCloudSaveTagExplainLongTouch;
    engine::Ref<Utils::UI::LongTouch> ChannelUIDLongTouch;

    // The game's rewrite of a shown value (rich text allowed); the last one registered answers.
    static inline HandlerList<std::string(AccountSdkController::DataType, const std::string&)> FixDataString;
    // Static and public, so other code can apply the same rewrite to a field of its own without
    // having this panel.
    static void FixData(platform::InputField& inputField, const std::string& value);

    void ShowView(const Utils::UI::ViewObjects& objects) override;
    // Call this before SetHideBindPhoneCallback, which needs the form to be present.
    void SetPhoneVerifyView(engine::Ref<CommonPhoneVerifyView> commonPhoneVerifyView);
    void ClickBindPhoneBtn();
    void SetHideBindPhoneCallback(std::function<void()> action);
    // The bind-phone result of the verification form.
    void BindPhoneResult(bool ok, const std::string& phone, const std::string& password, const std::string& code);

protected:
    void InitView() override;

private:
    // Requires a manager and a logged-in account; ShowView checks both first.
    void SetButtons();
    void ClickExitBtn();
    void ClickChangeEmailBtn();
    void ClickChangePasswordBtn();
    void ClickChangePhoneBtn();
    void ClickBindAppleBtn();
    void ClickBindGoogleBtn();
    void ClickLogOutBtn();
    void ChangePhoneResult(bool ok, const std::string& phone, const std::string& password, const std::string& code);
    // Shared end of both phone flows: bind selects the server call. It owns its arguments because
    // it continues after the caller has returned.
    static platform::Task<void> Complete(engine::Ref<AccountInformationView> self, bool bind, std::string phone,
                                         std::string password, std::string code);
    // Started when the panel goes from hidden to shown, not on a refresh.
    engine::Routine Place();
};

}  // namespace Tandelle::Services::Accounts
