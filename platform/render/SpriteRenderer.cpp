/*
 * Turns a sprite's local box into a world box by transforming its corners, falling back to the
 * base class's point box without a sprite or vertices.
 */
#include "render/SpriteRenderer.h"

#include "engine/Transform.h"

namespace engine {

Bounds Renderer::bounds() const { return Bounds(transform().position(), Vector3::zero()); }

Bounds SpriteRenderer::bounds() const {
    if (!sprite_ || sprite_->vertices().empty()) return Renderer::bounds();
    const Bounds local = sprite_->bounds();
    const Vector3 lo = local.min(), hi = local.max();
    Bounds world(transform().TransformPoint(lo), Vector3::zero());
    // Bit 0 of i picks x and bit 1 picks y: i = 2 gives (lo.x, hi.y). Under rotation any corner
    // can be the extreme.
    for (int i = 0; i < 4; ++i) {
        const float x = (i & 1) ? hi.x : lo.x;
        const float y = (i & 2) ? hi.y : lo.y;
        world.Encapsulate(transform().TransformPoint({flipX_ ? -x : x, flipY_ ? -y : y, 0}));
    }
    return world;
}

}  // namespace engine
