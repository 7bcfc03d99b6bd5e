#pragma once

// A scene, by handle. Copyable and cheap; reads the engine's scene table, so a handle to an
// unloaded scene reports IsValid() false.

#include <string>
#include <vector>

#include "engine/Object.h"

namespace engine {

class Scene {
public:
    Scene() = default;
    explicit Scene(int handle) : handle_(handle) {}

    int handle() const { return handle_; }
    bool IsValid() const;
    bool isLoaded() const;
    std::string name() const;
    int rootCount() const;
    std::vector<Ref<GameObject>> GetRootGameObjects() const;

    friend bool operator==(const Scene&, const Scene&) = default;

private:
    int handle_ = 0;
};

}  // namespace engine
