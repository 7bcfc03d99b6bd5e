#pragma once

// UI effect components: a tint for every graphic of a subtree, a scrolling texture, a mover that
// runs around the border of its parent rectangle, and a graphic that draws nothing but takes hits.

#include <vector>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Vector.h"
#include "ui/Graphic.h"
#include "ui/Image.h"

class ColorGroup : public engine::Cloneable<ColorGroup> {
public:
    engine::Color overlayColor() const { return _overlayColor; }
    // Ignored when no channel moves by 0.001 or more.
    void SetOverlayColor(engine::Color color);
    // Applies the tint (collecting the graphics first, unless the tint is white).
    void SetOverlayColor();
    void RefreshGraphicsArray();

protected:
    void OnEnable() override { SetOverlayColor(); }
    void OnDisable() override;

private:
    engine::Color _overlayColor = engine::Color::white();
    bool collected_ = false;
    std::vector<engine::Ref<platform::Graphic>> m_graphicArray;
};

class MaterialOffset : public engine::Cloneable<MaterialOffset> {
public:
    // Set in the scene editor.
    engine::Ref<platform::Image> targetImage;
    engine::Vector2 direction;
    float speed = 0;

protected:
    void Update() override;
    void OnCloned(const engine::CloneMap& map) override { targetImage = map.Remap(targetImage); }
};

class UIParticleSystemPathEx : public engine::Cloneable<UIParticleSystemPathEx> {
public:
    // Set in the scene editor.
    float speed = 0;
    engine::Vector2 centerOffset;
    engine::Vector2 sizeOffset;
    float lengthOffsetRatio = 0;

    float length() const { return length_; }

protected:
    void Update() override;

private:
    float length_ = 0;
};

class NonDrawingGraphic : public engine::Cloneable<NonDrawingGraphic, platform::Graphic> {
public:
    void SetMaterialDirty() override {}
    void SetVerticesDirty() override {}

protected:
    void OnPopulateMesh(platform::VertexHelper& vh) override { vh.Clear(); }
};
