#pragma once

// The web-mail site of an e-mail address's provider, so a player can be taken to their mailbox
// after a code was sent.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Tandelle::Services::Accounts::Utils {

class EmailUtil {
public:
    // Provider domain label -> web-mail address, walked in order; deployment settings.
    static const std::vector<std::pair<std::string, std::string>>& emailUrlData();
    static const std::string& searchUrl();

    // The first provider whose key occurs in the domain label; else a search for the label
    // (percent-encoded: it is what the player typed).
    static std::string GetEmailMainUrl(std::string_view address);
};

}  // namespace Tandelle::Services::Accounts::Utils
