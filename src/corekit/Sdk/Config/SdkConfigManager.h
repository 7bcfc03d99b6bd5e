#pragma once

// Loads the distribution and project configuration packaged with the app, on first use.

#include <memory>
#include <stdexcept>
#include <string>

#include "corekit/Sdk/Config/GameConfig.h"
#include "corekit/Sdk/Config/ProjectConfig.h"

namespace CoreKit::Config {

class SdkConfigManager {
public:
    static constexpr const char* kMissingConfigMessage = "没有配置游戏配置，请勾选配置完的渠道并点击同步Editor配置按钮";

    // The distribution's configuration. The first read loads "distroConfig.bytes"; while nothing
    // is held every read loads again. Throws std::invalid_argument (kMissingConfigMessage) when
    // the file is missing; null (the cause logged) when it is empty or cannot be decrypted or
    // parsed.
    static std::shared_ptr<GameConfig> gameConfig();
    static void setGameConfig(std::shared_ptr<GameConfig> config);

    // The project configuration, loaded on first read; a new empty one when "project.bytes" is
    // missing.
    static std::shared_ptr<ProjectConfig> projectConfig();
    static void setProjectConfig(std::shared_ptr<ProjectConfig> config);

    // The packaged-assets folder followed by "/distroConfig.bytes".
    static std::string GameConfigPath();

    // Tests: forget what is held.
    static void ResetForTests();
};

}  // namespace CoreKit::Config
