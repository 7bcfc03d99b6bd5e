#pragma once

// What the account views share: children found by path (a missing one is a template fault),
// the distribution rules they read, and the shake-and-blink answer to a refused privacy check.

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "corekit/Sdk/Config/GameConfig.h"
#include "corekit/Sdk/Config/GrantTypes.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/Routine.h"
#include "render/Sprite.h"
#include "services/accounts/StateManager/AccountStateManager.h"
#include "services/core/Libs/CacheAdaptor/SdkCache.h"
#include "ui/Button.h"
#include "ui/Toggle.h"

namespace Tandelle::Services::Accounts::Views {

template <class T>
engine::Ref<T> Child(engine::Transform& root, std::string_view path) {
    engine::Transform* found = root.Find(path);
    if (!found) throw std::logic_error("account view template lacks \"" + std::string(path) + "\" under \"" + root.gameObject().GetPath() + "\"");
    if constexpr (std::is_same_v<T, engine::GameObject>) {
        return engine::Ref<engine::GameObject>(found->gameObject());
    } else if constexpr (std::is_base_of_v<engine::Transform, T>) {
        auto typed = engine::Ref<engine::Transform>(found).As<T>();
        if (!typed) throw std::logic_error("account view child \"" + std::string(path) + "\" has the wrong kind");
        return typed;
    } else {
        auto component = found->GetComponent<T>();
        if (!component) throw std::logic_error("account view child \"" + std::string(path) + "\" lacks its widget");
        return component;
    }
}

// The published account state (none before bootstrap).
std::shared_ptr<AccountStateManager> Manager();
std::shared_ptr<Core::Libs::SdkCache> Cache();
bool ShowPrivacyPolicy();
std::shared_ptr<CoreKit::Config::PasswordAuthGrantType> PasswordAuth();
// The password profile is editable at any time.
bool PasswordEditable();
// The registration-closed warning when registration is off, else empty.
std::string RegisterDisabledWarning();
// With registration off: its warning toasted for 2 s, and true.
bool RefuseClosedRegistration();
// "<what> is (ok, message)" in the engine's log.
void LogResult(const std::string& what, const std::pair<bool, std::string>& result);
// Toast of the account SDK for `seconds`.
void Toast(const std::string& message, float seconds);
bool NotLoggedIn();
// The stored account and password of the last successful login are both there.
bool HasStoredLogin();

// Seconds left of the resend wait of "SendSmsCodeTag" (0 or less when none runs).
double ResendWaitLeft();
// A resend wait of "SendSmsCodeTag" still running goes on, counting down on the send button; the
// countdown (which stops whenever its panel is hidden) restarts from what is left.
void ResumeResendWait(const engine::Ref<platform::Button>& sendButton, const std::shared_ptr<engine::Sprite>& normal,
                      const std::shared_ptr<engine::Sprite>& disabled);

// The two password fields' mismatch marks, shown for 2 s (the delay dies with `view`).
void FlashMismatchMarks(engine::Component& view, const engine::Ref<engine::GameObject>& mark,
                        const engine::Ref<engine::GameObject>& confirmMark);

// Six random moves of the panel (0.03 s apart), back home, then three blinks of the mark; the
// mark stays shown exactly while the toggle is off. `running` keeps it to one at a time.
engine::Routine TwinkleRedStroke(engine::Ref<engine::RectTransform> panel, engine::Ref<engine::GameObject> redMark,
                                 engine::Ref<platform::Toggle> toggle, bool* running);

}  // namespace Tandelle::Services::Accounts::Views
