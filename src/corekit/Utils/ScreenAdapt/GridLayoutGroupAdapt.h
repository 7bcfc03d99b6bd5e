/*
 * Pairs one set of grid layout settings with a grid layout group; ApplyConfig gets the set
 * read-only, CopyProperty by writable reference.
 */
#pragma once

#include <cstdint>

#include "corekit/Utils/ScreenAdapt/AdaptBase.h"
#include "engine/Vector.h"
#include "ui/GridLayoutGroup.h"

namespace CoreKit::Util {

// A fresh configuration has 100 by 100 cells and a Flexible constraint; padding and spacing have
// no initialiser here, so they start as their own types construct them.
struct GridLayoutGroupAdaptConfig {
    platform::RectOffset padding;
    engine::Vector2 cellSize{100, 100};
    engine::Vector2 spacing;
    platform::GridLayoutGroup::Corner startCorner = platform::GridLayoutGroup::Corner::UpperLeft;
    platform::GridLayoutGroup::Axis startAxis = platform::GridLayoutGroup::Axis::Horizontal;
    platform::TextAnchor childAlignment = platform::TextAnchor::UpperLeft;
    platform::GridLayoutGroup::Constraint constraint = platform::GridLayoutGroup::Constraint::Flexible;
    std::int32_t constraintCount = 2;
};

class GridLayoutGroupAdapt
    : public engine::Cloneable<GridLayoutGroupAdapt, AdaptBase<GridLayoutGroupAdaptConfig, platform::GridLayoutGroup>> {
public:
    void ApplyConfig(const GridLayoutGroupAdaptConfig& config) override;
    void CopyProperty(GridLayoutGroupAdaptConfig& config) override;
};

}  // namespace CoreKit::Util
