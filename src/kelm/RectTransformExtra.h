#pragma once

// Edge points of UI rectangles.

#include <cstdint>

#include "engine/RectTransform.h"
#include "engine/Vector.h"

enum class RtPoint : std::int32_t {
    Top = 0, Bottom = 1, Left = 2, Right = 3, TopRight = 4, TopLeft = 5, BottomRight = 6, BottomLeft = 7
};

class RectTransformExtra {
public:
    // Null when the transform is not a UI rectangle.
    static engine::RectTransform* ToRt(engine::Transform& transform) {
        return dynamic_cast<engine::RectTransform*>(&transform);
    }
    // The edge point (edges at the pivot's fraction, clamped to 0..1) moved by `pixelOffset` in
    // the rectangle's own space, in world space.
    static engine::Vector3 GetEdgeWorldPosition(const engine::RectTransform& rectTransform, RtPoint rtPoint,
                                                engine::Vector2 pixelOffset);
};
