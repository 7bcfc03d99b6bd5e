#pragma once

// An image graphic: a sprite (or an override sprite shown in its place) drawn as one quad over
// the rectangle. Its preferred size is the shown sprite's pixel size.

#include <memory>

#include "render/Sprite.h"
#include "ui/Graphic.h"
#include "ui/LayoutElement.h"

namespace platform {

class Image : public engine::Cloneable<Image, Graphic>, public ILayoutElement {
public:
    const std::shared_ptr<engine::Sprite>& sprite() const { return sprite_; }
    void SetSprite(std::shared_ptr<engine::Sprite> sprite);
    const std::shared_ptr<engine::Sprite>& overrideSprite() const { return override_; }
    void SetOverrideSprite(std::shared_ptr<engine::Sprite> sprite);
    // The override sprite when set, else the sprite.
    const std::shared_ptr<engine::Sprite>& activeSprite() const { return override_ ? override_ : sprite_; }

    float preferredWidth() const override;
    float preferredHeight() const override;

protected:
    void OnPopulateMesh(VertexHelper& vh) override;

private:
    std::shared_ptr<engine::Sprite> sprite_;
    std::shared_ptr<engine::Sprite> override_;
};

}  // namespace platform
