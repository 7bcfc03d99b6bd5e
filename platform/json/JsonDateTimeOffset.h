#pragma once

// DateTimeOffset in records: an ISO 8601 text with its offset ("2024-05-01T08:00:00+08:00"), read
// from any form DateTimeOffset::Parse takes. Include this header wherever a record that holds one is
// converted (record headers include it; it is light).

#include "json/JsonContext.h"
#include "json/JsonFields.h"
#include "text/DateTimeOffset.h"

namespace platform {

template <>
struct JsonAdapter<DateTimeOffset> {
    static void Write(const DateTimeOffset& value, JsonValue& out, JsonWriteContext& context);
    static void Read(const JsonValue& in, DateTimeOffset& value, JsonReadContext& context);
};

}  // namespace platform
