#pragma once

// The boot scene's loader: brings the downloadable content up to date through the asset
// catalogue, registers the metadata images of ahead-of-time compiled code, loads the game's
// code modules one after another and opens "Login". Everything runs on the main thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/AssetCatalog.h"
#include "engine/Component.h"

class HotUpdateLoad : public engine::Component {
public:
    static constexpr const char* kAotLabel = "HotUpdate_Android_Aot";
    static constexpr const char* kGameScene = "Login";

    HotUpdateLoad();

    // The on-screen log, in order (shown by LogoSceneMainCanvas).
    std::vector<std::string> logList;

protected:
    void Start() override;
    void Update() override;

private:
    void CatalogDownload();
    void OnCheckCompleted(const platform::AssetOperation<std::vector<std::string>>& check);
    void OnCatalogsUpdated(const platform::AssetOperation<std::vector<platform::ResourceLocator>>& update);
    void OnDownloadSizeKnown(const platform::AssetOperation<std::int64_t>& size, const std::vector<std::string>& keys);
    void CatalogDllsLoad();
    void FetchModuleList();
    void LoadNextAsset();
    void OnAssetLoaded(const platform::AssetOperation<platform::TextAssetPtr>& load);
    void StartGame();

    void LogCheckFailed(const std::string& message);
    void LogDownloadFailed(const std::string& message);
    void LogOnScreen(std::string line);
    void LogModuleFailed(const std::string& why);

    float downloadLogCountdown = 0;
    bool catalogDownloadDone = false;
    std::optional<platform::AssetOperation<void>> downloadHandle;
    bool catalogLoadStart = false;
    bool catalogLoadEnd = false;
    std::vector<std::string> assetsToLoad;
    int currentIndex = 0;
    bool startGame = false;
};
