#pragma once

// Shows its sprites one after another on an image, `interval` seconds of scaled time each.

#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Routine.h"
#include "render/Sprite.h"
#include "ui/Image.h"

namespace Tandelle::Services::Accounts::Utils::UI {

class SimpleAnimator : public engine::Cloneable<SimpleAnimator> {
public:
    std::vector<std::shared_ptr<engine::Sprite>> sprites;
    engine::Ref<platform::Image> image;
    bool isRepeat = true;
    float interval = 0.1f;
    bool isActive = false;

protected:
    void OnEnable() override;
    void OnDisable() override { isActive = false; }
    void OnCloned(const engine::CloneMap& map) override { image = map.Remap(image); }

private:
    engine::Routine Animate();
};

}  // namespace Tandelle::Services::Accounts::Utils::UI
