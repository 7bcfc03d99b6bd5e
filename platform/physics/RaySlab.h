#pragma once

// Ray against an axis-aligned box centred at the origin (the slab test), shared by the 2-D and
// 3-D box colliders. Internal to platform/physics.

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "engine/Vector.h"

namespace engine::detail {

struct SlabHit {
    float distance = 0;
    Vector3 normal;  // in the box's space
    bool inside = false;
};

// `axes` is 2 or 3: with 2, z is ignored.
inline std::optional<SlabHit> RaySlab(Vector3 origin, Vector3 direction, Vector3 half, int axes, float maxDistance) {
    float tmin = 0;
    float tmax = std::isfinite(maxDistance) ? maxDistance : std::numeric_limits<float>::max();
    int hitAxis = -1;
    float hitSign = 0;
    bool inside = true;
    for (int i = 0; i < axes; ++i) {
        const float o = origin[i], d = direction[i], h = half[i];
        if (o < -h || o > h) inside = false;
        if (std::fabs(d) < 1e-12f) {
            if (o < -h || o > h) return std::nullopt;
            continue;
        }
        float t1 = (-h - o) / d, t2 = (h - o) / d;
        float sign = -1;
        if (t1 > t2) {
            std::swap(t1, t2);
            sign = 1;
        }
        if (t1 > tmin) {
            tmin = t1;
            hitAxis = i;
            hitSign = sign;
        }
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return std::nullopt;
    }
    SlabHit hit;
    if (inside) {
        hit.inside = true;
        return hit;
    }
    if (hitAxis < 0) return std::nullopt;
    hit.distance = tmin;
    hit.normal[hitAxis] = hitSign;
    return hit;
}

}  // namespace engine::detail
