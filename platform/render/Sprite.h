#pragma once

// A sprite: a named region of a texture with its mesh (vertices in world units around the pivot,
// triangle indices, texture coordinates) and its physics shapes (outlines in the same units).
// Sprites are shared assets: code holds std::shared_ptr<Sprite>, and the pointer is the identity.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Bounds.h"
#include "engine/Rect.h"
#include "engine/Vector.h"

namespace engine {

class Sprite {
public:
    // A quad over `rect` (texture pixels), `pivot` a fraction of it, `pixelsPerUnit` pixels per
    // world unit (non-positive values count as 100).
    static std::shared_ptr<Sprite> Create(std::string name, Rect rect, Vector2 pivot = {0.5f, 0.5f},
                                          float pixelsPerUnit = 100);

    const std::string& name() const { return name_; }
    Rect rect() const { return rect_; }
    Vector2 pivot() const { return pivot_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    // Unique for the process and stable for the sprite's life.
    int GetHashCode() const { return hash_; }

    const std::vector<Vector2>& vertices() const { return vertices_; }
    const std::vector<std::uint16_t>& triangles() const { return triangles_; }
    const std::vector<Vector2>& uv() const { return uv_; }
    // Replaces the mesh (texture coordinates are kept when their count still fits).
    void OverrideGeometry(std::vector<Vector2> vertices, std::vector<std::uint16_t> triangles);
    void SetUv(std::vector<Vector2> uv) { uv_ = std::move(uv); }
    // The vertices' box.
    Bounds bounds() const;

    int GetPhysicsShapeCount() const { return static_cast<int>(shapes_.size()); }
    // Copies shape `index` into `out` and answers its point count (0 when out of range).
    int GetPhysicsShape(int index, std::vector<Vector2>& out) const;
    void OverridePhysicsShape(std::vector<std::vector<Vector2>> shapes) { shapes_ = std::move(shapes); }

private:
    std::string name_;
    Rect rect_;
    Vector2 pivot_;
    float pixelsPerUnit_ = 100;
    int hash_ = 0;
    std::vector<Vector2> vertices_;
    std::vector<std::uint16_t> triangles_;
    std::vector<Vector2> uv_;
    std::vector<std::vector<Vector2>> shapes_;
};

}  // namespace engine
