#pragma once

// Mirrors the frame index of a parent animation onto its own renderer with its own sprites.

#include "kelm/SpriteFrameAnim.h"

class SpriteFrameAnimChild : public engine::Cloneable<SpriteFrameAnimChild> {
public:
    // Set in the scene editor.
    engine::Ref<SpriteFrameAnim> parent;
    engine::Ref<engine::SpriteRenderer> spriteRenderer;
    SpriteFrameAnim::Sprites spriteArray;

protected:
    void Start() override;
    void OnCloned(const engine::CloneMap& map) override {
        parent = map.Remap(parent);
        spriteRenderer = map.Remap(spriteRenderer);
    }

private:
    // Indexes outside its own sprites (the -1 of Init among them) leave the sprite as it is.
    void OnParentFrame(int index);
};

// Replays a once-only animation on the same object after random pauses.
class SpriteFramePlayer : public engine::Cloneable<SpriteFramePlayer> {
public:
    // Set in the scene editor: x the shortest, y the longest wait in seconds.
    engine::Vector2 startDelay;
    engine::Vector2 loopInterval;

    const engine::Ref<SpriteFrameAnim>& targetAnim() const { return targetAnim_; }
    float countdown() const { return countdown_; }

protected:
    void Awake() override;
    void Update() override;

private:
    engine::Ref<SpriteFrameAnim> targetAnim_;
    float countdown_ = 0;
};
