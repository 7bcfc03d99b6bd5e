#pragma once

// Scales its object by the orientation the device reports (not by the width-height test of the
// adapt manager).

#include <functional>
#include <memory>

#include "engine/Component.h"
#include "engine/Screen.h"
#include "engine/Vector.h"

namespace CoreKit::Util {

class ScreenAdaptComponent : public engine::Component {
public:
    ScreenAdaptComponent() = default;

    // 横屏缩放比例
    engine::Vector3 scaleOfLandScape{1, 1, 1};
    // 竖屏缩放比例
    engine::Vector3 scaleOfPortrait{1, 1, 1};
    engine::Vector3 currentLocalScale{1, 1, 1};
    // Set by code; not copied with the object.
    std::function<void(engine::ScreenOrientation)> onOrientationChange;

    engine::ScreenOrientation ScreenOrientation() const { return mCurrentScreenOrientation; }

protected:
    ScreenAdaptComponent(const ScreenAdaptComponent& other);
    std::unique_ptr<engine::Component> CloneComponent() const override;

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    engine::ScreenOrientation mCurrentScreenOrientation = engine::ScreenOrientation::LandscapeLeft;
};

}  // namespace CoreKit::Util
