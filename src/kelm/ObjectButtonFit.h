#pragma once

// The arithmetic of object buttons, free of the engine: extremes of a sprite's physics shape,
// world bounds folded from transformed points, and when and how a proxy rectangle is refitted.

#include <array>
#include <optional>
#include <span>

#include "engine/Bounds.h"
#include "engine/Vector.h"

namespace Kelm::ObjectButtonFit {

// The smallest and largest x and y over `points`; none for a shape without points, whose seed
// extremes would make a proxy that covers the whole screen.
std::optional<std::array<engine::Vector2, 2>> ShapeExtremes(std::span<const engine::Vector2> points);

// Running extremes of world points; each pair of transformed corners is folded both ways, so a
// rotation or a negative scale never gives negative half-extents.
struct Extremes {
    engine::Vector3 min{9999999, 9999999, 9999999};
    engine::Vector3 max{-9999999, -9999999, -9999999};
    bool any = false;

    void Fold(engine::Vector3 a, engine::Vector3 b);
    engine::Bounds ToBounds() const;
};

// A proxy is shown for a button whose full size is longer than 0.01.
bool ShouldBeActive(const engine::Bounds& bounds);
// The bounds moved or changed size by more than 0.01 since `cache`.
bool NeedsRefit(const engine::Bounds& bounds, const engine::Bounds& cache);
// The four corners that the refit projects: (min x, min y, min z), (min x, min y, max z),
// (max x, max y, min z), (max x, max y, max z).
std::array<engine::Vector3, 4> RefitCorners(const engine::Bounds& bounds);
// x and y extremes of the projected corners, from (99999, 99999) and (-99999, -99999).
std::array<engine::Vector2, 2> FlatExtremes(std::span<const engine::Vector3> corners);
// A side is rewritten only when it differs by more than 0.1 canvas units.
bool SideNeedsWrite(float wanted, float current);

}  // namespace Kelm::ObjectButtonFit
