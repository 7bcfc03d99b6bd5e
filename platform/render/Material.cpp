/*
 * Keeps texture offsets in a map searched directly by string_view, so a std::string key is built
 * only when a property is first set.
 */
#include "render/Material.h"

namespace engine {

Vector2 Material::GetTextureOffset(std::string_view property) const {
    auto it = offsets_.find(property);
    return it == offsets_.end() ? Vector2::zero() : it->second;
}

void Material::SetTextureOffset(std::string_view property, Vector2 offset) {
    auto it = offsets_.find(property);
    if (it == offsets_.end()) offsets_.emplace(std::string(property), offset);
    else it->second = offset;
}

}  // namespace engine
