/*
 * Drives three independent UI components. The group tint is pushed to a stored list of graphics
 * when it changes or the component is enabled, while the texture scroller and the border mover
 * advance each frame by speed times frame time and wrap with fmod.
 */
#include "kelm/ColorGroup.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/Mathf.h"
#include "engine/RectTransform.h"
#include "engine/Time.h"
#include "ui/RichText.h"

namespace {

bool Near(engine::Color a, engine::Color b) {
    return std::fabs(a.r - b.r) < 0.001f && std::fabs(a.g - b.g) < 0.001f && std::fabs(a.b - b.b) < 0.001f &&
           std::fabs(a.a - b.a) < 0.001f;
}

// Clamped to 0..1; a ratio that is not a number (a side of no length) counts as 0.
float Clamp01(float v) { return std::isnan(v) ? 0.0f : engine::Mathf::Clamp01(v); }

}  // namespace

void ColorGroup::SetOverlayColor(engine::Color color) {
    if (Near(color, _overlayColor)) return;
    _overlayColor = color;
    SetOverlayColor();
}

// A group that was never tinted skips the subtree search. Once the list exists, white is pushed as
// well, or an earlier tint could not be removed.
void ColorGroup::SetOverlayColor() {
    if (!collected_) {
        if (Near(_overlayColor, engine::Color::white())) return;
        RefreshGraphicsArray();
    }
    for (const auto& graphic : m_graphicArray) {
        platform::Graphic* live = graphic.get();
        if (!live) continue;
        live->SetOverlayColor(_overlayColor);
        if (dynamic_cast<platform::RichText*>(live)) live->SetLayoutDirty();
    }
}

// Only rebuilds the list. Graphics added later need this call and then SetOverlayColor() to
// receive the current tint.
void ColorGroup::RefreshGraphicsArray() {
    m_graphicArray = GetComponentsInChildren<platform::Graphic>();
    collected_ = true;
}

// _overlayColor is kept, so OnEnable can apply the same tint again.
void ColorGroup::OnDisable() {
    for (const auto& graphic : m_graphicArray)
        if (platform::Graphic* live = graphic.get()) live->SetOverlayColor(engine::Color::white());
}

void MaterialOffset::Update() {
    platform::Image* image = targetImage.get();
    if (!image || !image->material()) return;
    engine::Material& material = *image->material();
    const engine::Vector2 offset = material.mainTextureOffset();
    const engine::Vector2 step = direction.normalized() * (speed * engine::Time::deltaTime());
    // fmod keeps the sign, so scrolling backwards stays between -1 and 0.
    material.SetMainTextureOffset({std::fmod(offset.x + step.x, 1.0f), std::fmod(offset.y + step.y, 1.0f)});
}

void UIParticleSystemPathEx::Update() {
    auto* self = dynamic_cast<engine::RectTransform*>(&transform());
    auto* parent = dynamic_cast<engine::RectTransform*>(transform().parent());
    if (!self || !parent) return;
    const float w = parent->rect().width + sizeOffset.x;
    const float h = parent->rect().height + sizeOffset.y;
    const float loop = 2 * (w + h);
    // No border to run along.
    if (!(std::fabs(loop) > 0) || !std::isfinite(loop)) return;
    length_ = std::fmod(length_ + speed * engine::Time::deltaTime(), loop);
    const float d = std::fmod(lengthOffsetRatio + length_ / loop, 1.0f);
    const float e = w / (w + h);
    const float hh = h / (w + h);
    float gx, gy;
    // The first half lap runs along the bottom and up the right side, the second back along the
    // top and down the left; clamping holds one coordinate on its edge while the other moves. With
    // w 300 and h 100, e is 0.75: d = 0.25 gives gx 0.67 and gy -1, clamped to 0, so the position
    // is (50, -50) before centerOffset.
    if (d < 0.5f) {
        gx = 2 * d / e;
        gy = (2 * d - e) / hh;
    } else {
        const float d2 = (d - 0.5f) * 2;
        gx = 1 - d2 / e;
        gy = 1 - (d2 - e) / hh;
    }
    self->SetAnchoredPosition({w * Clamp01(gx) - w / 2 + centerOffset.x, h * Clamp01(gy) - h / 2 + centerOffset.y});
}
