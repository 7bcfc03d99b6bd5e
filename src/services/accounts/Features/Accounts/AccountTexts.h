#pragma once

// Player texts of the password-account service and the controller: a term with its built-in
// default, and the unknown-error text that ends their failure messages.

#include <string>
#include <string_view>

namespace Tandelle::Services::Accounts {

class AccountTexts {
public:
    // The term's text in the current language, else the default.
    static std::string Get(std::string_view key, std::string_view defaultText);
    // The text of the legacy code Unknow_error ("未知错误" built in).
    static std::string Fallback();
    // Every "{0}" replaced by `value`; a translated text with stray braces stays usable.
    static std::string Replace0(std::string text, std::string_view value);
};

}  // namespace Tandelle::Services::Accounts
