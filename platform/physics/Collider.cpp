/*
 * Implements the 3-D box collider and enters colliders in the registry that queries walk, from
 * enabling until disabling. Raycast, OverlapsBox and bounds all start from WorldBox, which
 * computes the oriented world box afresh from the transform, so a moved object needs no update
 * call. Raycast then works in the box's own axes, while OverlapsBox compares two world boxes.
 */
#include "physics/Collider.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/Transform.h"
#include "physics/RaySlab.h"
#include "physics/Registry.h"

namespace engine {

namespace {

using Registry = detail::ColliderRegistry<Collider>;

struct Obb {
    Vector3 center;
    std::array<Vector3, 3> axes;
    Vector3 half;
};

Obb WorldBox(const BoxCollider& box) {
    const Transform& t = box.transform();
    const Quaternion r = t.rotation();
    const Vector3 s = t.lossyScale();
    Obb o;
    o.center = t.TransformPoint(box.center());
    o.axes = {r * Vector3::right(), r * Vector3::up(), r * Vector3::forward()};
    // The absolute value keeps half extents non-negative under a mirroring scale: size 2 with
    // scale -3 gives 3.
    o.half = Vector3(std::fabs(box.size().x * s.x), std::fabs(box.size().y * s.y), std::fabs(box.size().z * s.z)) * 0.5f;
    return o;
}

// Separating-axis test of two oriented boxes: the 3 + 3 face axes and the 9 edge cross products.
bool Overlap(const Obb& a, const Obb& b) {
    std::vector<Vector3> axes(a.axes.begin(), a.axes.end());
    axes.insert(axes.end(), b.axes.begin(), b.axes.end());
    for (const Vector3& u : a.axes)
        for (const Vector3& v : b.axes) {
            const Vector3 c = Vector3::Cross(u, v);
            // Nearly parallel edges give a cross product close to zero, which has no usable
            // direction. The face axes already cover that case.
            if (c.sqrMagnitude() > 1e-10f) axes.push_back(c.normalized());
        }
    const Vector3 d = b.center - a.center;
    auto radius = [](const Obb& o, Vector3 axis) {
        float r = 0;
        for (int i = 0; i < 3; ++i) r += o.half[i] * std::fabs(Vector3::Dot(o.axes[static_cast<std::size_t>(i)], axis));
        return r;
    };
    // One axis with a gap proves the boxes apart. The comparison is strict, so boxes that just
    // touch count as overlapping.
    for (const Vector3& axis : axes)
        if (std::fabs(Vector3::Dot(d, axis)) > radius(a, axis) + radius(b, axis)) return false;
    return true;
}

}  // namespace

void Collider::OnEnable() { Registry::Add(this); }
void Collider::OnDisable() { Registry::Remove(this); }
std::vector<Collider*> Collider::Active() { return Registry::Active(); }

Bounds BoxCollider::bounds() const {
    const Obb o = WorldBox(*this);
    Vector3 extent;
    // Each world axis sums what the three box axes reach along it. A unit cube turned 45 degrees
    // about z reaches 0.707 * 0.5 + 0.707 * 0.5 = 0.707 in x, so its bounds are 1.414 wide.
    for (int i = 0; i < 3; ++i)
        for (std::size_t k = 0; k < 3; ++k) extent[i] += std::fabs(o.axes[k][i]) * o.half[static_cast<int>(k)];
    return Bounds(o.center, extent * 2.0f);
}

std::optional<RayHit3D> BoxCollider::Raycast(Vector3 origin, Vector3 direction, float maxDistance) const {
    const Obb o = WorldBox(*this);
    const Vector3 rel = origin - o.center;
    Vector3 lo, ld;
    // The axes are unit length and carry no scale, so projecting keeps lengths and the slab
    // distance is already the world distance.
    for (std::size_t k = 0; k < 3; ++k) {
        lo[static_cast<int>(k)] = Vector3::Dot(rel, o.axes[k]);
        ld[static_cast<int>(k)] = Vector3::Dot(direction, o.axes[k]);
    }
    const auto hit = detail::RaySlab(lo, ld, o.half, 3, maxDistance);
    if (!hit) return std::nullopt;
    RayHit3D out;
    out.distance = hit->distance;
    out.point = origin + direction * hit->distance;
    // A ray starting inside crosses no entry face, so it reports the reversed direction. Otherwise
    // the local face normal is turned back into world space.
    out.normal = hit->inside ? -direction
                             : o.axes[0] * hit->normal.x + o.axes[1] * hit->normal.y + o.axes[2] * hit->normal.z;
    return out;
}

bool BoxCollider::OverlapsBox(Vector3 center, Vector3 halfExtents, Quaternion orientation) const {
    Obb query;
    query.center = center;
    query.axes = {orientation * Vector3::right(), orientation * Vector3::up(), orientation * Vector3::forward()};
    query.half = Vector3(std::fabs(halfExtents.x), std::fabs(halfExtents.y), std::fabs(halfExtents.z));
    return Overlap(WorldBox(*this), query);
}

}  // namespace engine
