/*
 * Casts rays against 2-D boxes and circles and enters colliders in the registry that queries walk.
 * The box moves the ray into its own space and uses the shared slab test; the circle solves a
 * quadratic in world space. Both need a unit direction for their distances to be right.
 */
#include "physics/Collider2D.h"

#include <algorithm>
#include <cmath>

#include "engine/Transform.h"
#include "physics/RaySlab.h"
#include "physics/Registry.h"

namespace engine {

namespace {

using Registry = detail::ColliderRegistry<Collider2D>;

}  // namespace

void Collider2D::OnEnable() { Registry::Add(this); }
void Collider2D::OnDisable() { Registry::Remove(this); }
std::vector<Collider2D*> Collider2D::Active() { return Registry::Active(); }

std::optional<RayHit2D> BoxCollider2D::Raycast(Vector2 origin, Vector2 direction, float maxDistance) const {
    // In the box's own space the ray stays a line with the same parameter, so the world distance
    // is the local parameter when the direction is a unit vector.
    const Transform& t = transform();
    const Vector3 lo = t.InverseTransformPoint(Vector3(origin.x, origin.y, 0));
    // The local direction is deliberately not normalized. With scale 2 and size 1, a ray from x =
    // -5 along +x has local origin -2.5 and direction 0.5, and meets the face at -0.5 after (-0.5
    // + 2.5) / 0.5 = 4, the world distance.
    const Vector3 ld = t.InverseTransformPoint(Vector3(origin.x + direction.x, origin.y + direction.y, 0)) - lo;
    const Vector2 half = size() * 0.5f;
    const Vector2 c = offset();
    const auto hit = detail::RaySlab({lo.x - c.x, lo.y - c.y, 0}, {ld.x, ld.y, 0}, {half.x, half.y, 0}, 2, maxDistance);
    if (!hit) return std::nullopt;
    RayHit2D out;
    out.distance = hit->distance;
    out.point = origin + direction * hit->distance;
    if (hit->inside) {
        out.normal = -direction;
    } else {
        const Vector3 n = t.TransformDirection(hit->normal).normalized();
        out.normal = {n.x, n.y};
    }
    return out;
}

std::optional<RayHit2D> CircleCollider2D::Raycast(Vector2 origin, Vector2 direction, float maxDistance) const {
    const Transform& t = transform();
    const Vector3 s = t.lossyScale();
    const Vector3 centre3 = t.TransformPoint(Vector3(offset().x, offset().y, 0));
    const Vector2 centre{centre3.x, centre3.y};
    // A circle stays a circle under uneven scale: the larger factor wins, so scale (2, 3) makes
    // radius 0.5 into 1.5.
    const float r = radius() * std::max(std::fabs(s.x), std::fabs(s.y));
    const Vector2 m = origin - centre;
    const float c = Vector2::Dot(m, m) - r * r;
    RayHit2D out;
    // Inside or on the edge: the distance keeps its default of 0.
    if (c <= 0) {
        out.point = origin;
        out.normal = -direction;
        return out;
    }
    const float b = Vector2::Dot(m, direction);
    const float disc = b * b - c;
    // Outside the circle, b > 0 means the ray points away, and a negative discriminant means its
    // line misses. From (-5, 0) along +x at a unit circle: c = 24, b = -5, disc = 1, so d = 4.
    if (b > 0 || disc < 0) return std::nullopt;
    const float d = -b - std::sqrt(disc);
    if (d > maxDistance) return std::nullopt;
    out.distance = d;
    out.point = origin + direction * d;
    out.normal = (out.point - centre).normalized();
    return out;
}

}  // namespace engine
