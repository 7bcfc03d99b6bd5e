#pragma once

#include "engine/Component.h"

namespace CoreKit::Module {

// Keeps its object (the SDK canvas) across scene loads, and destroys it when the app quits.
class SDKUIManager : public engine::Cloneable<SDKUIManager> {
protected:
    void Awake() override;
    void OnApplicationQuit() override;
};

}  // namespace CoreKit::Module
