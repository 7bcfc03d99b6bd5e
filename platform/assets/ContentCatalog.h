#pragma once

// The asset catalogue over two folders: the content on the device (catalogues and downloaded
// bundles under `localRoot`) and a remote content source. Bundles are kept on the device under
// their SHA-256, only after their bytes matched the catalogue's digest, and checked again each time
// they are read. A fetched catalogue replaces the one in use only once all its bundles are here.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "assets/AssetCatalog.h"
#include "assets/ContentSource.h"

namespace platform {

struct ContentCatalogSettings {
    // Empty: "content" under the persistent-data folder.
    std::filesystem::path localRoot;
    // Null: no remote content; update checks fail and only the device's content loads.
    std::shared_ptr<ContentSource> remote;
    // The catalogues the app follows, in lookup order.
    std::vector<std::string> catalogIds{"main"};
};

class ContentCatalog final : public AssetCatalog {
public:
    explicit ContentCatalog(ContentCatalogSettings settings);
    ~ContentCatalog() override;

    AssetOperation<void> InitializeAsync() override;
    AssetOperation<std::vector<std::string>> CheckForCatalogUpdates(bool autoReleaseHandle) override;
    AssetOperation<std::vector<ResourceLocator>> UpdateCatalogs(std::vector<std::string> catalogIds,
                                                                bool autoReleaseHandle) override;
    AssetOperation<std::int64_t> GetDownloadSizeAsync(std::vector<std::string> keys) override;
    AssetOperation<void> DownloadDependenciesAsync(std::vector<std::string> keys, MergeMode mode,
                                                   bool autoReleaseHandle) override;
    AssetOperation<std::vector<TextAssetPtr>> LoadAssetsAsync(
        std::string label, std::function<void(const TextAssetPtr&)> perAsset) override;
    AssetOperation<TextAssetPtr> LoadAssetAsync(std::string key) override;
    AssetOperation<SceneInstance> LoadSceneAsync(std::string sceneName, engine::LoadSceneMode mode,
                                                 bool activateOnLoad, int priority) override;
    std::optional<std::string> ReadLocalAsset(std::string_view key) override;

    const std::filesystem::path& LocalRoot() const;

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

}  // namespace platform
