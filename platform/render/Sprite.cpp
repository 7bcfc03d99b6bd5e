/*
 * Builds quad meshes for sprites and answers queries about them. Create derives the vertices in
 * world units from the pixel rect, OverrideGeometry can replace them later, and bounds measures
 * whichever mesh is current. Hash numbers come from one process-wide atomic counter.
 */
#include "render/Sprite.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<int> g_nextHash{1};
}

std::shared_ptr<Sprite> Sprite::Create(std::string name, Rect rect, Vector2 pivot, float pixelsPerUnit) {
    auto sprite = std::make_shared<Sprite>();
    sprite->name_ = std::move(name);
    sprite->rect_ = rect;
    sprite->pivot_ = pivot;
    sprite->pixelsPerUnit_ = pixelsPerUnit > 0 ? pixelsPerUnit : 100;
    sprite->hash_ = g_nextHash++;
    const float w = rect.width / sprite->pixelsPerUnit_;
    const float h = rect.height / sprite->pixelsPerUnit_;
    // Puts the pivot at the origin: a 200x100 rect at 100 pixels per unit with pivot (0.5, 0.5)
    // spans x -1 to 1 and y -0.5 to 0.5.
    const float x0 = -pivot.x * w;
    const float y0 = -pivot.y * h;
    // Bottom-left, top-left, top-right, bottom-right; two clockwise triangles.
    sprite->vertices_ = {{x0, y0}, {x0, y0 + h}, {x0 + w, y0 + h}, {x0 + w, y0}};
    sprite->triangles_ = {0, 1, 2, 2, 3, 0};
    sprite->uv_ = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    return sprite;
}

void Sprite::OverrideGeometry(std::vector<Vector2> vertices, std::vector<std::uint16_t> triangles) {
    vertices_ = std::move(vertices);
    triangles_ = std::move(triangles);
    // Keeps one coordinate per vertex: when the counts differ, they are all reset to zero.
    if (uv_.size() != vertices_.size()) uv_.assign(vertices_.size(), Vector2::zero());
}

Bounds Sprite::bounds() const {
    if (vertices_.empty()) return {};
    Vector2 lo = vertices_.front(), hi = vertices_.front();
    for (const Vector2& v : vertices_) {
        lo = Vector2::Min(lo, v);
        hi = Vector2::Max(hi, v);
    }
    Bounds b;
    b.SetMinMax(lo, hi);
    return b;
}

int Sprite::GetPhysicsShape(int index, std::vector<Vector2>& out) const {
    out.clear();
    // out is already empty here, so a bad index leaves no stale points behind.
    if (index < 0 || index >= GetPhysicsShapeCount()) return 0;
    out = shapes_[static_cast<std::size_t>(index)];
    return static_cast<int>(out.size());
}

}  // namespace engine
