/*
 * Finds extremes of points and decides by small thresholds when a proxy is shown, refitted or
 * resized. Points are folded into Extremes, turned into bounds, and split again into corners whose
 * flat extremes give the rectangle's sides.
 */
#include "kelm/ObjectButtonFit.h"

#include <cmath>

namespace Kelm::ObjectButtonFit {

std::optional<std::array<engine::Vector2, 2>> ShapeExtremes(std::span<const engine::Vector2> points) {
    if (points.empty()) return std::nullopt;
    // The seeds are reversed so the first point replaces both: (-1, 2) and (3, -4) give lo (-1,
    // -4) and hi (3, 2).
    engine::Vector2 lo(999999, 999999);
    engine::Vector2 hi(-999999, -999999);
    for (const engine::Vector2& p : points) {
        lo = engine::Vector2::Min(lo, p);
        hi = engine::Vector2::Max(hi, p);
    }
    return std::array<engine::Vector2, 2>{lo, hi};
}

void Extremes::Fold(engine::Vector3 a, engine::Vector3 b) {
    // Folding (2, 1, 0) with (-1, 3, 0) into fresh extremes gives min (-1, 1, 0) and max (2, 3,
    // 0).
    min = engine::Vector3::Min(min, engine::Vector3::Min(a, b));
    max = engine::Vector3::Max(max, engine::Vector3::Max(a, b));
    any = true;
}

engine::Bounds Extremes::ToBounds() const {
    engine::Bounds bounds;
    // Needs at least one Fold before it, since the untouched seeds would give negative extents.
    // Min (-1, 1, 0) and max (2, 3, 0) give centre (0.5, 2, 0) and extents (1.5, 1, 0).
    bounds.center = (min + max) / 2;
    bounds.extents = (max - min) / 2;
    return bounds;
}

bool ShouldBeActive(const engine::Bounds& bounds) { return bounds.size().magnitude() > 0.01f; }

bool NeedsRefit(const engine::Bounds& bounds, const engine::Bounds& cache) {
    // The cache holds the last applied bounds, not last frame's, so slow drift adds up: steps of
    // 0.004 trigger a refit at the third, at 0.012.
    return (bounds.size() - cache.size()).magnitude() > 0.01f || (bounds.center - cache.center).magnitude() > 0.01f;
}

std::array<engine::Vector3, 4> RefitCorners(const engine::Bounds& bounds) {
    const engine::Vector3 lo = bounds.min();
    const engine::Vector3 hi = bounds.max();
    return {engine::Vector3(lo.x, lo.y, lo.z), engine::Vector3(lo.x, lo.y, hi.z), engine::Vector3(hi.x, hi.y, lo.z),
            engine::Vector3(hi.x, hi.y, hi.z)};
}

std::array<engine::Vector2, 2> FlatExtremes(std::span<const engine::Vector3> corners) {
    engine::Vector2 lo(99999, 99999);
    engine::Vector2 hi(-99999, -99999);
    for (const engine::Vector3& c : corners) {
        lo = engine::Vector2::Min(lo, {c.x, c.y});
        hi = engine::Vector2::Max(hi, {c.x, c.y});
    }
    return {lo, hi};
}

bool SideNeedsWrite(float wanted, float current) { return std::fabs(wanted - current) > 0.1f; }

}  // namespace Kelm::ObjectButtonFit
