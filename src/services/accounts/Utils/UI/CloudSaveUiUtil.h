#pragma once

// Class-wide hooks between the account logic and the account views.

#include <functional>
#include <string>

#include "engine/Object.h"
#include "services/accounts/Features/Accounts/HandlerList.h"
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
};

}  // namespace Tandelle::Services::Accounts::Utils
