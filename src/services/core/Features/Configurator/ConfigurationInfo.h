#pragma once

#include <optional>
#include <string>
#include <tuple>

#include "services/core/Features/WireRules.h"

namespace Tandelle::Configurator::V1 {

// The remote configuration of a game version.
struct ConfigurationInfo {
    std::optional<std::string> GameVersion;
    std::optional<std::string> Configurations;  // a JSON document carried as one text

    static constexpr auto JsonMembers() {
        using namespace Services::Core::Features::Wire;
        return std::tuple{
            JsonMember("gameVersion", &ConfigurationInfo::GameVersion, Nullable),
            JsonMember("configurations", &ConfigurationInfo::Configurations, Nullable),
        };
    }
};

}  // namespace Tandelle::Configurator::V1
