#pragma once

// Small components for 2-D scenes: sorting values for a renderer, colour and alpha for a group of
// sprites, a counter of the parent's scale, a layer for a whole subtree and a constant rotator.

#include <vector>

#include "engine/Color.h"
#include "engine/Component.h"
#include "render/SpriteRenderer.h"

class RendererSortingOrderSetter : public engine::Cloneable<RendererSortingOrderSetter> {
public:
    // Set in the scene editor.
    engine::Ref<engine::Renderer> targetRenderer;
    int sortingLayerID = 0;
    int sortingOrder = 0;

    // Nothing without a renderer.
    void Set();

protected:
    void OnEnable() override { Set(); }
    void OnCloned(const engine::CloneMap& map) override { targetRenderer = map.Remap(targetRenderer); }
};

class SpritesGroup : public engine::Cloneable<SpritesGroup> {
public:
    // The sprite renderers of the object and its active descendants, collected once.
    const std::vector<engine::Ref<engine::SpriteRenderer>>& renderers();
    void RefreshRenderers();
    void SetColor(engine::Color color);
    // Each renderer keeps its red, green and blue.
    void SetAlpha(float alpha);

protected:
    void Awake() override { RefreshRenderers(); }

private:
    bool collected_ = false;
    std::vector<engine::Ref<engine::SpriteRenderer>> renderers_;
};

// Keeps its world scale at 1 (along x, uniformly) whatever its parents' scale.
class AntiParentScale : public engine::Cloneable<AntiParentScale> {
protected:
    void Update() override;
};

// Gives every descendant, active or not, the layer of its own object.
class ChildLayerSetter : public engine::Cloneable<ChildLayerSetter> {
protected:
    void Awake() override;
};

class SelfRotator : public engine::Cloneable<SelfRotator> {
public:
    // Set in the scene editor: degrees per second about z.
    float angleSpeed = -10;

protected:
    void Update() override;
};
