#pragma once

// Ray queries from a start point to an end point into shared three-hit buffers (a query's hits
// are valid until the next query of the same class), a box overlap for a box collider, and a
// mesh made from a sprite, cached per sprite for the run. Main thread only.

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/Vector.h"
#include "physics/Physics.h"
#include "physics/Physics2D.h"

namespace engine {
class Sprite;
struct Mesh;
}  // namespace engine

namespace Kelm {

class KelmRay2D {
public:
    static inline std::array<engine::RaycastHit2D, 3> hitout{};

    // Hits on the segment start..end, nearest first; answers how many were stored (at most 3).
    static int Raycast(engine::Vector2 start, engine::Vector2 end, int layerMask);
    static int Raycast(engine::Vector2 start, engine::Vector2 end) {
        return Raycast(start, end, engine::Physics2D::DefaultRaycastLayers);
    }
};

class KelmRay3D {
public:
    static inline std::array<engine::RaycastHit, 3> hitout{};

    // On the engine's global trigger setting.
    static int Raycast(engine::Vector3 start, engine::Vector3 end, int layerMask);
    static int Raycast(engine::Vector3 start, engine::Vector3 end) {
        return Raycast(start, end, engine::Physics::DefaultRaycastLayers);
    }

    // Colliders overlapping the collider's box: its centre in world space, half its size (not
    // scaled by the transform), no rotation.
    static std::vector<engine::Ref<engine::Collider>> OverlapBoxWithColllider(
        const engine::BoxCollider& sender, int mask,
        engine::QueryTriggerInteraction triggerSetting = engine::QueryTriggerInteraction::Ignore);

    // The sprite's mesh (vertices at z 0, its triangles and texture coordinates, normals facing
    // -z), made on first request. Keyed by the sprite's unique id. Throws std::invalid_argument
    // for a null sprite.
    static std::shared_ptr<const engine::Mesh> GetSpriteMesh(const std::shared_ptr<engine::Sprite>& sprite);

private:
    static std::unordered_map<int, std::shared_ptr<const engine::Mesh>>& spriteMeshDic();
};

}  // namespace Kelm
