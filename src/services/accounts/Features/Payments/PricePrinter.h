#pragma once

#include <string>
#include <string_view>

namespace Tandelle::Services::Accounts::Features {

// A store's decimal price text read under `culture` (its decimal separator; the other of point and
// comma is a group separator), rounded to 2 decimals half to even (fewer decimals are kept) and
// printed under the culture. Throws std::invalid_argument for a text that is no decimal number.
std::string RoundedPrice(std::string_view price, std::string_view culture);

}  // namespace Tandelle::Services::Accounts::Features
