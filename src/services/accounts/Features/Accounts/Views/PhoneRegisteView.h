/*
 * Declares the phone sign-up view, which shows one of two sub-panels at a time as SetStep directs.
 * The widget Refs are empty until InitView fills them, so it must have run before SetStep or
 * HideView is called. The send, confirm and set-password clicks each start a private static
 * coroutine, whose result updates the guide text, moves to the next step or closes the view.
 */
#pragma once

// The two-step phone sign-up panel: verify the number with an SMS code, then set the password.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/RectTransform.h"
#include "render/Sprite.h"
#include "services/accounts/Utils/UI/BaseUIView.h"
#include "task/Task.h"
#include "ui/Button.h"
#include "ui/InputField.h"
#include "ui/Text.h"
#include "ui/Toggle.h"

namespace Tandelle::Services::Accounts {

class PhoneRegisteView : public Utils::UI::BaseUIView {
public:
    // CloseStep stands for leaving the view and has no sub-panel; SetStep does not store it in
    // currectStep.
    enum class TwoStep : std::int32_t { CloseStep = 0, VerifyCellPhone = 1, SetPassword = 2 };

    ~PhoneRegisteView() override;

    engine::Ref<platform::Button> ReturnBtn;
    engine::Ref<engine::Transform> TwoStep1Tran;
    engine::Ref<engine::Transform> TwoStep2Tran;
    engine::Ref<platform::InputField> TwoStep1PhoneNumberInputField;
    engine::Ref<platform::InputField> TwoStep1SmsInputField;
    engine::Ref<platform::Button> TwoStep1SendSmsBtn;
    engine::Ref<platform::Button> TwoStep1ConfirmSmsBtn;
    engine::Ref<platform::Text> TwoStep1GuideText;
    engine::Ref<platform::InputField> TwoStep2PasswordInputField;
    engine::Ref<platform::InputField> TwoStep2ConfirmPasswordInputField;
    engine::Ref<platform::Button> TwoStep2PasswordSeeBtn;
    engine::Ref<platform::Button> TwoStep2PasswordNotSeeBtn;
    engine::Ref<platform::Button> TwoStep2SetPasswordBtn;
    engine::Ref<engine::GameObject> TwoStep2PasswordDiffGa;
    engine::Ref<engine::GameObject> TwoStep2ConfirmPasswordDiffGa;
    // Both looks of the send button are read in InitView before a countdown can be resumed there,
    // so NormalSprite is not taken from a button already showing its disabled look.
    std::shared_ptr<engine::Sprite> NormalSprite;
    std::shared_ptr<engine::Sprite> HideSprite;
    engine::Ref<platform::Toggle> PrivacyPolicyToggle;
    engine::Ref<platform::Button> ShowPrivacyPolicyButton;
    bool IsUseComplexPasswordCheck = false;
    // A phone number waiting for the next ShowView; empty means there is none.
    std::string suggestRegisteAccount;
    TwoStep currectStep = TwoStep::VerifyCellPhone;
    bool bShake = false;
    // Stored together by ConfirmSms after a successful check and cleared together by HideView.
    // Registration uses this pair, so the two must always belong to the same verification.
    std::string lastVerifySuccessPhoneNumber;
    std::string lastVerifySuccessVerificationCode;

    void ShowView(const Utils::UI::ViewObjects& objects) override;
    void HideView(const Utils::UI::ViewObjects& objects) override;
    void SetStep(TwoStep step);
    void ShowSmsIntervalText(float seconds);
    void SetRegisteViewAccount(const std::string& account);
    void PasswordDiffAction();

    void ClickReturnBtn();
    void ClickTwoStep1SendSmsBtn();
    void ClickTwoStep1ConfirmSmsBtn();
    void ClickTwoStep2SetPasswordBtn();
    void ClickTwoStep2PasswordSeeBtn();
    void ClickTwoStep2PasswordNotSeeBtn();
    void TwinkleRedStroke();

    void OnDestroy() override;

protected:
    void InitView() override;

private:
    void ResumeResendWait();
    // Hides the view and shows the login view with `account` (empty: the account it had).
    void CloseTo(const std::string& account);
    // Being static, these reach the view only through self, which can be tested after a wait to
    // see whether the view is still there.
    static platform::Task<void> SendSms(engine::Ref<PhoneRegisteView> self);
    static platform::Task<void> ConfirmSms(engine::Ref<PhoneRegisteView> self);
    static platform::Task<void> SetPasswordStep(engine::Ref<PhoneRegisteView> self);
    engine::Ref<engine::GameObject> redMark_;
    engine::Ref<platform::Text> step2GuideText_;
    bool subscribed_ = false;
};

}  // namespace Tandelle::Services::Accounts
