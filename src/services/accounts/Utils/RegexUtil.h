#pragma once

// The account SDK's input rules: phone numbers, e-mail addresses, six-digit codes and passwords.

#include <string>
#include <string_view>

namespace Tandelle::Services::Accounts::Utils {

class RegexUtil {
public:
    static bool IsPhoneNumber(std::string_view text);
    static bool IsEmail(std::string_view text);
    static bool IsSixNumber(std::string_view text);
    // The part before the last "@" as it is, the rest in lower case.
    static std::string EmailToLowerCase(std::string_view email);
    // Every rule runs; the message is the last failing rule's player text ("" when all pass).
    // The complex rule follows the distribution's "useComplexPasswordCheck" unless given.
    static bool ValidatePassword(std::string_view input, std::string& message);
    static bool ValidatePassword(std::string_view input, std::string& message, bool complex);
};

}  // namespace Tandelle::Services::Accounts::Utils
