/*
 * Sizes and places a canvas's transform to fill the screen or a camera's view, leaving world-space
 * canvases where they are. UpdateRootPlacement first settles the scale factor, then derives size,
 * position and local scale from it. Enabling a canvas or forcing an update makes sure the canvas
 * update is registered.
 */
#include "ui/Canvas.h"

#include <cmath>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/Screen.h"
#include "ui/CanvasScaler.h"
#include "ui/CanvasUpdate.h"

namespace platform {

using engine::Vector2;
using engine::Vector3;

void Canvas::SetScaleFactor(float factor) {
    // Written as a negation so that NaN fails too. A rejected factor keeps the previous one, which
    // UpdateRootPlacement divides by.
    if (!(factor > 0) || !std::isfinite(factor)) return;
    scaleFactor_ = factor;
}

bool Canvas::isRootCanvas() const {
    const engine::Transform* parent = transform().parent();
    return !parent || !parent->GetComponentInParent<Canvas>();
}

Canvas& Canvas::rootCanvas() {
    Canvas* root = this;
    // Does not stop at the first hit: the outermost canvas overwrites nearer ones.
    for (engine::Transform* p = transform().parent(); p; p = p->parent())
        if (auto c = p->GetComponent<Canvas>()) root = c.get();
    return *root;
}

engine::Rect Canvas::pixelRect() const {
    return engine::Rect(0, 0, static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height()));
}

engine::Camera* Canvas::eventCamera() const {
    switch (renderMode_) {
        case RenderMode::ScreenSpaceOverlay: return nullptr;
        case RenderMode::ScreenSpaceCamera: return worldCamera_.get();
        // Only this mode falls back to the main camera.
        case RenderMode::WorldSpace: return worldCamera_ ? worldCamera_.get() : engine::Camera::main().get();
    }
    return nullptr;
}

void Canvas::ForceUpdateCanvases() {
    // Comes before the pass, since no canvas may have been enabled yet.
    CanvasUpdate::EnsureRegistered();
    engine::Engine::RunFramePass("ui");
}

void Canvas::OnEnable() { CanvasUpdate::EnsureRegistered(); }

void Canvas::OnCloned(const engine::CloneMap& map) { worldCamera_ = map.Remap(worldCamera_); }

void Canvas::UpdateRootPlacement() {
    if (renderMode_ == RenderMode::WorldSpace) return;
    if (auto scaler = GetComponent<CanvasScaler>(); scaler && scaler->isActiveAndEnabled())
        SetScaleFactor(scaler->ComputeScaleFactor());
    auto* rt = dynamic_cast<engine::RectTransform*>(&transform());
    if (!rt) return;
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    // A screen 1920 pixels wide at factor 2 is 960 canvas units wide.
    const Vector2 size{w / scaleFactor_, h / scaleFactor_};
    if (rt->anchorMin() != Vector2::zero()) rt->SetAnchorMin(Vector2::zero());
    if (rt->anchorMax() != Vector2::zero()) rt->SetAnchorMax(Vector2::zero());
    if (rt->pivot() != Vector2(0.5f, 0.5f)) rt->SetPivot({0.5f, 0.5f});
    if (rt->sizeDelta() != size) rt->SetSizeDelta(size);
    engine::Camera* camera = renderMode_ == RenderMode::ScreenSpaceCamera ? worldCamera_.get() : nullptr;
    if (!camera) {
        // The pivot is the centre, so the position is the middle of the screen, in pixels.
        rt->SetPosition({w / 2, h / 2, 0});
        rt->SetRotation(engine::Quaternion::identity());
        rt->SetLocalScale(Vector3::one() * scaleFactor_);
        return;
    }
    const engine::Transform& ct = camera->transform();
    rt->SetRotation(ct.rotation());
    rt->SetPosition(ct.position() + ct.rotation() * Vector3::forward() * planeDistance_);
    // One canvas unit is scaleFactor pixels; the view's height is 2 * orthographicSize world units.
    const float unit = h > 0 ? scaleFactor_ * 2 * camera->orthographicSize() / h : 1.0f;
    // With h = 1080, factor 2 and orthographicSize 5, unit is 20 / 1080, so the canvas's 540 units
    // of height span 10 world units.
    rt->SetLocalScale(Vector3::one() * unit);
}

}  // namespace platform
