/*
 * Answers 3-D raycasts and box overlaps by walking the registered colliders. Wanted filters by
 * layer and trigger setting before the costlier geometry, which the collider's own Raycast or
 * OverlapsBox decides. Raycasts fill the caller's span, while overlaps return a new vector.
 */
#include "physics/Physics.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "physics/Registry.h"

namespace engine {

namespace {

bool g_hitTriggers = true;

bool Wanted(const Collider& c, int layerMask, QueryTriggerInteraction triggers) {
    // Masking with 31 keeps the shift in range. Layer 2 tests bit 2, which DefaultRaycastLayers
    // clears.
    if ((layerMask & (1 << (c.gameObject().layer() & 31))) == 0) return false;
    if (!c.isTrigger()) return true;
    switch (triggers) {
        case QueryTriggerInteraction::Ignore: return false;
        case QueryTriggerInteraction::Collide: return true;
        case QueryTriggerInteraction::UseGlobal: break;
    }
    return g_hitTriggers;
}

}  // namespace

bool Physics::queriesHitTriggers() { return g_hitTriggers; }
void Physics::SetQueriesHitTriggers(bool hit) {
    // Registered when the flag is set, since an untouched flag already has the value the reset
    // restores.
    Engine::AddResetHook("physics", ResetForTests);
    g_hitTriggers = hit;
}
void Physics::ResetForTests() { g_hitTriggers = true; }

int Physics::RaycastNonAlloc(Vector3 origin, Vector3 direction, std::span<RaycastHit> results, float maxDistance,
                             int layerMask, QueryTriggerInteraction triggers) {
    const Vector3 dir = direction.normalized();
    // NaN needs its own test because it passes "< 0"; infinity is a valid length.
    if (results.empty() || dir.sqrMagnitude() == 0 || std::isnan(maxDistance) || maxDistance < 0) return 0;
    std::size_t n = 0;
    detail::ColliderRegistry<Collider>::ForEachActive([&](Collider& c) {
        if (!Wanted(c, layerMask, triggers)) return;
        // Hits are inserted by distance and the farthest drops out when the span is full: with
        // room for two, 5, 3, 4 ends as 3, 4.
        if (auto hit = c.Raycast(origin, dir, maxDistance))
            n = detail::KeepNearest(results, n, RaycastHit{Ref<Collider>(&c), hit->point, hit->normal, hit->distance});
    });
    return static_cast<int>(n);
}

std::vector<Ref<Collider>> Physics::OverlapBox(Vector3 center, Vector3 halfExtents, Quaternion orientation, int layerMask,
                                               QueryTriggerInteraction triggers) {
    std::vector<Ref<Collider>> out;
    for (Collider* c : Collider::Active())
        if (Wanted(*c, layerMask, triggers) && c->OverlapsBox(center, halfExtents, orientation)) out.emplace_back(c);
    return out;
}

}  // namespace engine
