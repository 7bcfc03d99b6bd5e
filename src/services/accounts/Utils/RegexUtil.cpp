/*
 * Checks account input against regular expressions and picks the player text for a rejected
 * password. Matches compiles and caches the patterns for both the single-field checks and the
 * password rules. The two-argument ValidatePassword reads the distribution's setting and passes it
 * to the three-argument one, which runs the rules in order and fetches the failure texts through
 * Localization.
 */
#include "services/accounts/Utils/RegexUtil.h"

#include "corekit/Sdk/Config/SdkConfigManager.h"
#include "services/accounts/Features/Localize/Localization.h"
#include <map>

#include "text/Regex.h"

namespace Tandelle::Services::Accounts::Utils {
namespace {

bool Matches(std::string_view text, const char* pattern) {
    // One compiled pattern per expression for the process.
    thread_local std::map<const char*, platform::Regex> cache;
    // The key is the pointer, not the text, so a pattern must be a constant that outlives the
    // cache; a reused buffer would find the old expression. The map is per thread and needs no
    // lock.
    auto it = cache.find(pattern);
    if (it == cache.end()) it = cache.emplace(pattern, platform::Regex(pattern)).first;
    return it->second.IsMatch(text);
}

constexpr const char* kPhone = "^[1][0,1,2,3,4,5,6,7,8,9][0-9]{9}$";
// The class [\w.\-] is the set written "[\w-\.]" elsewhere: word characters, "." and "-".
constexpr const char* kEmail =
    R"(^([\w.\-]+)@((\[[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\.)|(([\w-]+\.)+))([a-zA-Z]{2,4}|[0-9]{1,3})(\]?)$)";
constexpr const char* kSix = "^[0-9]{6}$";
constexpr const char* kSpecial = R"(^(?=.*[!@#$%^&*"'()+,\-./:;<=>?[\]^_`{|}~]))";

std::string Text(const char* key, const char* fallback) {
    return Localization::Instance().GetNetLocalization(key, fallback);
}

}  // namespace

bool RegexUtil::IsPhoneNumber(std::string_view text) { return !text.empty() && Matches(text, kPhone); }
bool RegexUtil::IsEmail(std::string_view text) { return !text.empty() && Matches(text, kEmail); }
bool RegexUtil::IsSixNumber(std::string_view text) { return !text.empty() && Matches(text, kSix); }

std::string RegexUtil::EmailToLowerCase(std::string_view email) {
    // The last "@" splits the address; without one, or with nothing before it, the text is
    // returned unchanged. Only ASCII letters are lowered.
    const auto at = email.rfind('@');
    if (at == std::string_view::npos || at == 0) return std::string(email);
    std::string out(email);
    for (std::size_t i = at; i < out.size(); ++i)
        if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
    return out;
}

bool RegexUtil::ValidatePassword(std::string_view input, std::string& message) {
    const auto config = CoreKit::Config::SdkConfigManager::gameConfig();
    // A missing configuration or rule set selects the simple rule.
    bool complex = false;
    if (config && config->Distro.AdditionalRules)
        complex = config->Distro.AdditionalRules->UseComplexPasswordCheck;
    return ValidatePassword(input, message, complex);
}

bool RegexUtil::ValidatePassword(std::string_view input, std::string& message, bool complex) {
    bool ok = true;
    message.clear();
    // Each failure overwrites the message, so the later check wins: "ab 1" under the simple rule
    // fails for its blank, then for its length, and reports the length.
    const auto fail = [&](const char* key, const char* fallback) {
        ok = false;
        message = Text(key, fallback);
    };
    const auto tooShort = [&] {
        if (complex) fail("account/password_special_invalid", "密码不少于八个字符，必须包含大小写字母，并包含数字或特殊字符");
        else fail("account/password_len_invalid", "密码不少于八个字符，必须包含字母和数字");
    };
    if (Matches(input, R"(^(?=.*\s+))")) fail("cloudsave/password_cannot_contain_blank", "密码格式错误，请确保密码中不含空格");
    if (!Matches(input, "^(?=.{8,32}$)")) {
        // A length of 32 has already passed the test above, so this pattern catches 33 and more.
        if (Matches(input, "^(?=.{32,})")) fail("cloudsave/pass_long", "密码长度过长，不能超过32位");
        else tooShort();
    }
    if (complex) {
        // Needs both letter cases plus a digit or a listed special character: "Password!" passes,
        // "password1" does not.
        if (!(Matches(input, "^(?=.*[a-z])(?=.*[A-Z])") && (Matches(input, "^(?=.*[0-9])") || Matches(input, kSpecial))))
            fail("account/password_special_invalid", "密码不少于八个字符，必须包含大小写字母，并包含数字或特殊字符");
    } else if (!Matches(input, "^(?=.*[a-zA-Z])(?=.*[0-9])")) {
        fail("account/password_len_invalid", "密码不少于八个字符，必须包含字母和数字");
    }
    return ok;
}

}  // namespace Tandelle::Services::Accounts::Utils
