#pragma once

// Base of everything a canvas draws (images, texts). A graphic builds its mesh into a vertex
// buffer when marked dirty; the rebuild runs in the UI pass of the frame (CanvasUpdate.h) or at
// once through Rebuild(). The vertex colour is the graphic's colour times its overlay colour
// (white by default), so tinting a whole group needs no change of the graphics' own colours.

#include <memory>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/RectTransform.h"
#include "render/Material.h"
#include "ui/VertexHelper.h"

namespace engine {
class Camera;
}

namespace platform {

class Canvas;

class Graphic : public engine::Component, public engine::RectTransformDimensionsListener {
public:
    engine::Color color() const { return color_; }
    void SetColor(engine::Color color);
    engine::Color overlayColor() const { return overlayColor_; }
    // Marks the vertices dirty when it changes.
    void SetOverlayColor(engine::Color color);
    bool raycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool target) { raycastTarget_ = target; }
    const std::shared_ptr<engine::Material>& material() const { return material_; }
    void SetMaterial(std::shared_ptr<engine::Material> material);

    // The object's RectTransform (null when it has a plain Transform).
    engine::RectTransform* rectTransform() const;
    // The nearest canvas up the hierarchy (null when none).
    Canvas* canvas() const;

    virtual void SetAllDirty();
    virtual void SetVerticesDirty();
    virtual void SetMaterialDirty();
    virtual void SetLayoutDirty();
    bool verticesDirty() const { return verticesDirty_; }
    bool materialDirty() const { return materialDirty_; }

    // Builds the mesh now, dirty or not.
    void Rebuild();
    const VertexHelper& mesh() const { return mesh_; }
    // Mesh builds so far (lets a test see that an unchanged frame builds nothing).
    int meshBuildCount() const { return buildCount_; }

    // Whether the screen point falls inside its rectangle, seen through `eventCamera`.
    virtual bool Raycast(engine::Vector2 screenPoint, const engine::Camera* eventCamera) const;

    void OnRectTransformDimensionsChange() override;

protected:
    Graphic() = default;
    Graphic(const Graphic& other);
    // Fills the buffer (cleared before the call). Default: one quad over the rectangle.
    virtual void OnPopulateMesh(VertexHelper& vh);
    engine::Color VertexColor() const { return color_ * overlayColor_; }
    // Sets a field that shapes the mesh and the layout; marks both dirty when it changes.
    template <class T>
    void Set(T& field, const T& value) {
        if (field == value) return;
        field = value;
        SetVerticesDirty();
        SetLayoutDirty();
    }
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Color color_ = engine::Color::white();
    engine::Color overlayColor_ = engine::Color::white();
    bool raycastTarget_ = true;
    std::shared_ptr<engine::Material> material_;
    bool verticesDirty_ = true;
    bool materialDirty_ = true;
    VertexHelper mesh_;
    int buildCount_ = 0;
};

}  // namespace platform
