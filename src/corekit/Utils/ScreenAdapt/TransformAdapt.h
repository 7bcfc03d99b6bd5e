#pragma once

#include "corekit/Utils/ScreenAdapt/AdaptBase.h"
#include "engine/Transform.h"
#include "engine/Vector.h"

namespace CoreKit::Util {

struct TransformAdaptConfig {
    // Applied again after every frame while it is the current configuration.
    bool updateApply = false;
    // Always written to the object's active flag.
    bool isActive = true;
    engine::Vector3 localPosition;
    engine::Vector3 localEulerAngles;
    engine::Vector3 localScale{1, 1, 1};
};

class TransformAdapt : public engine::Cloneable<TransformAdapt, AdaptBase<TransformAdaptConfig, engine::Transform>> {
public:
    void ApplyConfig(const TransformAdaptConfig& config) override;
    void CopyProperty(TransformAdaptConfig& config) override;

protected:
    void LateUpdate() override;
};

}  // namespace CoreKit::Util
