/*
 * Parses a price text digit by digit and rounds it on the decimal digits themselves, so no binary
 * floating-point error can creep in. The culture picks the separators for both reading and
 * printing, and group separators are not printed back.
 */
#include "services/accounts/Features/Payments/PricePrinter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>

namespace Tandelle::Services::Accounts::Features {

namespace {

// Languages whose decimal separator is the comma.
bool CommaCulture(std::string_view culture) {
    static constexpr std::array<std::string_view, 22> languages{"de", "fr", "es", "it", "pt", "ru", "nl", "tr",
                                                                "id", "vi", "pl", "sv", "da", "fi", "nb", "cs",
                                                                "uk", "ro", "hu", "el", "sk", "bg"};
    // Only the part before the hyphen counts: "de-DE" is looked up as "de". A culture without a
    // hyphen is used whole, and an unlisted or empty one means the decimal point.
    const std::string_view language = culture.substr(0, culture.find('-'));
    return std::find(languages.begin(), languages.end(), language) != languages.end();
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

}  // namespace

std::string RoundedPrice(std::string_view price, std::string_view culture) {
    const char decimal = CommaCulture(culture) ? ',' : '.';
    const char group = decimal == '.' ? ',' : '.';
    std::string_view text = Trim(price);
    const auto invalid = [&] { return std::invalid_argument("not a decimal number: \"" + std::string(price.substr(0, 64)) + "\""); };
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::string whole, fraction;
    bool inFraction = false;
    for (const char c : text) {
        // Group separators are skipped wherever they stand between the first digit and the decimal
        // separator, without checking groups of three. Under de-DE "1.234,5" gives whole "1234"
        // and fraction "5".
        if (std::isdigit(static_cast<unsigned char>(c))) (inFraction ? fraction : whole) += c;
        else if (c == decimal && !inFraction) inFraction = true;
        else if (c == group && !inFraction && !whole.empty()) continue;
        else throw invalid();
    }
    if (whole.empty() && fraction.empty()) throw invalid();
    if (whole.empty()) whole = "0";
    if (whole.size() + fraction.size() > 29) throw invalid();  // beyond a 96-bit decimal

    if (fraction.size() > 2) {
        const std::string rest = fraction.substr(2);
        fraction.resize(2);
        // Anything nonzero after the 5 lifts it above half: "5001" is above, "500" is exactly
        // half. An exact half rounds up only from an odd digit, so 0.575 becomes 0.58 and 0.565
        // becomes 0.56.
        const bool above = rest[0] > '5' || (rest[0] == '5' && rest.find_first_not_of('0', 1) != std::string::npos);
        const bool half = rest[0] == '5' && !above;
        const bool odd = (fraction.back() - '0') % 2 == 1;
        if (above || (half && odd)) {
            std::string digits = whole + fraction;
            int i = static_cast<int>(digits.size()) - 1;
            // Carries through trailing nines: 9.995 has digits "999", which turn to "000", gain a
            // leading 1 and split into "10" and "00".
            for (; i >= 0 && digits[i] == '9'; --i) digits[i] = '0';
            if (i < 0) digits.insert(digits.begin(), '1');
            else ++digits[i];
            whole = digits.substr(0, digits.size() - 2);
            fraction = digits.substr(digits.size() - 2);
        }
    }
    // The bound keeps one digit when all are zeros, so "000" becomes "0".
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
    // A value rounded to zero loses its minus: "-0.001" prints as "0.00".
    const bool zero = whole == "0" && fraction.find_first_not_of('0') == std::string::npos;
    std::string out = negative && !zero ? "-" : "";
    out += whole;
    if (!fraction.empty()) out += decimal + fraction;
    return out;
}

}  // namespace Tandelle::Services::Accounts::Features
