/*
 * Pairs the two scroll direction switches, both on by default, with a scroll rect; ApplyConfig
 * reads them, CopyProperty gets them writable.
 */
#pragma once

#include "corekit/Utils/ScreenAdapt/AdaptBase.h"
#include "ui/ScrollRect.h"

namespace CoreKit::Util {

struct ScrollRectConfig {
    bool vertical = true;
    bool horizontal = true;
};

class ScrollRectAdapt : public engine::Cloneable<ScrollRectAdapt, AdaptBase<ScrollRectConfig, platform::ScrollRect>> {
public:
    void ApplyConfig(const ScrollRectConfig& config) override;
    void CopyProperty(ScrollRectConfig& config) override;
};

}  // namespace CoreKit::Util
