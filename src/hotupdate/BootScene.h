#pragma once

// The app's first scene: the loader and the canvas that shows its log.

#include "engine/Scene.h"

class BootScene {
public:
    static constexpr const char* kName = "Boot";
    // Registered with the engine under kName when the library loads.
    static void Build(engine::Scene scene);
};
