#pragma once

// The account SDK's text facade. Every player text is asked for here with a term key and a Chinese
// default; until bootstrap injects an implementation every request answers its default.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "services/accounts/Features/Localize/ClientLanguage.h"
#include "services/accounts/Features/Localize/ILocalization.h"
#include "services/core/Libs/InitContracts.h"
#include "services/core/Libs/Singleton.h"
#include "services/accounts/Features/Accounts/HandlerList.h"

namespace Tandelle::Services::Accounts {

class Localization : public Core::Libs::Singleton<Localization>,
                     public Core::Libs::IInject<std::shared_ptr<ILocalizationAccount>>,
                     public ILocalizationAccount {
public:
    // Raised each time the term table has localised its texts again (views refresh their texts).
    HandlerList<void()> OnLocalizeEvent;

    // Replaces the implementation (the previous one's subscription is removed first). Null is refused.
    void Inject(std::shared_ptr<ILocalizationAccount> t) override;

    std::string CurrentLanguage() const override;
    void SetCurrentLanguage(std::string_view language) override;
    std::string GetNetLocalization(std::string_view key, std::string_view defaultStr) const;
    std::string GetNetLocalization(std::string_view key, std::string_view language,
                                   std::string_view defaultStr) const override;
    std::string GetErrorCodeLocalization(LegacyErrCode err, std::string_view defaultStr) const override;
    void InjectEvent() override;
    void RemoveEvent() override;

    // A member name in any letter case or a decimal number; anything else is En.
    static ServerLanguage ClientLanguage2ServerLanguage(std::string_view clientLanguageString);
    static ServerLanguage ClientLanguage2ServerLanguage(ClientLanguage clientLanguage) {
        return static_cast<ServerLanguage>(static_cast<std::int32_t>(clientLanguage));
    }
    // The culture of the current language; English when it does not parse, and also (with a
    // warning) for a number that names no language.
    std::string GetCultureFromCurrentLanguage() const;

    // For tests: back to nothing injected (the implementation's subscription is removed) and no
    // handler on OnLocalizeEvent, as at process start.
    static void ResetForTests();

private:
    friend class Core::Libs::Singleton<Localization>;
    Localization() = default;

    std::shared_ptr<ILocalizationAccount> Held() const {
        std::lock_guard lock(mutex_);
        return _localization;
    }

    mutable std::mutex mutex_;
    std::shared_ptr<ILocalizationAccount> _localization;
};

}  // namespace Tandelle::Services::Accounts
