/*
 * Answers 2-D raycasts into a caller-supplied span, nearest hit first. Registered colliders are
 * filtered by layer and by the global trigger flag, which a single query cannot override, and the
 * collider's own Raycast supplies the geometry.
 */
#include "physics/Physics2D.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "physics/Registry.h"

namespace engine {

namespace {
bool g_hitTriggers = true;
}

bool Physics2D::queriesHitTriggers() { return g_hitTriggers; }
void Physics2D::SetQueriesHitTriggers(bool hit) {
    Engine::AddResetHook("physics2d", ResetForTests);
    g_hitTriggers = hit;
}
void Physics2D::ResetForTests() { g_hitTriggers = true; }

int Physics2D::RaycastNonAlloc(Vector2 origin, Vector2 direction, std::span<RaycastHit2D> results, float distance,
                               int layerMask) {
    const Vector2 dir = direction.normalized();
    // The direction is normalized first because the colliders measure distance along a unit
    // vector. NaN is tested separately, as it is not less than 0.
    if (results.empty() || dir.sqrMagnitude() == 0 || std::isnan(distance) || distance < 0) return 0;
    std::size_t n = 0;
    detail::ColliderRegistry<Collider2D>::ForEachActive([&](Collider2D& c) {
        if ((layerMask & (1 << (c.gameObject().layer() & 31))) == 0) return;
        if (c.isTrigger() && !g_hitTriggers) return;
        if (auto hit = c.Raycast(origin, dir, distance)) {
            RaycastHit2D h;
            h.collider = Ref<Collider2D>(&c);
            h.point = hit->point;
            h.normal = hit->normal;
            h.distance = hit->distance;
            // A hit at 4 on a query of length 10 gives 0.4. The guard avoids 0 / 0 for a query of
            // length zero.
            h.fraction = std::isfinite(distance) && distance > 0 ? hit->distance / distance : 0;
            n = detail::KeepNearest(results, n, std::move(h));
        }
    });
    return static_cast<int>(n);
}

}  // namespace engine
