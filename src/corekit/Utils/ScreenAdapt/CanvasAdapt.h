/*
 * Pairs a reference resolution and a width-or-height match value with a canvas scaler; ApplyConfig
 * gets them read-only, CopyProperty by writable reference.
 */
#pragma once

#include "corekit/Utils/ScreenAdapt/AdaptBase.h"
#include "engine/Vector.h"
#include "ui/CanvasScaler.h"

namespace CoreKit::Util {

struct CanvasAdaptConfig {
    engine::Vector2 referenceResolution{800, 600};
    float matchWidthOrHeight = 0;
};

class CanvasAdapt : public engine::Cloneable<CanvasAdapt, AdaptBase<CanvasAdaptConfig, platform::CanvasScaler>> {
public:
    void ApplyConfig(const CanvasAdaptConfig& config) override;
    void CopyProperty(CanvasAdaptConfig& config) override;
};

}  // namespace CoreKit::Util
