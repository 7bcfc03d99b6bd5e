#pragma once

// Small pieces the controller's operations share: the per-call exception slot, toasts, loading
// windows, throttle checks and failure events. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/Transform.h"
#include "services/accounts/Features/Accounts/AccountResults.h"
#include "services/accounts/Features/Accounts/PasswordAuthService.h"

namespace Tandelle::Services::Accounts {
class AccountStateManager;
}

namespace Tandelle::Services::Accounts::ControllerSupport {

constexpr float ToastSeconds = 4.0f;
constexpr float RequestLoadingSeconds = 15.0f;

// The published account state; throws std::logic_error before bootstrap made it.
std::shared_ptr<AccountStateManager> Manager();

// One call's `expResult`: holds a text once the handler it gave out was called.
struct ExceptionSlot {
    std::optional<std::string> text;
};
using ExceptionSlotPtr = std::shared_ptr<ExceptionSlot>;
ExceptionSlotPtr FreshSlot();
// Fills the slot with (false, expFunc(exception)).
AccountExceptionHandler HandlerFor(const ExceptionSlotPtr& slot);
// The slot's pair when it holds a text, else `result`.
AccountPair Pick(const ExceptionSlotPtr& slot, AccountPair result);

// A 4 s toast under the transform parent.
void Toast(const std::string& text);
void ShowLoading(const engine::Ref<engine::Transform>& parent, float seconds);
void HideLoading(const engine::Ref<engine::Transform>& parent);

// (locked, lock seconds); every call counts as a click of the tag.
std::pair<bool, float> CheckFrequent(const char* tag);
std::string TooOftenText();

// A failure event result made with the (SDK type, text) form.
AccountGenericResult Failed(UniversalSdkType type, const std::string& reason);

}  // namespace Tandelle::Services::Accounts::ControllerSupport
