#pragma once

// Class-wide hooks between the account logic and the account views.

#include <functional>
#include <memory>
#include <string>

#include "engine/Object.h"
#include "services/accounts/Features/Accounts/HandlerList.h"
#include "render/Sprite.h"
#include "ui/Button.h"
#include "ui/Text.h"

namespace Tandelle::Services::Accounts::Utils {

class CloudSaveUiUtil {
public:
    using Action = std::function<void()>;

    static inline HandlerList<void(const std::string& account)> AddAccountViewAction;
    static inline HandlerList<void(const Action& callback)> OpenBindPhoneViewAction;
    static inline HandlerList<void()> HideBindPhoneViewAction;
    static inline HandlerList<void(const std::string& account)> SetRegisteViewAccountAction;
    static inline HandlerList<void()> OpenLoginViewAction;
    static inline HandlerList<void()> PasswordDiffAction;
    static inline HandlerList<void(const engine::Ref<platform::Text>& text, const std::string& term)> AddLocalizeAction;

    static void OnAddAccountViewAction(const std::string& account);
    static void OnOpenBindPhoneViewAction(const Action& callback);
    static void OnSetRegisteViewAccountAction(const std::string& account);
    static void OnOpenLoginViewAction();
    static void OnPasswordDiffAction();
    // Unguarded: a handler's error reaches the caller.
    static void AddLocalize(const engine::Ref<platform::Text>& text, const std::string& term);

    // The resend countdown on a send-code button, run on the button: disabled (and the waiting
    // sprite shown) until `seconds` of scaled time have passed, the text (the given one, else the
    // button's first child text) counting whole seconds rounded up; then usable again. A button
    // destroyed mid-way ends it quietly.
    static void ShowIntervalBtnText(float seconds, const engine::Ref<platform::Button>& button,
                                    const engine::Ref<platform::Text>& intervalText,
                                    std::shared_ptr<engine::Sprite> usableSprite,
                                    std::shared_ptr<engine::Sprite> waitingSprite);
};

}  // namespace Tandelle::Services::Accounts::Utils
