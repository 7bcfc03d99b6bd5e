#include "Demo.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unistd.h>

#include "assets/AssetCatalog.h"
#include "assets/ContentCatalog.h"
#include "assets/ContentSource.h"
#include "assets/HttpContentSource.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Object.h"
#include "engine/SceneManager.h"
#include "hotupdate/BootScene.h"
#include "hotupdate/HotUpdateLoad.h"

namespace fs = std::filesystem;

namespace demo {

namespace {

struct State {
    Settings settings;
    fs::path device;
    std::chrono::steady_clock::time_point started;
    engine::Ref<HotUpdateLoad> loader;
    std::size_t printed = 0;
    engine::LogCallbackList::Token logToken = 0;
    std::mutex mutex;
    std::string lastError;     // the latest error line before a module failure
    std::string failedModule;  // set once "加载失败: " + key is logged
};

State* state = nullptr;

constexpr std::string_view kModuleFailed = "加载失败: ";

void PrintNewLines() {
    if (!state->loader) state->loader = engine::Object::FindObjectOfType<HotUpdateLoad>();
    if (!state->loader) return;
    const auto& lines = state->loader->logList;
    for (; state->printed < lines.size(); ++state->printed) std::printf("screen: %s\n", lines[state->printed].c_str());
    std::fflush(stdout);
}

int Fail(const std::string& why) {
    std::printf("player: the boot stopped: %s\n", why.c_str());
    std::fflush(stdout);
    return 1;
}

}  // namespace

bool SetUp(const Settings& settings) {
    fs::path content(settings.contentDir);
    const bool overHttp = !settings.contentUrl.empty();
    if ((!overHttp && !fs::is_regular_file(content / "remote" / "catalogs" / "main.json")) || !fs::is_directory(content / "packaged")) {
        std::fprintf(stderr, "player: no demo content in %s (build the demo_content target)\n", content.c_str());
        return false;
    }
    std::shared_ptr<platform::ContentSource> remote;
    try {
        if (overHttp) {
            remote = std::make_shared<platform::HttpContentSource>(settings.contentUrl);
        } else {
            platform::FolderContentSource::Options rate;
            rate.bytesPerSecond = settings.bytesPerSecond;
            remote = std::make_shared<platform::FolderContentSource>(content / "remote", rate);
        }
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "player: %s\n", e.what());
        return false;
    }
    state = new State{};
    state->settings = settings;
    // A fresh device each run, so the content is updated and downloaded every time.
    std::string pattern = (fs::temp_directory_path() / "appmain-demo-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::fprintf(stderr, "player: cannot make a device folder\n");
        return false;
    }
    state->device = pattern;
    engine::Application::SetPersistentDataPath(state->device.string());
    engine::Application::SetStreamingAssetsPath((content / "packaged").string());

    platform::ContentCatalogSettings catalog;
    catalog.localRoot = state->device / "content";
    catalog.remote = remote;
    platform::AssetCatalog::SetCurrent(std::make_shared<platform::ContentCatalog>(catalog));

    state->logToken = engine::Debug::AddLogCallback([](const std::string& message, const std::string&, engine::LogType type) {
        if (type != engine::LogType::Error && type != engine::LogType::Exception) return;
        std::lock_guard lock(state->mutex);
        if (message.rfind(kModuleFailed, 0) == 0) state->failedModule = message.substr(kModuleFailed.size());
        else if (state->failedModule.empty()) state->lastError = message;
    });
    state->started = std::chrono::steady_clock::now();
    std::printf("player: demo content %s, device %s\n", remote->Describe().c_str(), state->device.c_str());
    return true;
}

std::string BootScene() { return ::BootScene::kName; }

std::optional<int> AfterFrame() {
    if (!state) return 1;
    PrintNewLines();
    if (engine::SceneManager::GetActiveScene().name() == HotUpdateLoad::kGameScene) {
        std::printf("player: scene %s is open\n", HotUpdateLoad::kGameScene);
        std::fflush(stdout);
        return 0;
    }
    {
        std::lock_guard lock(state->mutex);
        if (!state->failedModule.empty())
            return Fail("code module " + state->failedModule + " did not load" +
                        (state->lastError.empty() ? "" : " (" + state->lastError + ")"));
    }
    if (state->loader && !state->loader->logList.empty() && state->loader->logList.back() == "加载失败")
        return Fail("the metadata assets did not load");
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - state->started).count();
    if (elapsed > state->settings.timeoutSeconds)
        return Fail(std::string(HotUpdateLoad::kGameScene) + " was not open after " +
                    std::to_string(static_cast<int>(state->settings.timeoutSeconds)) + " s");
    return std::nullopt;
}

void TearDown() {
    if (!state) return;
    engine::Debug::RemoveLogCallback(state->logToken);
    std::error_code ec;
    fs::remove_all(state->device, ec);
    delete state;
    state = nullptr;
}

}  // namespace demo
