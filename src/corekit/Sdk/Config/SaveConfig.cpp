/*
 * Encrypts the JSON text in memory and then replaces the target file, so an exception while
 * encrypting leaves the old file untouched.
 */
#include "corekit/Sdk/Config/SaveConfig.h"

#include <filesystem>

#include "corekit/Utils/CommonUtils/EncryptHandler.h"
#include "files/StoredFile.h"

namespace CoreKit::Config {

namespace fs = std::filesystem;

void WriteEncryptedConfig(std::string_view json, std::string_view filePath, std::string_view keyText) {
    platform::ReplaceFile(fs::path(filePath), Util::EncryptHandler::Encrypt(json, keyText));
}

}  // namespace CoreKit::Config
