/*
 * Reduces an address to its domain label, looks for a known provider key within it, and falls back
 * to a web search for the label.
 */
#include "services/accounts/Utils/EmailUtil.h"

#include "text/Ascii.h"

namespace Tandelle::Services::Accounts::Utils {

const std::vector<std::pair<std::string, std::string>>& EmailUtil::emailUrlData() {
    static const std::vector<std::pair<std::string, std::string>> table{
        {"qq", "https://mail.qq.com"},         {"163", "https://mail.163.com"},
        {"126", "https://mail.126.com"},       {"sina", "https://mail.sina.com.cn"},
        {"sohu", "https://mail.sohu.com"},     {"gmail", "https://mail.google.com"},
        {"outlook", "https://outlook.live.com"}, {"Hotmail", "https://outlook.live.com"},
    };
    return table;
}

const std::string& EmailUtil::searchUrl() {
    static const std::string url = "https://www.baidu.com";
    return url;
}

std::string EmailUtil::GetEmailMainUrl(std::string_view address) {
    const auto at = address.rfind('@');
    // Without an "@" the whole text counts as the domain.
    std::string_view label = at == std::string_view::npos ? address : address.substr(at + 1);
    if (const auto dot = label.rfind('.'); dot != std::string_view::npos) label = label.substr(0, dot);
    for (const auto& [key, site] : emailUrlData())
        if (label.find(key) != std::string_view::npos) return site;
    return searchUrl() + "/s?wd=" + platform::PercentEncode(label);
}

}  // namespace Tandelle::Services::Accounts::Utils
