/*
 * Declares three independent panels on a common base, each of which binds its controls in InitView
 * and keeps a flag for its event subscription. The e-mail form carries out its own request, while
 * the phone form leaves the work to whoever registered a handler, which is what lets several tasks
 * share it. The third has no input and reacts only to its buttons and to language changes.
 * Controls and handler lists are public, so other code can set up a form from outside.
 */
#pragma once

// The forms the account information panel leads to: change of e-mail, the shared phone
// verification form, and the text about the account and cloud saves.

#include <memory>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "render/Sprite.h"
#include "services/accounts/Features/Accounts/HandlerList.h"
#include "services/accounts/Utils/UI/BaseUIView.h"
#include "task/Task.h"
#include "ui/Button.h"
#include "ui/InputField.h"
#include "ui/ScrollRect.h"
#include "ui/Text.h"

namespace Tandelle::Services::Accounts {

class ChangeEmailView : public Utils::UI::BaseUIView {
public:
    ~ChangeEmailView() override;

    engine::Ref<platform::InputField> EmailInputField;
    engine::Ref<platform::InputField> NewEmailInputField;
    engine::Ref<platform::InputField> PasswordInputField;
    engine::Ref<platform::InputField> VerificationCodeInputField;
    engine::Ref<platform::Button> ExitBtn;
    engine::Ref<platform::Button> SendVerificationCodeBtn;
    engine::Ref<platform::Button> ChangeEmailBtn;
    // The "DiffImage" under the new-address field, despite the name; InitView hides it.
    engine::Ref<engine::GameObject> PasswordDiffGa;
    // The send button's two looks, read from the panel in InitView and passed along with each
    // countdown update.
    std::shared_ptr<engine::Sprite> NormalSprite;
    std::shared_ptr<engine::Sprite> HideSprite;

    void ShowView(const Utils::UI::ViewObjects& objects) override;
    void HideView(const Utils::UI::ViewObjects& objects) override;
    void OnDestroy() override;

protected:
    void InitView() override;

private:
    void ClickExitBtn();
    void ClickSendVerificationCodeBtn();
    void ClickChangeEmailBtn();
    void ShowVerificationCodeIntervalText(float seconds);
    // Static, with a Ref to the view instead of this: the view can be gone when the coroutine
    // resumes, so self has to be tested before it is used after a wait.
    static platform::Task<void> SendCode(engine::Ref<ChangeEmailView> self, std::string email);
    static platform::Task<void> Change(engine::Ref<ChangeEmailView> self);
    // True between InitView and OnDestroy, so the handler is removed just once.
    bool subscribed_ = false;
};

// A form for one borrower at a time: register the handlers, set the title and guide, then show it.
// Hiding it drops the handlers, but the title and guide text remain until they are set again.
class CommonPhoneVerifyView : public Utils::UI::BaseUIView {
public:
    ~CommonPhoneVerifyView() override;

    // ok, phone number, password, code
    HandlerList<void(bool, const std::string&, const std::string&, const std::string&)> VerifyPhoneResult;
    // Runs once, after the form is hidden and its fields are emptied, whether or not a
    // verification took place.
    HandlerList<void()> AfterHideView;

    engine::Ref<engine::GameObject> ChangePhoneImageGa;
    engine::Ref<engine::GameObject> BindPhoneImageGa;
    engine::Ref<engine::GameObject> SercurityVerifyImageGa;
    engine::Ref<platform::Text> TitleText;
    engine::Ref<platform::Text> GuideText;
    engine::Ref<platform::Text> IntervalText;
    engine::Ref<platform::Button> ExitBtn;
    engine::Ref<platform::Button> SendSmsBtn;
    engine::Ref<platform::Button> VerifySmsCodeBtn;
    engine::Ref<platform::InputField> PhoneNumberInputField;
    engine::Ref<platform::InputField> SmsInputField;
    engine::Ref<platform::InputField> PasswordInputField;
    // The title images of which SetTitleGa leaves one on; filled in InitView.
    std::vector<engine::Ref<engine::GameObject>> ImageGas;
    std::shared_ptr<engine::Sprite> NormalSprite;
    std::shared_ptr<engine::Sprite> HideSprite;

    // Pass one of the three image members above. It returns nothing, so it can't stand in the
    // middle of a chain of setters.
    void SetTitleGa(const engine::Ref<engine::GameObject>& ga);
    CommonPhoneVerifyView& SetTitleText(const std::string& text);
    CommonPhoneVerifyView& SetGuideText(const std::string& text);
    CommonPhoneVerifyView& HideGuideText();

    void ShowView(const Utils::UI::ViewObjects& objects) override;
    void HideView(const Utils::UI::ViewObjects& objects) override;
    void OnDestroy() override;

protected:
    void InitView() override;

private:
    void ShowSmsIntervalText(float seconds);
    void ClickExitBtn();
    void ClickSendSmsBtn();
    void ClickVerifySmsCodeBtn();
    static platform::Task<void> SendSms(engine::Ref<CommonPhoneVerifyView> self, std::string phone);
    bool subscribed_ = false;
};

// Shows one of two texts, depending on whether the account logs in by OAuth only; the button to
// the web page appears only in that case.
class CloudSaveInfoView : public Utils::UI::BaseUIView {
public:
    ~CloudSaveInfoView() override;

    // The maker's page on cloud saves, opened in the device's browser.
    static std::string CloudSaveWebUrl;

    engine::Ref<platform::Button> ExitBtn;
    engine::Ref<platform::Button> CloudSaveInfoBtn;
    engine::Ref<platform::Text> DetailText;
    engine::Ref<platform::ScrollRect> scrollRect;

    void ShowView(const Utils::UI::ViewObjects& objects) override;
    void OnDestroy() override;
    // Public and free of parameters, as it is also the handler for the language-change event.
    void SolveCnText();

protected:
    void InitView() override;

private:
    void ClickExitBtn();
    void ClickCloudSaveInfoBtn();
    bool subscribed_ = false;
};

}  // namespace Tandelle::Services::Accounts
