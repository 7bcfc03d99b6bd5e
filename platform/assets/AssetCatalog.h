#pragma once

// The asset catalogue system the game's content goes through: catalogue updates from a remote
// content source, downloads, text assets by key or label, and scene loads. Every operation
// answers an AssetOperation whose outcome and handlers arrive on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/AssetOperation.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/TextAsset.h"

namespace platform {

// An updated catalogue: its id and every key (and label) it resolves.
struct ResourceLocator {
    std::string LocatorId;
    std::vector<std::string> Keys;
};

// How the assets of several keys combine.
enum class MergeMode { UseFirst, Union, Intersection };

struct SceneInstance {
    engine::Scene Scene;
};

using TextAssetPtr = std::shared_ptr<const engine::TextAsset>;

class AssetCatalog {
public:
    virtual ~AssetCatalog() = default;

    // Reads the catalogues already on the device. Other operations wait for it (and start it
    // when nobody did).
    virtual AssetOperation<void> InitializeAsync() = 0;
    // Ids of the catalogues whose remote version differs from the device's.
    virtual AssetOperation<std::vector<std::string>> CheckForCatalogUpdates(bool autoReleaseHandle) = 0;
    // Fetches those catalogues and keeps them on the device.
    virtual AssetOperation<std::vector<ResourceLocator>> UpdateCatalogs(std::vector<std::string> catalogIds,
                                                                        bool autoReleaseHandle) = 0;
    // Bytes still to download for the assets of `keys`.
    virtual AssetOperation<std::int64_t> GetDownloadSizeAsync(std::vector<std::string> keys) = 0;
    // Downloads the bundles of the assets of `keys` that are not on the device yet.
    virtual AssetOperation<void> DownloadDependenciesAsync(std::vector<std::string> keys, MergeMode mode,
                                                           bool autoReleaseHandle) = 0;
    // Every text asset carrying `label`; `perAsset` runs on the main thread as each arrives.
    virtual AssetOperation<std::vector<TextAssetPtr>> LoadAssetsAsync(
        std::string label, std::function<void(const TextAssetPtr&)> perAsset) = 0;
    virtual AssetOperation<TextAssetPtr> LoadAssetAsync(std::string key) = 0;
    virtual AssetOperation<SceneInstance> LoadSceneAsync(std::string sceneName, engine::LoadSceneMode mode,
                                                         bool activateOnLoad, int priority) = 0;

    // The bytes of an asset that is already on the device, read at once; nullopt when it is not.
    virtual std::optional<std::string> ReadLocalAsset(std::string_view key) = 0;

    // The catalogue of the running app; until one is installed, a ContentCatalog over the
    // device's content without a remote source.
    static std::shared_ptr<AssetCatalog> Current();
    static void SetCurrent(std::shared_ptr<AssetCatalog> catalog);
};

// Loads a scene through the engine as a catalogue operation; shared by catalogue implementations.
AssetOperation<SceneInstance> LoadEngineSceneAsync(const std::string& sceneName, engine::LoadSceneMode mode,
                                                   bool activateOnLoad, int priority);

}  // namespace platform
