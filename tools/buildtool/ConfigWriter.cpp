/*
 * Saves, loads and masks the build tool's game and project configs. The two kinds have separate
 * keys, both read from the current CoreKitSettings at each call, so the settings must be in place
 * first. The Decrypt methods return the JSON text of a file and LoadGameConfig goes on to a parsed
 * config, while MaskCredentials works on any JSON text, such as what the Decrypt methods return.
 */
#include "buildtool/ConfigWriter.h"

#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "corekit/Sdk/Config/CoreKitSettings.h"
#include "corekit/Sdk/Config/SaveConfig.h"
#include "corekit/Utils/CommonUtils/EncryptHandler.h"
#include "corekit/Utils/CommonUtils/JsonUtil.h"
#include "text/Utf16.h"

namespace BuildTool {

namespace {

using CoreKit::Config::CoreKitSettings;
using CoreKit::Util::EncryptHandler;
using CoreKit::Util::JsonUtil;

// Member names whose values are service credentials.
constexpr std::array<std::string_view, 4> kCredentialKeys = {"accountID", "accessKeySecret", "accessKeyId", "fb_app_secret"};

// The whole name has to match, but its case does not matter.
bool IsCredential(std::string_view key) {
    for (const auto credential : kCredentialKeys)
        if (platform::EqualsIgnoreCase(key, credential)) return true;
    return false;
}

void Mask(platform::JsonValue& value) {
    if (value.is_object()) {
        for (auto& [key, member] : value.items()) {
            // A credential is replaced whole, even when it is an object or an array, and null
            // stays null. So {"accessKeyId":"a","x":[{"ACCOUNTID":null}]} becomes
            // {"accessKeyId":"***","x":[{"ACCOUNTID":null}]}.
            if (IsCredential(key) && !member.is_null()) member = "***";
            else Mask(member);
        }
    } else if (value.is_array()) {
        for (auto& element : value) Mask(element);
    }
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A failed open need not set errno, and an error code of 0 would read as success, so ENOENT
    // stands in.
    if (!in) throw std::filesystem::filesystem_error("cannot read", path, std::error_code(errno ? errno : ENOENT, std::generic_category()));
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

void ConfigWriter::SaveConfig(const CoreKit::Config::GameConfig& config, const std::string& filePath) {
    CoreKit::Config::SaveConfig(config, filePath);
}

void ConfigWriter::SaveProjectConfig(const CoreKit::Config::ProjectConfig& config, const std::string& filePath) {
    CoreKit::Config::WriteEncryptedConfig(JsonUtil::ToJson(config), filePath, CoreKitSettings::Current().projectKeyText);
}

CoreKit::Config::GameConfig ConfigWriter::ParseGameConfig(std::string_view json) {
    return JsonUtil::ParseJson<CoreKit::Config::GameConfig>(json);
}

CoreKit::Config::ProjectConfig ConfigWriter::ParseProjectConfig(std::string_view json) {
    return JsonUtil::ParseJson<CoreKit::Config::ProjectConfig>(json);
}

std::string ConfigWriter::DecryptGameConfigFile(const std::string& filePath) {
    // The result holds credentials as they are stored; MaskCredentials hides them.
    return EncryptHandler::Decrypt(ReadText(filePath), CoreKitSettings::Current().ConfigKeyText());
}

std::string ConfigWriter::DecryptProjectConfigFile(const std::string& filePath) {
    return EncryptHandler::Decrypt(ReadText(filePath), CoreKitSettings::Current().projectKeyText);
}

CoreKit::Config::GameConfig ConfigWriter::LoadGameConfig(const std::string& filePath) {
    const std::string text = ReadText(filePath);
    // Base64 never starts with "{": anything else is the encrypted form.
    const auto start = text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    // The search skips white space and the bytes of a UTF-8 byte order mark, so a marked JSON file
    // is still recognised. An empty file has no first character and goes on to Decrypt.
    if (start != std::string::npos && text[start] == '{') return ParseGameConfig(text);
    return ParseGameConfig(EncryptHandler::Decrypt(text, CoreKitSettings::Current().ConfigKeyText()));
}

std::string ConfigWriter::MaskCredentials(std::string_view json) {
    platform::JsonValue document = platform::ParseJsonDocument(json);
    Mask(document);
    return platform::DumpJson(document, 2);
}

}  // namespace BuildTool
