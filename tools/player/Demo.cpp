/*
 * Runs the game once against demo content and an in-process services emulator, and turns the
 * outcome into an exit code. SetUp comes first and builds the single State, the content source,
 * the services and the log callback. AfterFrame is then polled: it prints new screen text, links
 * the store to the services and decides between going on, success and failure. TearDown undoes the
 * setup and frees the State. Success and failure are read from the texts the game and its loader
 * show, so those texts and the constants here must agree.
 */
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
#include "emulator/Emulator.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/SceneManager.h"
#include "hotupdate/BootScene.h"
#include "hotupdate/HotUpdateLoad.h"
#include "net/HostRouting.h"
#include "storestandin/StoreStandIn.h"
#include "ui/Text.h"

namespace fs = std::filesystem;

namespace demo {

namespace {

// Everything one run owns, made by SetUp and deleted by TearDown.
struct State {
    Settings settings;
    fs::path device;
    std::chrono::steady_clock::time_point started;
    engine::Ref<HotUpdateLoad> loader;
    // How many of the loader's log lines are already printed, hence also the index of the next
    // one.
    std::size_t printed = 0;
    engine::LogCallbackList::Token logToken = 0;
    // Guards lastError and failedModule, which the log callback writes and AfterFrame reads.
    std::mutex mutex;
    std::string lastError;     // the latest error line before a module failure
    std::string failedModule;  // set once "加载失败: " + key is logged
    std::unique_ptr<emulator::Emulator> services;
    std::string status;        // the game's login status line, as last printed
};

// Null outside a run, which AfterFrame, TearDown and the store's callback test for.
State* state = nullptr;

constexpr std::string_view kModuleFailed = "加载失败: ";
// The game reads its services address here; its status line tells how its login went.
constexpr const char* kServicesUrlVariable = "KESTREL_SERVICES_URL";
constexpr const char* kServicesHost = "services.kestrel.test";
constexpr const char* kStatusObject = "LoginCanvas/Status";
// Matched as a prefix, since the game module appends the reason, as in "guest login failed: no
// services address".
constexpr std::string_view kLoginFailed = "guest login failed";
// After the login the game buys one product through the store.
constexpr std::string_view kPurchaseOk = "purchase ok";
constexpr std::string_view kPurchaseFailed = "purchase failed";

// The loader is looked up on each call until it exists and is then kept. Until then nothing is
// printed, and no line is lost because the count starts at 0.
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

// A failure up to the content source leaves nothing behind. After that, a false return leaves the
// State set, with whatever was made so far, for TearDown to release.
bool SetUp(const Settings& settings) {
    fs::path content(settings.contentDir);
    const bool overHttp = !settings.contentUrl.empty();
    // The remote catalogue is looked for on disk only when content comes from the folder; the
    // packaged assets are needed either way.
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
    // Fresh content each run, so it is updated and downloaded every time; the stored settings stay
    // in the player's persistent folder, so a later run with the same data folder keeps its session.
    std::string pattern = (fs::temp_directory_path() / "appmain-demo-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the string itself, so the pattern must be writable and holds
    // the real path afterwards.
    if (!::mkdtemp(pattern.data())) {
        std::fprintf(stderr, "player: cannot make a device folder\n");
        return false;
    }
    state->device = pattern;
    engine::Application::SetStreamingAssetsPath((content / "packaged").string());

    // The game's online services: the local emulator, its accounts and sessions kept beside the settings.
    try {
        emulator::EmulatorOptions services;
        services.stateFile = (fs::path(engine::Application::persistentDataPath()) / "demo_services.db").string();
        services.threads = 8;
        state->services = std::make_unique<emulator::Emulator>(services);
        // Started before the port and base URL are read below for the host routing and the printed
        // line.
        state->services->Start();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "player: cannot start the local services: %s\n", e.what());
        return false;
    }
    // What the store sells, and the store itself: the stand-in of the engine's in-app store.
    state->services->Payments().AddSku({.id = "6f1c2d3e-0000-4000-8000-000000000001", .type = emulator::SkuType::Consumable,
                                        .name = "100 Gems", .desc = "A pouch of gems", .price = 499, .locPrice = "$4.99",
                                        .itemConfig = R"({"productId":"gems_100","propId":"gem100"})", .payType = 6});
    storestandin::StoreStandIn::Register();
    // The game's services host name leads to them (the SDK takes only the scheme and host of its endpoint).
    platform::HostRouting::Add(kServicesHost, "127.0.0.1:" + std::to_string(state->services->Port()));
    ::setenv(kServicesUrlVariable, (std::string("http://") + kServicesHost).c_str(), 1);
    std::printf("player: local services at %s for %s\n", state->services->BaseUrl().c_str(), kServicesHost);

    platform::ContentCatalogSettings catalog;
    catalog.localRoot = state->device / "content";
    catalog.remote = remote;
    platform::AssetCatalog::SetCurrent(std::make_shared<platform::ContentCatalog>(catalog));

    // Keeps the last error seen before a module failure, as the likely cause. With "bad header"
    // logged and then "加载失败: Core", failedModule becomes "Core" and lastError stays "bad header"
    // whatever errors follow.
    state->logToken = engine::Debug::AddLogCallback([](const std::string& message, const std::string&, engine::LogType type) {
        if (type != engine::LogType::Error && type != engine::LogType::Exception) return;
        std::lock_guard lock(state->mutex);
        if (message.rfind(kModuleFailed, 0) == 0) state->failedModule = message.substr(kModuleFailed.size());
        else if (state->failedModule.empty()) state->lastError = message;
    });
    // Taken at the end of the setup, so the timeout does not count the time spent above.
    state->started = std::chrono::steady_clock::now();
    std::printf("player: demo content %s, device %s\n", remote->Describe().c_str(), state->device.c_str());
    return true;
}

std::string BootScene() { return ::BootScene::kName; }

// Success is tested first, then the game's own failures, the loader's failures and last the
// timeout, so a purchase that completes in the frame where time runs out still gives 0.
std::optional<int> AfterFrame() {
    if (!state) return 1;
    PrintNewLines();
    // The store's server tells the local services of each payment, as a store's server would.
    if (auto* store = storestandin::StoreStandIn::Find(); store && !store->serverNotify) {
        // The key is the "productId" in the item configuration given to AddSku, and 4.99 matches
        // its price of 499 hundredths. Once serverNotify is set, this block is skipped.
        store->prices = {{"gems_100", {"4.99", "USD"}}};
        // Tests the State at the time of the call, since the store keeps this function and may
        // outlive the run.
        store->serverNotify = [](std::int64_t orderId, const std::string& storeOrderId) {
            if (state && state->services) state->services->Payments().MarkPaid(orderId, storeOrderId);
        };
    }
    if (engine::SceneManager::GetActiveScene().name() == HotUpdateLoad::kGameScene) {
        // An empty status means the scene has not been seen before. The single space set below
        // marks it as announced without matching any of the outcome texts.
        if (state->status.empty()) {
            std::printf("player: scene %s is open\n", HotUpdateLoad::kGameScene);
            state->status = " ";
        }
        // Looked up on every frame, as the game creates the label only when it first shows a
        // status.
        const auto object = engine::GameObject::Find(kStatusObject);
        const auto label = object ? object->GetComponent<platform::Text>() : nullptr;
        // The label is polled, so a text that is replaced before the next frame is not printed.
        if (label && !label->text().empty() && label->text() != state->status) {
            state->status = label->text();
            std::printf("screen: %s\n", state->status.c_str());
        }
        std::fflush(stdout);
        if (state->status.rfind(kPurchaseOk, 0) == 0) return 0;
        if (state->status.rfind(kLoginFailed, 0) == 0 || state->status.rfind(kPurchaseFailed, 0) == 0)
            return Fail(state->status);
    }
    {
        // Fail runs with the lock held. It must not log through engine::Debug, whose callback
        // takes this same non-recursive mutex.
        std::lock_guard lock(state->mutex);
        if (!state->failedModule.empty())
            return Fail("code module " + state->failedModule + " did not load" +
                        (state->lastError.empty() ? "" : " (" + state->lastError + ")"));
    }
    // The bare text without ": " and a module key marks the metadata step, so it is compared whole
    // and only as the latest line.
    if (state->loader && !state->loader->logList.empty() && state->loader->logList.back() == "加载失败")
        return Fail("the metadata assets did not load");
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - state->started).count();
    if (elapsed > state->settings.timeoutSeconds)
        return Fail(std::string(HotUpdateLoad::kGameScene) + " was not open, or the login and purchase not done, after " +
                    std::to_string(static_cast<int>(state->settings.timeoutSeconds)) + " s");
    return std::nullopt;
}

// Does nothing when no State was made.
void TearDown() {
    if (!state) return;
    // Goes first because the callback uses the State without testing it for null.
    engine::Debug::RemoveLogCallback(state->logToken);
    if (state->services) state->services->Stop();
    std::error_code ec;
    // The error code overload keeps a failed removal from throwing, so the State is still deleted.
    fs::remove_all(state->device, ec);
    delete state;
    state = nullptr;
}

}  // namespace demo
