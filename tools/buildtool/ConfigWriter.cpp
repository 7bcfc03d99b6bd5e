#include "buildtool/ConfigWriter.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "corekit/Sdk/Config/CoreKitSettings.h"
#include "corekit/Utils/CommonUtils/EncryptHandler.h"
#include "corekit/Utils/CommonUtils/JsonUtil.h"

namespace BuildTool {

namespace {

using CoreKit::Config::CoreKitSettings;
using CoreKit::Util::EncryptHandler;
using CoreKit::Util::JsonUtil;

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out << text;
    if (!out) throw std::filesystem::filesystem_error("cannot write", path, std::error_code(errno ? errno : EIO, std::generic_category()));
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::filesystem::filesystem_error("cannot read", path, std::error_code(errno ? errno : ENOENT, std::generic_category()));
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

std::string ConfigWriter::EncryptConfig(const CoreKit::Config::GameConfig& config) {
    return EncryptHandler::Encrypt(JsonUtil::ToJson(config), CoreKitSettings::Current().ConfigKeyText());
}

std::string ConfigWriter::EncryptConfig(const CoreKit::Config::ProjectConfig& config) {
    return EncryptHandler::Encrypt(JsonUtil::ToJson(config), CoreKitSettings::Current().projectKeyText);
}

void ConfigWriter::SaveConfig(const CoreKit::Config::GameConfig& config, const std::string& filePath) {
    WriteText(filePath, EncryptConfig(config));
}

void ConfigWriter::SaveProjectConfig(const CoreKit::Config::ProjectConfig& config, const std::string& filePath) {
    WriteText(filePath, EncryptConfig(config));
}

CoreKit::Config::GameConfig ConfigWriter::ParseGameConfig(std::string_view json) {
    return JsonUtil::ParseJson<CoreKit::Config::GameConfig>(json);
}

CoreKit::Config::ProjectConfig ConfigWriter::ParseProjectConfig(std::string_view json) {
    return JsonUtil::ParseJson<CoreKit::Config::ProjectConfig>(json);
}

std::string ConfigWriter::DecryptGameConfigFile(const std::string& filePath) {
    return EncryptHandler::Decrypt(ReadText(filePath), CoreKitSettings::Current().ConfigKeyText());
}

std::string ConfigWriter::DecryptProjectConfigFile(const std::string& filePath) {
    return EncryptHandler::Decrypt(ReadText(filePath), CoreKitSettings::Current().projectKeyText);
}

}  // namespace BuildTool
