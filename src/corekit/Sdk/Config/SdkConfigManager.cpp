/*
 * Keeps one game and one project configuration for the process and loads each from the packaged
 * assets when it is first asked for. The getters, setters and reset share one Held and its mutex,
 * which stays locked during a load. That mutex is not recursive, so code run by a load must not
 * call back into them. The project copy here is separate from the one ProjectConfig::config()
 * holds.
 */
#include "corekit/Sdk/Config/SdkConfigManager.h"

#include <mutex>

#include "corekit/Sdk/Config/CoreKitSettings.h"
#include "corekit/Utils/CommonUtils/FileUtil.h"
#include "corekit/Utils/CommonUtils/JsonUtil.h"
#include "engine/Application.h"

namespace CoreKit::Config {

namespace {

struct Held {
    std::mutex mutex;
    std::shared_ptr<GameConfig> game;
    std::shared_ptr<ProjectConfig> project;
};

Held& State() {
    static Held* held = new Held();
    return *held;
}

}  // namespace

std::string SdkConfigManager::GameConfigPath() { return engine::Application::streamingAssetsPath() + "/distroConfig.bytes"; }

std::shared_ptr<GameConfig> SdkConfigManager::gameConfig() {
    Held& held = State();
    std::lock_guard lock(held.mutex);
    if (held.game) return held.game;
    const std::string path = GameConfigPath();
    if (!Util::FileUtil::Exists(path)) throw std::invalid_argument(kMissingConfigMessage);
    auto loaded = Util::JsonUtil::LoadJsonWithCrypt<GameConfig>(path, CoreKitSettings::Current().ConfigKeyText());
    if (loaded) held.game = std::make_shared<GameConfig>(std::move(*loaded));
    return held.game;
}

void SdkConfigManager::setGameConfig(std::shared_ptr<GameConfig> config) {
    Held& held = State();
    std::lock_guard lock(held.mutex);
    // A null config empties the slot, and the next gameConfig() call reads the file again.
    held.game = std::move(config);
}

std::shared_ptr<ProjectConfig> SdkConfigManager::projectConfig() {
    Held& held = State();
    std::lock_guard lock(held.mutex);
    if (held.project) return held.project;
    const std::string path = ProjectConfig::FilePath();
    std::optional<ProjectConfig> loaded;
    if (Util::FileUtil::Exists(path))
        loaded = Util::JsonUtil::LoadJsonWithCrypt<ProjectConfig>(path, CoreKitSettings::Current().projectKeyText);
    // The default object is held too, so a failed load is not repeated and callers get no null;
    // the file is read again after a reset or a null setProjectConfig().
    held.project = std::make_shared<ProjectConfig>(loaded ? std::move(*loaded) : ProjectConfig{});
    return held.project;
}

void SdkConfigManager::setProjectConfig(std::shared_ptr<ProjectConfig> config) {
    Held& held = State();
    std::lock_guard lock(held.mutex);
    held.project = std::move(config);
}

void SdkConfigManager::ResetForTests() {
    Held& held = State();
    std::lock_guard lock(held.mutex);
    held.game.reset();
    held.project.reset();
}

}  // namespace CoreKit::Config
