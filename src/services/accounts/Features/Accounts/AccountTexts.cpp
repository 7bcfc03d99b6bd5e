/*
 * Looks up player texts through the Localization singleton, with a built-in text as the default,
 * and fills their "{0}" places.
 */
#include "services/accounts/Features/Accounts/AccountTexts.h"

#include "services/accounts/Features/Localize/ErrCodeLocalize.h"
#include "services/accounts/Features/Localize/Localization.h"

namespace Tandelle::Services::Accounts {

std::string AccountTexts::Get(std::string_view key, std::string_view defaultText) {
    return Localization::Instance().GetNetLocalization(key, defaultText);
}

std::string AccountTexts::Fallback() {
    return Localization::Instance().GetErrorCodeLocalization(LegacyErrCode::Unknow_error,
                                                             ErrCodeLocalize::GetMessage(LegacyErrCode::Unknow_error));
}

std::string AccountTexts::Replace0(std::string text, std::string_view value) {
    constexpr std::string_view item = "{0}";
    // The search resumes after the inserted value, so a value that itself holds "{0}" cannot loop
    // forever: in "a{0}b" with "xy" it goes on from index 3.
    for (auto at = text.find(item); at != std::string::npos; at = text.find(item, at + value.size()))
        text.replace(at, item.size(), value);
    return text;
}

}  // namespace Tandelle::Services::Accounts
