/*
 * Turns pairs of points into engine ray queries, a box collider into an overlap query, and sprites
 * into flat meshes. The ray calls overwrite the static hit buffer of their class and return a
 * count, so a caller must read only that many entries, as later ones may be left from an earlier
 * query. The mesh path looks in a cache by sprite id first and builds only on a miss.
 */
#include "kelm/KelmRay.h"

#include <stdexcept>

#include "engine/Transform.h"
#include "render/Material.h"
#include "render/Sprite.h"

namespace Kelm {

int KelmRay2D::Raycast(engine::Vector2 start, engine::Vector2 end, int layerMask) {
    const engine::Vector2 along = end - start;
    // The difference serves as direction and its length as the distance limit: from (1, 1) to (4,
    // 5) it is (3, 4) with limit 5, which ends the query at the end point.
    return engine::Physics2D::RaycastNonAlloc(start, along, hitout, along.magnitude(), layerMask);
}

int KelmRay3D::Raycast(engine::Vector3 start, engine::Vector3 end, int layerMask) {
    const engine::Vector3 along = end - start;
    return engine::Physics::RaycastNonAlloc(start, along, hitout, along.magnitude(), layerMask,
                                           engine::QueryTriggerInteraction::UseGlobal);
}

std::vector<engine::Ref<engine::Collider>> KelmRay3D::OverlapBoxWithColllider(const engine::BoxCollider& sender,
                                                                               int mask,
                                                                               engine::QueryTriggerInteraction triggerSetting) {
    const engine::Vector3 center = sender.transform().TransformPoint(sender.center());
    return engine::Physics::OverlapBox(center, sender.size() * 0.5f, engine::Quaternion::identity(), mask,
                                       triggerSetting);
}

std::unordered_map<int, std::shared_ptr<const engine::Mesh>>& KelmRay3D::spriteMeshDic() {
    // Allocated once and never freed, so the reference stays valid even while other statics are
    // destroyed at exit.
    static auto* cache = new std::unordered_map<int, std::shared_ptr<const engine::Mesh>>();
    return *cache;
}

std::shared_ptr<const engine::Mesh> KelmRay3D::GetSpriteMesh(const std::shared_ptr<engine::Sprite>& sprite) {
    if (!sprite) throw std::invalid_argument("sprite is null");
    auto& cache = spriteMeshDic();
    // A hit returns the same shared mesh to every caller, as it was when first built; later
    // changes to the sprite are not picked up.
    if (auto it = cache.find(sprite->GetHashCode()); it != cache.end()) return it->second;
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->name = sprite->name();
    for (const engine::Vector2& v : sprite->vertices()) mesh->vertices.emplace_back(v.x, v.y, 0.0f);
    mesh->triangles.assign(sprite->triangles().begin(), sprite->triangles().end());
    mesh->uv = sprite->uv();
    // One normal per vertex, so this has to follow the loop that fills the vertices.
    mesh->normals.assign(mesh->vertices.size(), engine::Vector3(0, 0, -1));
    cache.emplace(sprite->GetHashCode(), mesh);
    return mesh;
}

}  // namespace Kelm
