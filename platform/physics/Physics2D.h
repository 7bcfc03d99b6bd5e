#pragma once

// 2-D queries over the active colliders (Collider2D.h). Layer masks have one bit per object layer.

#include <limits>
#include <span>

#include "engine/Component.h"
#include "engine/Vector.h"
#include "physics/Collider2D.h"

namespace engine {

struct RaycastHit2D {
    Ref<Collider2D> collider;
    Vector2 point;
    Vector2 normal;
    float distance = 0;
    float fraction = 0;  // distance over the query's length (0 for an unlimited query)
    explicit operator bool() const { return collider != nullptr; }
};

class Physics2D {
public:
    static constexpr int IgnoreRaycastLayer = 2;
    static constexpr int AllLayers = ~0;
    static constexpr int DefaultRaycastLayers = ~(1 << IgnoreRaycastLayer);

    // Whether queries report trigger colliders (default true).
    static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool hit);

    // Hits along the ray, nearest first, at most results.size() of them; answers how many were
    // stored. A zero direction finds nothing.
    static int RaycastNonAlloc(Vector2 origin, Vector2 direction, std::span<RaycastHit2D> results,
                               float distance = std::numeric_limits<float>::infinity(),
                               int layerMask = DefaultRaycastLayers);

    static void ResetForTests();
};

}  // namespace engine
