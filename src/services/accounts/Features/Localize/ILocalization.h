#pragma once

// The localisation contract of the account SDK. Keys, languages and texts are UTF-8 strings.

#include <string>
#include <string_view>

#include "services/accounts/Features/Localize/LegacyErrCode.h"

namespace Tandelle::Services::Accounts {

class ILocalization {
public:
    virtual ~ILocalization() = default;
    virtual std::string CurrentLanguage() const = 0;
    virtual void SetCurrentLanguage(std::string_view language) = 0;
    // `language` empty: the current language.
    virtual std::string GetNetLocalization(std::string_view key, std::string_view language,
                                           std::string_view defaultStr) const = 0;
    virtual std::string GetErrorCodeLocalization(LegacyErrCode err, std::string_view defaultStr) const = 0;
    virtual void InjectEvent() = 0;
    virtual void RemoveEvent() = 0;
};

class ILocalizationAccount : public ILocalization {};

}  // namespace Tandelle::Services::Accounts
