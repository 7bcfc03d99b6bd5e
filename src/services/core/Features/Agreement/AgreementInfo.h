#pragma once

// The agreements document. It brings in the JSON library (the modal configuration is kept as a
// document): include it where agreements are handled, not in widely included headers.

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "json/JsonTypeResolver.h"
#include "services/core/Features/WireRules.h"

namespace Tandelle::Agreement::V1 {

struct Agreement {
    std::optional<std::string> Name;
    std::optional<std::string> Url;
    bool IsAuthorized = false;

    static constexpr auto JsonMembers() {
        using namespace Services::Core::Features::Wire;
        return std::tuple{
            JsonMember("name", &Agreement::Name, Nullable),
            JsonMember("url", &Agreement::Url, Nullable),
            JsonMember("isAuthorized", &Agreement::IsAuthorized, Value),
        };
    }
};

struct AgreementInfo {
    std::optional<std::string> Id;
    std::optional<std::string> GameVersion;
    std::optional<std::vector<V1::Agreement>> Agreements;  // none when the reply has none
    platform::JsonValue ModalConfig;                       // any JSON value, uninterpreted; null when absent

    static constexpr auto JsonMembers() {
        using namespace Services::Core::Features::Wire;
        return std::tuple{
            JsonMember("id", &AgreementInfo::Id, Nullable),
            JsonMember("gameVersion", &AgreementInfo::GameVersion, Nullable),
            JsonMember("agreements", &AgreementInfo::Agreements, Nullable),
            JsonMember("modalConfig", &AgreementInfo::ModalConfig, Nullable),
        };
    }
};

}  // namespace Tandelle::Agreement::V1
