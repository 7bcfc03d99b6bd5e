/*
 * Draws the shown sprite on the base class's quad by replacing its four texture coordinates, and
 * reports the sprite's size to the layout.
 */
#include "ui/Image.h"

#include <algorithm>

namespace platform {

void Image::SetSprite(std::shared_ptr<engine::Sprite> sprite) {
    if (sprite == sprite_) return;
    sprite_ = std::move(sprite);
    SetAllDirty();
}

void Image::SetOverrideSprite(std::shared_ptr<engine::Sprite> sprite) {
    if (sprite == override_) return;
    override_ = std::move(sprite);
    SetAllDirty();
}

float Image::preferredWidth() const { return activeSprite() ? activeSprite()->rect().width : 0; }
float Image::preferredHeight() const { return activeSprite() ? activeSprite()->rect().height : 0; }

void Image::OnPopulateMesh(VertexHelper& vh) {
    Graphic::OnPopulateMesh(vh);
    const auto& s = activeSprite();
    // Without sprite coordinates the base quad stays as built, with coordinates from 0 to 1.
    if (!s || s->uv().empty() || vh.currentVertCount() != 4) return;
    engine::Vector2 lo = s->uv().front(), hi = s->uv().front();
    for (const auto& uv : s->uv()) {
        lo = engine::Vector2::Min(lo, uv);
        hi = engine::Vector2::Max(hi, uv);
    }
    // Same corner order as the base quad: top left, top right, bottom right, bottom left. Another
    // order would turn or mirror the picture.
    const engine::Vector2 corners[4] = {{lo.x, hi.y}, {hi.x, hi.y}, {hi.x, lo.y}, {lo.x, lo.y}};
    for (int i = 0; i < 4; ++i) {
        UIVertex v;
        vh.PopulateUIVertex(v, i);
        v.uv0 = corners[i];
        vh.SetUIVertex(v, i);
    }
}

}  // namespace platform
