#pragma once

// The built-in Chinese texts of the legacy error codes.

#include <string>
#include <unordered_map>

#include "services/accounts/Features/Localize/LegacyErrCode.h"
#include "services/core/Libs/ADT/TextForm.h"

namespace Tandelle::Services::Accounts {

class ErrCodeLocalize {
public:
    static const std::unordered_map<LegacyErrCode, std::string>& err2Message();
    // The table's text, or the code's name (its digits when it is no member) without a row.
    static std::string GetMessage(LegacyErrCode errCode);
};

}  // namespace Tandelle::Services::Accounts
