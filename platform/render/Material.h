#pragma once

// A material: a name, a colour and texture offsets by property name ("_MainTex" is the main
// texture). Shared by the renderers and graphics that use it.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Color.h"
#include "engine/Vector.h"

namespace engine {

class Material {
public:
    explicit Material(std::string name = {}) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    Color color() const { return color_; }
    void SetColor(Color color) { color_ = color; }

    // Zero for a property never set.
    Vector2 GetTextureOffset(std::string_view property) const;
    void SetTextureOffset(std::string_view property, Vector2 offset);
    Vector2 mainTextureOffset() const { return GetTextureOffset("_MainTex"); }
    void SetMainTextureOffset(Vector2 offset) { SetTextureOffset("_MainTex", offset); }

private:
    std::string name_;
    Color color_ = Color::white();
    std::map<std::string, Vector2, std::less<>> offsets_;
};

// A mesh as data: vertices, triangle indices, texture coordinates and normals.
struct Mesh {
    std::string name;
    std::vector<Vector3> vertices;
    std::vector<int> triangles;
    std::vector<Vector2> uv;
    std::vector<Vector3> normals;
};

}  // namespace engine
