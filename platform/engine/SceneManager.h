#pragma once

// Scenes are built by named builder functions that create the scene's objects. Builders are
// registered by tests or by modules (statically, through SceneRegistration) and survive
// Engine::Reset.
//
// LoadScene takes effect at the start of the next frame (before its fixed steps and Update):
// Single mode first destroys every object of the loaded scenes except those kept with
// DontDestroyOnLoad, then builds the new scene and makes it active; Additive builds it beside
// the others and leaves the active scene as it is. The new objects' Awake/OnEnable run after
// the builder has returned, then sceneLoaded listeners are told.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/AsyncOperation.h"
#include "engine/Scene.h"

namespace engine {

enum class LoadSceneMode { Single, Additive };

using SceneBuilder = std::function<void(Scene scene)>;

class SceneManager {
public:
    using ListenerId = std::uint64_t;

    // Replaces a builder of the same name.
    static void RegisterScene(std::string name, SceneBuilder builder);
    static bool UnregisterScene(std::string_view name);
    static bool IsSceneRegistered(std::string_view name);

    // An unknown name is logged as an error and nothing is loaded.
    static void LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    // Completes on a later frame (see SetAsyncLoadFrames); progress rises meanwhile.
    static AsyncOperation LoadSceneAsync(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    // Frames an async load takes before it completes (default 2, at least 1).
    static void SetAsyncLoadFrames(int frames);

    static Scene GetActiveScene();
    // Only a loaded scene (not the kept one) can become active.
    static bool SetActiveScene(Scene scene);
    static Scene GetSceneByName(std::string_view name);
    // Loaded scenes, without the kept "DontDestroyOnLoad" scene.
    static int sceneCount();
    static Scene GetSceneAt(int index);
    // An empty loaded scene, added beside the others.
    static Scene CreateScene(std::string name);

    static ListenerId AddSceneLoaded(std::function<void(Scene, LoadSceneMode)> listener);
    static ListenerId AddSceneUnloaded(std::function<void(Scene)> listener);
    static bool RemoveListener(ListenerId id);
};

// Static registration of a scene builder: `static engine::SceneRegistration boot{"Boot", BuildBoot};`
struct SceneRegistration {
    SceneRegistration(std::string name, SceneBuilder builder) {
        SceneManager::RegisterScene(std::move(name), std::move(builder));
    }
};

}  // namespace engine
