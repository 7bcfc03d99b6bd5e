/*
 * Holds the helpers shared by the controller's operations. A call's exception slot links two of
 * them: the handler from HandlerFor writes a text into it, and Pick later lets that text replace
 * the operation's own result. The rest wrap the toast, loading window, throttle and text
 * utilities.
 */
#include "services/accounts/Features/Accounts/ControllerSupport.h"

#include <stdexcept>

#include "services/accounts/Features/Accounts/AccountSdkController.h"
#include "services/accounts/Features/Accounts/AccountTexts.h"
#include "services/accounts/StateManager/AccountStateManager.h"
#include "services/accounts/Utils/FrequentCheckUtil.h"
#include "services/accounts/Utils/UI/CommonUiUtil.h"

namespace Tandelle::Services::Accounts::ControllerSupport {

using Utils::CommonUiUtil;

std::shared_ptr<AccountStateManager> Manager() {
    auto manager = AccountStateManager::Instance.load();
    if (!manager) throw std::logic_error("AccountStateManager is not initialised");
    return manager;
}

ExceptionSlotPtr FreshSlot() { return std::make_shared<ExceptionSlot>(); }

AccountExceptionHandler HandlerFor(const ExceptionSlotPtr& slot) {
    // The handler shares ownership of the slot, so it may run after its maker has returned. A
    // second call overwrites the first text.
    return [slot](std::exception_ptr error) { slot->text = AccountSdkController::expFunc(std::move(error)); };
}

AccountPair Pick(const ExceptionSlotPtr& slot, AccountPair result) {
    // The test is for presence, so even an empty text turns the result into a failure. Pick must
    // run after the handler had its chance to be called.
    if (slot->text) return {false, *slot->text};
    return result;
}

void Toast(const std::string& text) {
    CommonUiUtil::ShowMsg(AccountSdkController::ShowLoadingTransformParent, text, ToastSeconds);
}

void ShowLoading(const engine::Ref<engine::Transform>& parent, float seconds) {
    CommonUiUtil::ShowLoadingWindow(parent, seconds, "");
}

void HideLoading(const engine::Ref<engine::Transform>& parent) { CommonUiUtil::HideLoadingWindow(parent); }

std::pair<bool, float> CheckFrequent(const char* tag) { return Utils::FrequentCheckUtil::CheckFrequent(tag); }

std::string TooOftenText() { return AccountTexts::Get("cloudsave/operate_too_ofen", "操作频繁，请稍后重试"); }

AccountGenericResult Failed(UniversalSdkType type, const std::string& reason) {
    AccountFailure failure;
    failure.Error = AccountFailResult(type, reason);
    return AccountGenericResult::Err(std::move(failure));
}

}  // namespace Tandelle::Services::Accounts::ControllerSupport
