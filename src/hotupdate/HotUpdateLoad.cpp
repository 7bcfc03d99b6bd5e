#include "hotupdate/HotUpdateLoad.h"

#include "engine/Debug.h"
#include "engine/Input.h"
#include "engine/Time.h"
#include "modules/ModuleRuntime.h"
#include "text/Format.h"

using platform::AssetCatalog;
using platform::AsyncOperationStatus;

namespace {

constexpr const char* kModuleFolder = "Assets/HotUpdateDlls/Hot/Android/";

bool PressedThisFrame() {
    if (engine::Input::anyKeyDown()) return true;
    for (const auto& touch : engine::Input::touches())
        if (touch.phase == engine::TouchPhase::Began) return true;
    return false;
}

}  // namespace

HotUpdateLoad::HotUpdateLoad()
    : assetsToLoad{std::string(kModuleFolder) + "Kestrel.Gameplay.dll.bytes",
                   std::string(kModuleFolder) + "Kestrel.ServerClientCommon.dll.bytes",
                   std::string(kModuleFolder) + "Kestrel.GameMain.dll.bytes"} {}

void HotUpdateLoad::LogDownloadFailed(const std::string& message) {
    std::string line = "下载失败 message : " + message;
    engine::Debug::LogError(line);
    logList.push_back(std::move(line));
}

void HotUpdateLoad::LogOnScreen(std::string line) {
    engine::Debug::Log(line);
    logList.push_back(std::move(line));
}

void HotUpdateLoad::LogCheckFailed(const std::string& message) {
    std::string line = "检查更新失败，请前往Tandelle官网下载最新安装包。 message : " + message;
    engine::Debug::LogError(line);
    logList.push_back(std::move(line));
}

void HotUpdateLoad::Start() {
    engine::Ref<HotUpdateLoad> self(this);
    AssetCatalog::Current()->InitializeAsync().Completed([self](const auto&) {
        if (self) self->CatalogDownload();
    });
}

void HotUpdateLoad::CatalogDownload() {
    LogOnScreen("检查是否有更新");
    engine::Ref<HotUpdateLoad> self(this);
    AssetCatalog::Current()->CheckForCatalogUpdates(true).Completed([self](const auto& check) {
        if (self) self->OnCheckCompleted(check);
    });
}

void HotUpdateLoad::OnCheckCompleted(const platform::AssetOperation<std::vector<std::string>>& check) {
    if (check.Status() != AsyncOperationStatus::Succeeded) {
        LogCheckFailed(check.OperationExceptionMessage());
        catalogDownloadDone = true;
        return;
    }
    const auto& ids = check.Result();
    for (const auto& id : ids) engine::Debug::Log(id);
    if (ids.empty()) {
        catalogDownloadDone = true;
        return;
    }
    engine::Ref<HotUpdateLoad> self(this);
    AssetCatalog::Current()->UpdateCatalogs(ids, true).Completed([self](const auto& update) {
        if (self) self->OnCatalogsUpdated(update);
    });
}

void HotUpdateLoad::OnCatalogsUpdated(const platform::AssetOperation<std::vector<platform::ResourceLocator>>& update) {
    // A failed update would leave a partial locator list: treat it like a failed check and go on
    // with the content already on the device.
    if (update.Status() != AsyncOperationStatus::Succeeded) {
        LogCheckFailed(update.OperationExceptionMessage());
        catalogDownloadDone = true;
        return;
    }
    std::vector<std::string> keys;
    for (const auto& locator : update.Result()) {
        LogOnScreen("更新日志 : " + locator.LocatorId);
        keys.insert(keys.end(), locator.Keys.begin(), locator.Keys.end());
    }
    engine::Ref<HotUpdateLoad> self(this);
    AssetCatalog::Current()->GetDownloadSizeAsync(keys).Completed([self, keys](const auto& size) {
        if (self) self->OnDownloadSizeKnown(size, keys);
    });
}

void HotUpdateLoad::OnDownloadSizeKnown(const platform::AssetOperation<std::int64_t>& size,
                                        const std::vector<std::string>& keys) {
    // The status is not examined: a failed query reads as nothing to download.
    const std::int64_t bytes = size.Status() == AsyncOperationStatus::Succeeded ? size.Result() : 0;
    LogOnScreen(platform::Format("下载大小 : {0}", bytes));
    if (bytes <= 0) {
        catalogDownloadDone = true;
        return;
    }
    engine::Ref<HotUpdateLoad> self(this);
    downloadHandle = AssetCatalog::Current()->DownloadDependenciesAsync(keys, platform::MergeMode::Union, false);
    downloadHandle->Completed([self](const auto& download) {
        if (!self) return;
        self->catalogDownloadDone = true;
        self->LogOnScreen("下载完成");
        // The boot goes on whatever the outcome, but a failed download is never silent.
        if (download.Status() != AsyncOperationStatus::Succeeded) self->LogDownloadFailed(download.OperationExceptionMessage());
    });
}

void HotUpdateLoad::Update() {
    if (downloadHandle && downloadHandle->IsValid() && !downloadHandle->IsDone()) {
        downloadLogCountdown -= engine::Time::deltaTime();
        if (downloadLogCountdown < 0) {
            LogOnScreen(platform::Format("下载进度：{0}", downloadHandle->PercentComplete()));
            downloadLogCountdown = 1;
        }
    }
    if (catalogDownloadDone && !catalogLoadStart) {
        CatalogDllsLoad();
    } else if (catalogLoadEnd && !startGame && PressedThisFrame()) {
        StartGame();
    }
}

void HotUpdateLoad::CatalogDllsLoad() {
    catalogLoadStart = true;
    engine::Ref<HotUpdateLoad> self(this);
    auto perAsset = [self](const platform::TextAssetPtr& asset) {
        if (!self) return;
        self->LogOnScreen("加载 Aot : " + asset->name());
        // The result code is not examined: a bad image only costs the code that would need it.
        platform::ModuleRuntime::Instance().RegisterSupplementaryMetadata(asset->bytes(), platform::MetadataMode::SuperSet);
    };
    AssetCatalog::Current()->LoadAssetsAsync(kAotLabel, perAsset).Completed([self](const auto& load) {
        if (!self) return;
        if (load.Status() == AsyncOperationStatus::Succeeded) self->FetchModuleList();
        else self->LogOnScreen("加载失败");
    });
}

// Modules are checked against the signed list on the device. A download that stopped early (its
// outcome is not examined) may have left the list behind while the modules themselves are fetched
// when loaded, so fetch the list too before the first module; whether it is usable is the check's call.
void HotUpdateLoad::FetchModuleList() {
    engine::Ref<HotUpdateLoad> self(this);
    const std::string key = platform::ModuleRuntime::Instance().TrustSettings().moduleListKey;
    AssetCatalog::Current()->LoadAssetAsync(key).Completed([self](const auto&) {
        if (self) self->LoadNextAsset();
    });
}

void HotUpdateLoad::LoadNextAsset() {
    if (currentIndex < static_cast<int>(assetsToLoad.size())) {
        engine::Ref<HotUpdateLoad> self(this);
        AssetCatalog::Current()->LoadAssetAsync(assetsToLoad[currentIndex]).Completed([self](const auto& load) {
            if (self) self->OnAssetLoaded(load);
        });
        return;
    }
    catalogLoadEnd = true;
    LogOnScreen("代码加载完成");
    StartGame();
}

void HotUpdateLoad::LogModuleFailed(const std::string& why) {
    if (!why.empty()) engine::Debug::LogError(why);
    engine::Debug::LogError("加载失败: " + assetsToLoad[currentIndex]);
}

void HotUpdateLoad::OnAssetLoaded(const platform::AssetOperation<platform::TextAssetPtr>& load) {
    if (load.Status() != AsyncOperationStatus::Succeeded) {
        LogModuleFailed({});
        return;
    }
    const platform::TextAssetPtr& asset = load.Result();
    auto& runtime = platform::ModuleRuntime::Instance();
    // Downloaded code runs only when the signed module list vouches for its bytes.
    if (auto refused = runtime.Check(asset->name(), asset->bytes())) {
        LogModuleFailed("Module " + asset->name() + " refused: " + *refused);
        return;
    }
    LogOnScreen("加载 Hot: " + asset->name());
    try {
        runtime.LoadAssembly(asset->name(), asset->bytes());
    } catch (const platform::ModuleLoadError& e) {
        LogModuleFailed(e.what());
        return;
    }
    ++currentIndex;
    LoadNextAsset();
}

void HotUpdateLoad::StartGame() {
    // The loader is gone once the scene opens, so the handler holds nothing of it.
    AssetCatalog::Current()->LoadSceneAsync(kGameScene, engine::LoadSceneMode::Single, true, 100).Completed([](const auto& load) {
        if (load.Status() != AsyncOperationStatus::Succeeded)
            engine::Debug::LogError(std::string("Scene ") + kGameScene + " did not open: " + load.OperationExceptionMessage());
    });
    startGame = true;
}
