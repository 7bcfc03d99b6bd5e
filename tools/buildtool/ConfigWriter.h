#pragma once

// Writes the configuration files packaged with the app exactly as the app reads them: indented
// JSON, DES-encrypted with the kit's IV and the file's key text, as Base64 text. The key texts
// and IV are the core kit's settings (CoreKitSettings), so app and tool always agree.

#include <string>
#include <string_view>

#include "corekit/Sdk/Config/GameConfig.h"
#include "corekit/Sdk/Config/ProjectConfig.h"

namespace BuildTool {

class ConfigWriter {
public:
    // The encrypted text of a configuration: GameConfig under the key text of
    // "distroConfig.bytes", ProjectConfig under that of "project.bytes".
    static std::string EncryptConfig(const CoreKit::Config::GameConfig& config);
    static std::string EncryptConfig(const CoreKit::Config::ProjectConfig& config);

    // Writes "distroConfig.bytes" / "project.bytes" at `filePath`, replacing it. Throws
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
};

}  // namespace BuildTool
