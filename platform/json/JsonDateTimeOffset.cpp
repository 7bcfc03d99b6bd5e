#include "json/JsonDateTimeOffset.h"

#include "json/Json.h"

namespace platform {

void JsonAdapter<DateTimeOffset>::Write(const DateTimeOffset& value, JsonValue& out, JsonWriteContext&) {
    out = value.ToString();
}

void JsonAdapter<DateTimeOffset>::Read(const JsonValue& in, DateTimeOffset& value, JsonReadContext& context) {
    if (!in.is_string()) json_detail::FailConvert(in, typeid(DateTimeOffset), context);
    const auto parsed = DateTimeOffset::Parse(in.get_ref<const std::string&>());
    // The text is not quoted, as in every conversion failure: it may be a misplaced secret.
    if (!parsed) context.Fail("Could not convert string to DateTimeOffset.");
    value = *parsed;
}

}  // namespace platform
