#pragma once

#include <functional>
#include <string_view>

#include "engine/SceneManager.h"

namespace engine::detail {

// Builds a registered scene now (Single unloads the loaded scenes first); invalid Scene if unknown.
// `beforeBuild` runs once the new scene exists and receives new objects, before its builder.
Scene BuildScene(std::string_view name, LoadSceneMode mode, const std::function<void()>& beforeBuild = {});
// Destroys a scene's objects and drops it.
void UnloadScene(int handle);
// Carries out the loads requested before this frame; async loads advance by one frame.
void ProcessPendingLoads();

}  // namespace engine::detail
