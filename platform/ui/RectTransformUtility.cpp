/*
 * Treats a screen point as a ray and intersects it with the rectangle's plane. The local-point and
 * containment queries are built on that world-space hit, so a ray with no hit becomes an empty
 * result in one and false in the other.
 */
#include "ui/RectTransformUtility.h"

#include <cmath>

#include "engine/Quaternion.h"

namespace platform {

using engine::Vector2;
using engine::Vector3;

std::optional<Vector3> RectTransformUtility::ScreenPointToWorldPointInRectangle(const engine::RectTransform& rect,
                                                                                Vector2 screenPoint,
                                                                                const engine::Camera* camera) {
    Vector3 origin{screenPoint.x, screenPoint.y, 0};
    Vector3 direction = Vector3::forward();
    if (camera) {
        origin = camera->ScreenToWorldPoint({screenPoint.x, screenPoint.y, 0});
        direction = camera->transform().rotation() * Vector3::forward();
    }
    // The normal's sign does not matter, as it appears in both dot products. Without a camera,
    // point (3, 4) and an unrotated rectangle at z = 10 give along = -1 and t = -10 / -1 = 10, so
    // the hit is (3, 4, 10). A negative t is accepted too, so a plane behind the origin still
    // counts.
    const Vector3 normal = rect.rotation() * Vector3::back();
    const float along = Vector3::Dot(direction, normal);
    // Dividing by a value this near zero would send the hit towards infinity.
    if (std::fabs(along) < 1e-8f) return std::nullopt;
    const float t = Vector3::Dot(rect.position() - origin, normal) / along;
    return origin + direction * t;
}

std::optional<Vector2> RectTransformUtility::ScreenPointToLocalPointInRectangle(const engine::RectTransform& rect,
                                                                                Vector2 screenPoint,
                                                                                const engine::Camera* camera) {
    auto world = ScreenPointToWorldPointInRectangle(rect, screenPoint, camera);
    if (!world) return std::nullopt;
    const Vector3 local = rect.InverseTransformPoint(*world);
    // The hit lies in the rectangle's plane, so local z is zero apart from rounding and can be
    // dropped.
    return Vector2{local.x, local.y};
}

bool RectTransformUtility::RectangleContainsScreenPoint(const engine::RectTransform& rect, Vector2 screenPoint,
                                                        const engine::Camera* camera) {
    auto local = ScreenPointToLocalPointInRectangle(rect, screenPoint, camera);
    return local && rect.rect().Contains(*local);
}

Vector2 RectTransformUtility::WorldToScreenPoint(const engine::Camera* camera, Vector3 world) {
    if (!camera) return {world.x, world.y};
    const Vector3 s = camera->WorldToScreenPoint(world);
    return {s.x, s.y};
}

}  // namespace platform
