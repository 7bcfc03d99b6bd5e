#pragma once

#include "engine/Component.h"

namespace CoreKit::Util {

// What the adapt manager calls on a registered component when the orientation is applied.
class IAdaptBase {
public:
    virtual void OnChange() = 0;
    virtual void OnLandscape() = 0;
    virtual void OnPortrait() = 0;

protected:
    ~IAdaptBase() = default;
};

// Component base of the adapt family: the engine hooks are open for the components to extend.
class AdaptBehaviour : public engine::Component {
public:
    virtual void ApplyLandscapeConfig() {}
    virtual void ApplyPortraitConfig() {}

protected:
    AdaptBehaviour() = default;
    AdaptBehaviour(const AdaptBehaviour& other) = default;

    void Awake() override {}
    void Start() override {}
    void Update() override {}
    void LateUpdate() override {}
    void OnDestroy() override {}
};

}  // namespace CoreKit::Util
