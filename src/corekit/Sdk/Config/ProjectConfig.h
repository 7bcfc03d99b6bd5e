#pragma once

// Project-wide settings: the content of "project.bytes".

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "json/JsonFields.h"

namespace CoreKit::Config {

struct ProjectConfig {
    std::optional<std::string> gameId;
    // The name real-name checks use.
    std::optional<std::string> gameName;
    // The game's age rating.
    std::int32_t ageCADPA = 0;
    std::vector<std::string> tags;

    // A second, independent copy read from the same file, loaded lazily; null (and tried again at
    // the next read) while the file is missing or unreadable.
    static std::shared_ptr<ProjectConfig> config();

    // The packaged-assets folder followed by "/project.bytes".
    static std::string FilePath();

    static constexpr auto JsonMembers() {
        using platform::JsonMember;
        return std::tuple{JsonMember("gameId", &ProjectConfig::gameId), JsonMember("gameName", &ProjectConfig::gameName),
                          JsonMember("ageCADPA", &ProjectConfig::ageCADPA), JsonMember("tags", &ProjectConfig::tags)};
    }

    // Tests: forget the held copy.
    static void ResetForTests();
};

}  // namespace CoreKit::Config
