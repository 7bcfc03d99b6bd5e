/*
 * Keeps shared sprites in a map keyed by their names, ignoring null ones.
 */
#include "render/SpriteAtlas.h"

namespace engine {

void SpriteAtlas::Add(std::shared_ptr<Sprite> sprite) {
    if (!sprite) return;
    std::string key = sprite->name();
    sprites_[std::move(key)] = std::move(sprite);
}

std::shared_ptr<Sprite> SpriteAtlas::GetSprite(std::string_view name) const {
    // The map's std::less<> lets a string_view search without building a std::string.
    auto it = sprites_.find(name);
    return it == sprites_.end() ? nullptr : it->second;
}

}  // namespace engine
