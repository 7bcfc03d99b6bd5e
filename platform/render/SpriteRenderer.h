#pragma once

// Renderers draw nothing here; they hold what a frame would draw with: material, sorting layer and
// order, and (sprite renderers) sprite, colour and flips. bounds() is the world box a Part measures.

#include <memory>

#include "engine/Bounds.h"
#include "engine/Color.h"
#include "engine/Component.h"
#include "render/Material.h"
#include "render/Sprite.h"

namespace engine {

class Renderer : public Component {
public:
    int sortingLayerID() const { return sortingLayerID_; }
    void SetSortingLayerID(int id) { sortingLayerID_ = id; }
    int sortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order) { sortingOrder_ = order; }
    const std::shared_ptr<Material>& material() const { return material_; }
    void SetMaterial(std::shared_ptr<Material> material) { material_ = std::move(material); }
    // World-space box of what it draws; a zero box at the object's position when it draws nothing.
    virtual Bounds bounds() const;

protected:
    Renderer() = default;
    Renderer(const Renderer&) = default;

private:
    int sortingLayerID_ = 0;
    int sortingOrder_ = 0;
    std::shared_ptr<Material> material_;
};

class SpriteRenderer : public Cloneable<SpriteRenderer, Renderer> {
public:
    const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
    void SetSprite(std::shared_ptr<Sprite> sprite) { sprite_ = std::move(sprite); }
    Color color() const { return color_; }
    void SetColor(Color color) { color_ = color; }
    bool flipX() const { return flipX_; }
    void SetFlipX(bool flip) { flipX_ = flip; }
    bool flipY() const { return flipY_; }
    void SetFlipY(bool flip) { flipY_ = flip; }
    Bounds bounds() const override;

private:
    std::shared_ptr<Sprite> sprite_;
    Color color_ = Color::white();
    bool flipX_ = false;
    bool flipY_ = false;
};

}  // namespace engine
