/*
 * Pairs an orthographic size with a camera; ApplyConfig gets the configuration read-only, while
 * CopyProperty gets it by writable reference.
 */
#pragma once

#include "corekit/Utils/ScreenAdapt/AdaptBase.h"
#include "engine/Camera.h"

namespace CoreKit::Util {

struct CameraAdaptConfig {
    float orthographicSize = 5;
};

class CameraAdapt : public engine::Cloneable<CameraAdapt, AdaptBase<CameraAdaptConfig, engine::Camera>> {
public:
    void ApplyConfig(const CameraAdaptConfig& config) override;
    void CopyProperty(CameraAdaptConfig& config) override;
};

}  // namespace CoreKit::Util
