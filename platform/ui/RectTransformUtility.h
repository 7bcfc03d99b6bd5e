#pragma once

// Screen points against UI rectangles. A screen point is seen through a camera (its orthographic
// view) or, without one, as the point (x, y) of world space looked at along +z, which is where an
// overlay canvas puts its pixels. The point is carried along the view direction onto the
// rectangle's plane.

#include <optional>

#include "engine/Camera.h"
#include "engine/RectTransform.h"
#include "engine/Vector.h"

namespace platform {

class RectTransformUtility {
public:
    // The point in the rectangle's local space; none when the view runs parallel to its plane.
    static std::optional<engine::Vector2> ScreenPointToLocalPointInRectangle(const engine::RectTransform& rect,
                                                                             engine::Vector2 screenPoint,
                                                                             const engine::Camera* camera);
    static std::optional<engine::Vector3> ScreenPointToWorldPointInRectangle(const engine::RectTransform& rect,
                                                                             engine::Vector2 screenPoint,
                                                                             const engine::Camera* camera);
    // Minimum edges inclusive, maximum edges exclusive.
    static bool RectangleContainsScreenPoint(const engine::RectTransform& rect, engine::Vector2 screenPoint,
                                             const engine::Camera* camera = nullptr);
    static engine::Vector2 WorldToScreenPoint(const engine::Camera* camera, engine::Vector3 world);
};

}  // namespace platform
