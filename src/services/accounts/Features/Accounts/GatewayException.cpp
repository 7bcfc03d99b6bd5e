/*
 * Parses the gateway's error body, either throwing or reporting failure by a bool.
 */
#include "services/accounts/Features/Accounts/GatewayException.h"

#include "json/Json.h"

namespace Tandelle::Services::Accounts {

std::optional<GatewayException> GatewayException::FromJson(std::string_view json) {
    const platform::JsonValue document = platform::ParseJsonDocument(json);
    if (document.is_null()) return std::nullopt;
    return platform::FromJsonValue<GatewayException>(document);
}

bool GatewayException::TryParse(std::string_view json, std::optional<GatewayException>& result) {
    try {
        result = FromJson(json);
        // True also for the JSON null, which leaves the result empty, so callers must check the
        // record as well.
        return true;
    } catch (...) {
        result.reset();
        return false;
    }
}

}  // namespace Tandelle::Services::Accounts
