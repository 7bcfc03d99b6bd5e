/*
 * Converts DateTimeOffset values to JSON strings and back, reporting input it cannot read through
 * the read context.
 */
#include "services/accounts/Features/Mail/WireRules.h"

#include "json/Json.h"

namespace Tandelle::MailService::V1::Wire {

void DateTimeText::Write(const platform::DateTimeOffset& value, platform::JsonValue& out, platform::JsonWriteContext&) {
    out = value.ToString();
}

void DateTimeText::Read(const platform::JsonValue& in, platform::DateTimeOffset& value,
                        platform::JsonReadContext& context) {
    if (in.is_string()) {
        if (const auto parsed = platform::DateTimeOffset::Parse(in.get_ref<const std::string&>())) {
            value = *parsed;
            return;
        }
    }
    // Reached for a JSON value that is not a string, null included, and for a string that does not
    // parse; value has not been assigned in either case.
    platform::json_detail::FailConvert(in, typeid(platform::DateTimeOffset), context);
}

}  // namespace Tandelle::MailService::V1::Wire
