/*
 * Turns each reported native result into an event for its subscribers. Nearly every method passes
 * its arguments and the event's name to Raise, which logs a handler's failure under that name. The
 * pay outcomes first meet in OnPay, which adds the state as an argument. The two consent-form
 * methods differ: they call a single stored function directly and raise no event.
 */
#include "corekit/Sdk/Agent/SdkCallback.h"

#include "corekit/Sdk/Agent/BaseAgent/SdkAgent.h"
#include "engine/Debug.h"

namespace CoreKit::Agent {

namespace {

// One failing subscriber must not hide the event from the others (payments hear onPay even when
// a game handler before them throws).
template <class Event, class... Args>
void Raise(const char* name, const Event& event, const Args&... args) {
    // The failure callback gets each handler's exception as a pointer, and the arguments are
    // passed by const reference, so raising asks for no copy here.
    event.RaiseEach(
        [name](std::exception_ptr failure) {
            std::string what = "unknown exception";
            // An exception_ptr cannot be inspected directly, so it is rethrown to reach its
            // message. A thrown value not derived from std::exception keeps the default text, and
            // the empty catch stops it from leaving the callback. A handler for onPay throwing
            // "bad id" logs "SdkCallback onPay handler failed: bad id".
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            engine::Debug::LogError(std::string("SdkCallback ") + name + " handler failed: " + what);
        },
        args...);
}

}  // namespace

// Calling an empty std::function throws std::bad_function_call, hence the test first. An exception
// from the set function is not caught here and reaches the caller.
bool SdkCallback::IsUmpFormRequired() const { return isUmpFormRequired ? isUmpFormRequired() : false; }

void SdkCallback::ShowUmpPrivacyForm() const {
    if (showUmpPrivacyForm) showUmpPrivacyForm();
}

void SdkCallback::OnLogin(const std::string& paramLogin, const AgentRef& agent) const {
    Raise("onLogin", onLogin, paramLogin, agent);
}
void SdkCallback::OnLoginFail(const SdkError& sdkError, const AgentRef& agent) const {
    Raise("onLoginFail", onLoginFail, sdkError, agent);
}
void SdkCallback::OnLogout(const AgentRef& agent) const { Raise("onLogout", onLogout, agent); }
// A switch of user raises its own event and not onLogin, so code that follows the current user has
// to subscribe to both.
void SdkCallback::OnSwitchUser(const std::string& loginParam, const AgentRef& agent) const {
    Raise("onSwitchUser", onSwitchUser, loginParam, agent);
}
// Both texts have the same type, so swapping extra and uid would compile without complaint; keep
// this order in handlers too.
void SdkCallback::OnRealNameResult(const std::string& extra, const std::string& uid, const AgentRef& agent) const {
    Raise("onRealNameResult", onRealNameResult, extra, uid, agent);
}
void SdkCallback::OnAddition(const std::string& extra, const AgentRef& agent) const {
    Raise("onAddition", onAddition, extra, agent);
}

// All four outcomes arrive through the one onPay event, so a handler must check payState before it
// treats the order as paid, and check the record for null before reading it.
void SdkCallback::OnPay(const PayRecord& paramPay, PayState payState, const AgentRef& agent) const {
    Raise("onPay", onPay, paramPay, payState, agent);
}
void SdkCallback::OnPaySuccess(const PayRecord& paramPay, const AgentRef& agent) const {
    OnPay(paramPay, PayState::Success, agent);
}
void SdkCallback::OnPayFail(const PayRecord& paramPay, const AgentRef& agent) const {
    OnPay(paramPay, PayState::Fail, agent);
}
void SdkCallback::OnPayCancel(const PayRecord& paramPay, const AgentRef& agent) const {
    OnPay(paramPay, PayState::Cancel, agent);
}
void SdkCallback::OnPayUnknown(const PayRecord& paramPay, const AgentRef& agent) const {
    OnPay(paramPay, PayState::Unknown, agent);
}
// Restored orders carry no PayState and do not pass through onPay.
void SdkCallback::OnRestoreSuccess(const PayRecord& paramPay, const AgentRef& agent) const {
    Raise("onRestoreSuccess", onRestoreSuccess, paramPay, agent);
}

void SdkCallback::OnAdShow(const std::string& placeId, const AgentRef& agent) const {
    Raise("onAdShow", onAdShow, placeId, agent);
}
void SdkCallback::OnAdClose(const std::string& placeId, const AgentRef& agent) const {
    Raise("onAdClose", onAdClose, placeId, agent);
}
void SdkCallback::OnAdComplete(const std::string& placeId, const AgentRef& agent) const {
    Raise("onAdComplete", onAdComplete, placeId, agent);
}
void SdkCallback::OnAdClick(const std::string& placeId, const AgentRef& agent) const {
    Raise("onAdClick", onAdClick, placeId, agent);
}

// The events from here on carry only a text, with no agent to tell the handler who reported them.
void SdkCallback::OnScreenShotNoPermission(const std::string& extra) const {
    Raise("onScreenShotNoPermission", onScreenShotNoPermission, extra);
}
void SdkCallback::OnDetectScreenShot(const std::string& extra) const {
    Raise("onDetectScreenShot", onDetectScreenShot, extra);
}
void SdkCallback::OnMediaChange(const std::string& extra) const { Raise("onMediaChange", onMediaChange, extra); }
void SdkCallback::OnAudioFocus(const std::string& extra) const { Raise("onAudioFocus", onAudioFocus, extra); }
void SdkCallback::OnSdkAccountIsNull(const std::string& extra) const {
    Raise("onSdkAccountIsNull", onSdkAccountIsNull, extra);
}
void SdkCallback::OnConfigurationChanged(const std::string& extra) const {
    Raise("onConfigurationChanged", onConfigurationChanged, extra);
}
void SdkCallback::OnDisAgreePrivacy(const std::string& extra) const {
    Raise("onDisAgreePrivacy", onDisAgreePrivacy, extra);
}
void SdkCallback::OnCancelUpdate(const std::string& extra) const { Raise("onCancelUpdate", onCancelUpdate, extra); }

}  // namespace CoreKit::Agent
