/*
 * Turns changes to a graphic into dirty flags plus a queued rebuild, and later builds the vertex
 * buffer from its rectangle and colour. The setters return early on an unchanged value, so only
 * real changes queue work. Vertex and material changes go to CanvasUpdate, layout changes to
 * LayoutRebuilder. Rebuild() then fills a new buffer and clears both flags.
 */
#include "ui/Graphic.h"

#include "engine/GameObject.h"
#include "ui/Canvas.h"
#include "ui/CanvasUpdate.h"
#include "ui/LayoutRebuilder.h"
#include "ui/RectTransformUtility.h"
#include "ui/detail/MainThread.h"

namespace platform {

using engine::Color;

// Copies the settings alone: the copy starts with a default mesh, a build count of 0 and both
// flags dirty, so it has to build its own mesh.
Graphic::Graphic(const Graphic& other)
    : engine::Component(other),
      color_(other.color_),
      overlayColor_(other.overlayColor_),
      raycastTarget_(other.raycastTarget_),
      material_(other.material_) {}

void Graphic::SetColor(Color color) {
    if (color == color_) return;
    color_ = color;
    SetVerticesDirty();
}

void Graphic::SetOverlayColor(Color color) {
    if (color == overlayColor_) return;
    overlayColor_ = color;
    SetVerticesDirty();
}

void Graphic::SetMaterial(std::shared_ptr<engine::Material> material) {
    if (material == material_) return;
    material_ = std::move(material);
    SetMaterialDirty();
}

engine::RectTransform* Graphic::rectTransform() const { return dynamic_cast<engine::RectTransform*>(&transform()); }

Canvas* Graphic::canvas() const { return GetComponentInParent<Canvas>().get(); }

void Graphic::SetAllDirty() {
    SetLayoutDirty();
    SetVerticesDirty();
    SetMaterialDirty();
}

// The flag is set even while the graphic is inactive, but nothing is queued then; OnEnable marks
// everything dirty again and so queues it.
void Graphic::SetVerticesDirty() {
    detail::CheckMainThread("Graphic::SetVerticesDirty");
    verticesDirty_ = true;
    if (isActiveAndEnabled()) CanvasUpdate::RegisterGraphicRebuild(*this);
}

void Graphic::SetMaterialDirty() {
    detail::CheckMainThread("Graphic::SetMaterialDirty");
    materialDirty_ = true;
    if (isActiveAndEnabled()) CanvasUpdate::RegisterGraphicRebuild(*this);
}

void Graphic::SetLayoutDirty() {
    if (engine::RectTransform* rt = rectTransform(); rt && isActiveAndEnabled()) LayoutRebuilder::MarkLayoutForRebuild(*rt);
}

void Graphic::OnRectTransformDimensionsChange() {
    SetVerticesDirty();
    // A size set by the layout pass itself needs new vertices only; marking layout again from
    // inside that pass would ask for another round over its own result.
    if (!CanvasUpdate::IsRebuildingLayout()) SetLayoutDirty();
}

void Graphic::Rebuild() {
    VertexHelper vh;
    OnPopulateMesh(vh);
    mesh_ = std::move(vh);
    verticesDirty_ = false;
    materialDirty_ = false;
    ++buildCount_;
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    engine::RectTransform* rt = rectTransform();
    if (!rt) return;
    const engine::Rect r = rt->rect();
    const Color c = VertexColor();
    const UIVertex quad[4] = {{{r.xMin(), r.yMax(), 0}, c, {0, 1}},
                              {{r.xMax(), r.yMax(), 0}, c, {1, 1}},
                              {{r.xMax(), r.yMin(), 0}, c, {1, 0}},
                              {{r.xMin(), r.yMin(), 0}, c, {0, 0}}};
    vh.AddUIVertexQuad(quad);
}

bool Graphic::Raycast(engine::Vector2 screenPoint, const engine::Camera* eventCamera) const {
    engine::RectTransform* rt = rectTransform();
    return rt && RectTransformUtility::RectangleContainsScreenPoint(*rt, screenPoint, eventCamera);
}

void Graphic::OnEnable() { SetAllDirty(); }

// Asks the rebuilder directly, since the enabled check in SetLayoutDirty could drop the request
// while the graphic is being disabled.
void Graphic::OnDisable() {
    if (engine::RectTransform* rt = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(*rt);
}

}  // namespace platform
