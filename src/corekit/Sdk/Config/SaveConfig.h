#pragma once

// The build tool's writer of configuration files: indented JSON, DES-encrypted and carried as
// Base64 text, exactly as the app's loaders read it. This header pulls in the JSON library:
// include it from .cpp files.

#include <string_view>

#include "corekit/Sdk/Config/CoreKitSettings.h"
#include "corekit/Utils/CommonUtils/JsonUtil.h"

namespace CoreKit::Config {

// Encrypts `json` under `keyText` and replaces the file at `filePath` whole (a temporary file
// beside it, synced, then renamed over it), so a reader never sees half a file. Throws
// std::filesystem::filesystem_error when it cannot be written; the old file is then kept.
void WriteEncryptedConfig(std::string_view json, std::string_view filePath, std::string_view keyText);

// Any configuration object, under the key text of "distroConfig.bytes".
template <class T>
void SaveConfig(const T& config, std::string_view filePath) {
    WriteEncryptedConfig(Util::JsonUtil::ToJson(config), filePath, CoreKitSettings::Current().ConfigKeyText());
}

}  // namespace CoreKit::Config
