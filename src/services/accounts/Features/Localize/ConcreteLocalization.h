#pragma once

// The account localisation over the engine's term table.

#include <string>
#include <string_view>

#include "services/accounts/Features/Localize/ILocalization.h"
#include "task/Event.h"

namespace Tandelle::Services::Accounts {

class ConcreteLocalization : public ILocalizationAccount {
public:
    static constexpr std::string_view ERRPREFIX = "Err/";

    ~ConcreteLocalization() override { RemoveEvent(); }

    std::string CurrentLanguage() const override;
    void SetCurrentLanguage(std::string_view language) override;
    std::string GetNetLocalization(std::string_view key, std::string_view language,
                                   std::string_view defaultStr) const override;
    // "Err/<name>" in the term table, else the default, else the built-in text, else the name.
    std::string GetErrorCodeLocalization(LegacyErrCode err, std::string_view defaultStr) const override;
    void InjectEvent() override;
    void RemoveEvent() override;
    void LocalizeEvent();

private:
    platform::Event<>::Token subscription_ = 0;
};

}  // namespace Tandelle::Services::Accounts
