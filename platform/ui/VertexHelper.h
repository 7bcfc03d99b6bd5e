#pragma once

// The vertex buffer a graphic fills when its mesh is built: vertices (position in the graphic's
// local space, colour, texture coordinate) and triangle indices. Quads are added as four
// vertices in order top-left, top-right, bottom-right, bottom-left for glyphs (see TextGenerator).

#include <cstddef>
#include <vector>

#include "engine/Color.h"
#include "engine/Vector.h"

namespace platform {

struct UIVertex {
    engine::Vector3 position;
    engine::Color color = engine::Color::white();
    engine::Vector2 uv0;
};

class VertexHelper {
public:
    void Clear() {
        vertices_.clear();
        indices_.clear();
    }
    int currentVertCount() const { return static_cast<int>(vertices_.size()); }
    int currentIndexCount() const { return static_cast<int>(indices_.size()); }
    void AddVert(const UIVertex& v) { vertices_.push_back(v); }
    void AddTriangle(int a, int b, int c) { indices_.insert(indices_.end(), {a, b, c}); }
    // Four vertices and the two triangles 0-1-2, 2-3-0.
    void AddUIVertexQuad(const UIVertex (&quad)[4]) {
        const int start = currentVertCount();
        for (const auto& v : quad) AddVert(v);
        AddTriangle(start, start + 1, start + 2);
        AddTriangle(start + 2, start + 3, start);
    }
    // Consecutive groups of four vertices as quads.
    void AddQuads(const std::vector<UIVertex>& verts) {
        for (std::size_t i = 0; i + 3 < verts.size(); i += 4) {
            const UIVertex quad[4] = {verts[i], verts[i + 1], verts[i + 2], verts[i + 3]};
            AddUIVertexQuad(quad);
        }
    }
    void PopulateUIVertex(UIVertex& vertex, int i) const { vertex = vertices_.at(static_cast<std::size_t>(i)); }
    void SetUIVertex(const UIVertex& vertex, int i) { vertices_.at(static_cast<std::size_t>(i)) = vertex; }
    const std::vector<UIVertex>& vertices() const { return vertices_; }
    const std::vector<int>& indices() const { return indices_; }

private:
    std::vector<UIVertex> vertices_;
    std::vector<int> indices_;
};

}  // namespace platform
