#pragma once

#include <string>
#include <vector>

#include "corekit/Utils/ScreenAdapt/AdaptBase.h"
#include "engine/Animator.h"

namespace CoreKit::Util {

struct AnimatorAdaptConfig {
    // "type|name|value" entries, set in order ("设置状态机参数: int|Blend|0"); a trigger needs no value.
    std::vector<std::string> animParams;
    // Played after the parameters when not empty.
    std::string animName;
};

class AnimatorAdapt : public engine::Cloneable<AnimatorAdapt, AdaptBase<AnimatorAdaptConfig, engine::Animator>> {
public:
    void ApplyConfig(const AnimatorAdaptConfig& config) override;
};

}  // namespace CoreKit::Util
