#pragma once

// The build tool's side of the configuration files packaged with the app. Writing goes through
// the core kit's own writer (SaveConfig), so app and tool always agree on form, keys and IV.

#include <string>
#include <string_view>

#include "corekit/Sdk/Config/GameConfig.h"
#include "corekit/Sdk/Config/ProjectConfig.h"

namespace BuildTool {

class ConfigWriter {
public:
    // Writes "distroConfig.bytes" / "project.bytes" at `filePath`, replacing it whole. Throws
    // std::filesystem::filesystem_error when the file cannot be written.
    static void SaveConfig(const CoreKit::Config::GameConfig& config, const std::string& filePath);
    static void SaveProjectConfig(const CoreKit::Config::ProjectConfig& config, const std::string& filePath);

    // The editor's JSON form of a configuration, checked against the model (throws
    // platform::JsonError when it does not fit).
    static CoreKit::Config::GameConfig ParseGameConfig(std::string_view json);
    static CoreKit::Config::ProjectConfig ParseProjectConfig(std::string_view json);

    // The JSON inside an encrypted file (throws CoreKit::Util::DecryptFailedException for a wrong
    // key or damaged file).
    static std::string DecryptGameConfigFile(const std::string& filePath);
    static std::string DecryptProjectConfigFile(const std::string& filePath);

    // A configuration from either form: its JSON text or the encrypted "distroConfig.bytes".
    static CoreKit::Config::GameConfig LoadGameConfig(const std::string& filePath);

    // The JSON text with the value of every service credential member replaced by "***", at any
    // depth: what the tool shows of a configuration.
    static std::string MaskCredentials(std::string_view json);
};

}  // namespace BuildTool
