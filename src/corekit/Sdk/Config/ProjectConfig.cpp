/*
 * Reads the project settings file on the first call to config() and hands the same shared object
 * to later callers. One mutex guards the held pointer and stays locked during the load, so threads
 * that arrive together do not each load a copy.
 */
#include "corekit/Sdk/Config/ProjectConfig.h"

#include <mutex>

#include "corekit/Sdk/Config/CoreKitSettings.h"
#include "corekit/Utils/CommonUtils/FileUtil.h"
#include "corekit/Utils/CommonUtils/JsonUtil.h"
#include "engine/Application.h"

namespace CoreKit::Config {

namespace {

struct Held {
    std::mutex mutex;
    std::shared_ptr<ProjectConfig> config;
};

Held& State() {
    // Never deleted, so the mutex still exists for code that runs while static objects are
    // destroyed.
    static Held* held = new Held();
    return *held;
}

}  // namespace

std::string ProjectConfig::FilePath() { return engine::Application::streamingAssetsPath() + "/project.bytes"; }

std::shared_ptr<ProjectConfig> ProjectConfig::config() {
    Held& held = State();
    std::lock_guard lock(held.mutex);
    if (held.config) return held.config;
    const std::string path = FilePath();
    if (!Util::FileUtil::Exists(path)) return nullptr;
    if (auto loaded = Util::JsonUtil::LoadJsonWithCrypt<ProjectConfig>(path, CoreKitSettings::Current().projectKeyText))
        held.config = std::make_shared<ProjectConfig>(std::move(*loaded));
    return held.config;
}

void ProjectConfig::ResetForTests() {
    Held& held = State();
    std::lock_guard lock(held.mutex);
    held.config.reset();
}

}  // namespace CoreKit::Config
