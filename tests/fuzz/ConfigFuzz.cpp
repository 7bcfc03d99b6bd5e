// libFuzzer target: the configuration files as their loaders read them from the device. The
// encrypted distribution configuration (as it lies in the packaged files, and as clear text the
// fuzzer writes, encrypted here so that the parse behind the decryption is reached), the project
// configuration, the game configuration resource and the stage SDK build cache. A loader answers a
// record or nothing, never a failure of its own; a configuration read writes out in a form that
// reads back the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "corekit/Sdk/Config/CoreKitSettings.h"
#include "corekit/Sdk/Config/ProjectConfig.h"
#include "corekit/Sdk/Config/SdkConfigManager.h"
#include "corekit/Sdk/Config/StageSdkConfig.h"
#include "corekit/Sdk/Config/StageSdkConfigForTests.h"
#include "corekit/Utils/CommonUtils/EncryptHandler.h"
#include "corekit/Utils/CommonUtils/JsonUtil.h"
#include "engine/Application.h"
#include "engine/Resources.h"
#include "services/core/ConfigManager.h"
#include "services/core/Features/Privacy/GameConfigParse.h"

namespace {

using CoreKit::Config::CoreKitSettings;
using CoreKit::Util::EncryptHandler;
using CoreKit::Util::JsonUtil;

void Write(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

template <class T>
void SameWhenWrittenAgain(const T& config) {
    const std::string written = JsonUtil::ToJson(config);
    T again;
    try {
        again = JsonUtil::ParseJson<T>(written);
    } catch (const std::exception&) {
        abort();  // the build tool writes with these writers what the game reads
    }
    if (JsonUtil::ToJson(again) != written) abort();
}

// The distribution configuration, read by the core kit and by the privacy module's own reader.
void Distribution(std::string_view fileBytes) {
    Write(CoreKit::Config::SdkConfigManager::GameConfigPath(), fileBytes);
    CoreKit::Config::SdkConfigManager::ResetForTests();
    if (const auto config = CoreKit::Config::SdkConfigManager::gameConfig()) SameWhenWrittenAgain(*config);

    Tandelle::Privacy::GameConfigParse::ResetForTests();
    try {
        (void)Tandelle::Privacy::GameConfigParse::GetPrivacySwitch();
    } catch (const CoreKit::Util::DecryptFailedException&) {
    } catch (const std::runtime_error& e) {
        if (std::string_view(e.what()) != "showPrivacyPolicy不是布尔值") throw;
    }
}

void Project(std::string_view clearText) {
    Write(CoreKit::Config::ProjectConfig::FilePath(), EncryptHandler::Encrypt(clearText, CoreKitSettings::Current().projectKeyText));
    CoreKit::Config::SdkConfigManager::ResetForTests();
    if (const auto config = CoreKit::Config::SdkConfigManager::projectConfig()) SameWhenWrittenAgain(*config);
}

void GameResource(std::string_view text) {
    engine::Resources::RegisterTextAsset("Config/GameConfig", std::string(text));
    if (const auto config = Tandelle::Services::Core::ConfigManager::From("Config/GameConfig")) SameWhenWrittenAgain(*config);
}

void BuildCache(std::string_view text) {
    Write(CoreKit::Config::StageSdkConfig::CacheFile(), text);
    CoreKit::Config::test_support::ForgetStageSdkConfigCache();
    for (const auto& member : EnumMembers(CoreKit::Config::StageSdkType{}))
        (void)CoreKit::Config::StageSdkConfig::GetConfig(member.value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        fuzz::QuietLogs();
        const auto& root = fuzz::ScratchFolder();
        std::filesystem::create_directories(root / "assets");
        std::filesystem::create_directories(root / "data" / "Build");
        engine::Application::SetStreamingAssetsPath((root / "assets").string());
        engine::Application::SetPersistentDataPath((root / "data").string());
        return true;
    }();
    (void)ready;
    const auto input = fuzz::Split(data, size, 5);
    switch (input.pick) {
        case 0: Distribution(input.bytes); break;
        case 1: Distribution(EncryptHandler::Encrypt(input.bytes, CoreKitSettings::Current().ConfigKeyText())); break;
        case 2: Project(input.bytes); break;
        case 3: GameResource(input.bytes); break;
        default: BuildCache(input.bytes); break;
    }
    return 0;
}
