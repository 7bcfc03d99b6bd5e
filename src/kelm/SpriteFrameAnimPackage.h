#pragma once

// Several animations for one renderer, one of them played at a time.

#include <vector>

#include "kelm/SpriteFrameAnim.h"

class SpriteFrameAnimPackage {
public:
    std::vector<engine::Ref<SpriteFrameAnim>> list;

    // Duplicates stay in the list.
    void Add(const std::vector<engine::Ref<SpriteFrameAnim>>& node);
    void Remove(const engine::Ref<SpriteFrameAnim>& node);
    bool Contains(const engine::Ref<SpriteFrameAnim>& node) const;
    // Stops every other animation of the list and (re)starts `node`.
    void Play(const engine::Ref<SpriteFrameAnim>& node);
    void Pause();
    void Resume();
    void Stop();
    void SetTargetSprite(const engine::Ref<engine::SpriteRenderer>& renderer);
    bool isPause() const;
    const engine::Ref<SpriteFrameAnim>& currentAnim() const { return currentAnim_; }
    const engine::Ref<engine::SpriteRenderer>& targetSpriteRenderer() const { return targetSpriteRenderer_; }

private:
    engine::Ref<SpriteFrameAnim> currentAnim_;
    engine::Ref<engine::SpriteRenderer> targetSpriteRenderer_;
};
