#pragma once

// The remote configuration read into a type of the game's choice. Brings in the JSON library:
// include it where the configuration is fetched.

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include "json/Json.h"
#include "services/core/Features/OnlineOperations.h"

namespace Tandelle::Services::Core::Online {

// The configuration text as a T, matched as the reply records are (exact names, then ignoring
// case). A text that does not map onto T gives JsonSerializationError; no text, or one that is no
// JSON at all, UnknownError.
template <class T>
ResultHandle<T, Failure<FetchConfigurationsErrorKind>> ReadConfiguration(const std::optional<std::string>& text) {
    using Kind = FetchConfigurationsErrorKind;
    auto failed = [](Kind kind) {
        Failure<Kind> failure;
        failure.Error = kind;
        failure.Exception = std::current_exception();
        return ErrHandle<T>(std::move(failure));
    };
    platform::JsonValue document;
    try {
        if (!text) throw std::invalid_argument("The configuration text is missing.");
        document = platform::ParseJsonDocument(*text);
    } catch (...) {
        return failed(Kind::UnknownError);
    }
    try {
        return OkHandle<T, Failure<Kind>>(platform::FromJsonValue<T>(document, {.ignoreCase = true}));
    } catch (const platform::JsonError&) {
        return failed(Kind::JsonSerializationError);
    } catch (...) {
        return failed(Kind::UnknownError);
    }
}

// Cold: one configurator request per subscription.
template <class T>
rx::Observable<ResultHandle<T, Failure<FetchConfigurationsErrorKind>>> FetchServerDynamicConfig(
    ClientSource<Configurator::V1::ConfiguratorClient> client) {
    using Kind = FetchConfigurationsErrorKind;
    return FetchConfigurations(std::move(client))
        .Select([](const ResultHandle<Configurator::V1::ConfigurationInfo, Failure<Kind>>& reply) {
            if (!reply->IsOk()) return ErrHandle<T>(reply->Error);
            return ReadConfiguration<T>(reply->Data.Configurations);
        });
}

}  // namespace Tandelle::Services::Core::Online
