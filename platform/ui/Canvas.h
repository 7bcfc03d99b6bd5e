#pragma once

// The root of a UI tree. A root canvas in a screen space takes the screen's size: its rectangle is
// the screen in canvas units (pixels over the scale factor), so in overlay mode its world space is
// screen pixels; with a camera (ScreenSpaceCamera) it faces that camera at planeDistance, scaled
// to cover its orthographic view. World-space canvases are placed by their transform.
// Placement is applied in the UI pass (CanvasUpdate.h).

#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Rect.h"

namespace platform {

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

class Canvas : public engine::Cloneable<Canvas> {
public:
    RenderMode renderMode() const { return renderMode_; }
    void SetRenderMode(RenderMode mode) { renderMode_ = mode; }
    const engine::Ref<engine::Camera>& worldCamera() const { return worldCamera_; }
    void SetWorldCamera(engine::Ref<engine::Camera> camera) { worldCamera_ = std::move(camera); }
    // Higher orders draw over lower ones and take pointer hits first.
    int sortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order) { sortingOrder_ = order; }
    float planeDistance() const { return planeDistance_; }
    void SetPlaneDistance(float distance) { planeDistance_ = distance; }
    // Pixels per canvas unit in a screen space (a CanvasScaler sets it). Non-positive or
    // non-finite values are refused (the factor divides screen sizes).
    float scaleFactor() const { return scaleFactor_; }
    void SetScaleFactor(float factor);
    float referencePixelsPerUnit() const { return referencePixelsPerUnit_; }

    bool isRootCanvas() const;
    // The outermost canvas of this one's hierarchy (itself when root).
    Canvas& rootCanvas();
    // The screen rectangle it covers, in pixels.
    engine::Rect pixelRect() const;
    // The camera through which screen points are seen: none in overlay mode (or a camera mode
    // without a camera), else the world camera (in world space Camera::main when none is set).
    engine::Camera* eventCamera() const;

    // Runs the UI pass now: placement, layout, meshes.
    static void ForceUpdateCanvases();
    // Part of the UI pass: scaler, size and placement of a root canvas.
    void UpdateRootPlacement();

protected:
    void OnCloned(const engine::CloneMap& map) override;
    void OnEnable() override;

private:
    RenderMode renderMode_ = RenderMode::ScreenSpaceOverlay;
    engine::Ref<engine::Camera> worldCamera_;
    int sortingOrder_ = 0;
    float planeDistance_ = 100;
    float scaleFactor_ = 1;
    float referencePixelsPerUnit_ = 100;
};

}  // namespace platform
