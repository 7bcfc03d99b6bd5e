/*
 * Holds the process-wide catalogue behind a mutex and wraps an engine scene load in an
 * AssetOperation. The load checks the name first, then starts the engine operation and settles the
 * source from its completion callback, so an unknown scene and a failed load reach the caller
 * through the same handle.
 */
#include "assets/AssetCatalog.h"

#include <mutex>

#include "assets/ContentCatalog.h"

namespace platform {

namespace {
std::mutex currentMutex;
std::shared_ptr<AssetCatalog> current;
}  // namespace

std::shared_ptr<AssetCatalog> AssetCatalog::Current() {
    std::lock_guard lock(currentMutex);
    // Like the engine's, the catalogue always exists: by default over the device's content alone.
    if (!current) current = std::make_shared<ContentCatalog>(ContentCatalogSettings{});
    return current;
}

void AssetCatalog::SetCurrent(std::shared_ptr<AssetCatalog> catalog) {
    std::lock_guard lock(currentMutex);
    // Passing null makes the next Current call build a fresh default catalogue.
    current = std::move(catalog);
}

AssetOperation<SceneInstance> LoadEngineSceneAsync(const std::string& sceneName, engine::LoadSceneMode mode,
                                                   bool activateOnLoad, int priority) {
    AssetOperationSource<SceneInstance> source;
    if (!engine::SceneManager::IsSceneRegistered(sceneName)) {
        source.Fail("Scene '" + sceneName + "' is not in the build");
        return source.Operation();
    }
    engine::AsyncOperation load = engine::SceneManager::LoadSceneAsync(sceneName, mode);
    load.SetPriority(priority);
    load.SetAllowSceneActivation(activateOnLoad);
    // The lambda's copy of source shares the operation's state, so it can still report after this
    // function has returned.
    load.OnCompleted([source, sceneName](const engine::AsyncOperation&) {
        engine::Scene scene = engine::SceneManager::GetSceneByName(sceneName);
        if (scene.IsValid())
            source.Succeed(SceneInstance{scene});
        else
            source.Fail("Scene '" + sceneName + "' did not load");
    });
    return source.Operation();
}

}  // namespace platform
