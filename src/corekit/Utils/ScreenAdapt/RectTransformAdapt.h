#pragma once

#include "corekit/Utils/ScreenAdapt/AdaptBase.h"
#include "engine/RectTransform.h"
#include "engine/Vector.h"

namespace CoreKit::Util {

struct RectTransformAdaptConfig {
    // The object's active flag is written only when useIsActive.
    bool useIsActive = false;
    bool isActive = true;
    engine::Vector2 anchorMin{0.5f, 0.5f};
    engine::Vector2 anchorMax{0.5f, 0.5f};
    engine::Vector2 sizeDelta{100, 100};
    // Recorded, not applied (the anchored position places the rectangle).
    engine::Vector3 localPosition;
    engine::Vector3 anchoredPosition;
    engine::Vector3 localEulerAngles;
    engine::Vector3 localScale{1, 1, 1};
    engine::Vector2 pivot{0.5f, 0.5f};
};

class RectTransformAdapt
    : public engine::Cloneable<RectTransformAdapt, AdaptBase<RectTransformAdaptConfig, engine::RectTransform>> {
public:
    void ApplyConfig(const RectTransformAdaptConfig& config) override;
    void CopyProperty(RectTransformAdaptConfig& config) override;
};

}  // namespace CoreKit::Util
