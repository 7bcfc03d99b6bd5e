#pragma once

// Clickable and draggable 2-D world objects. Each enabled ObjectButton gets an invisible proxy
// rectangle (an ObjectButtonMap cloned from a template) on the one live ObjectButtonCanvas; each
// frame the button measures its world bounds from its sprites' physics shapes and the canvas
// refits the proxies, so the UI event system delivers clicks and drags to world objects.

#include <array>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "engine/Bounds.h"
#include "engine/Component.h"
#include "engine/RectTransform.h"
#include "engine/Transform.h"
#include "ui/Canvas.h"
#include "ui/CanvasGroup.h"
#include "ui/PointerEventData.h"
#include "ui/UiEvent.h"

class ObjectButtonMap;

class ObjectButton : public engine::Cloneable<ObjectButton> {
public:
    // Suppresses clicks only; drags still pass.
    bool DisableClick = false;
    engine::Ref<ObjectButtonMap> objectButtonMap;
    platform::UiEvent onClick;
    std::function<void(platform::PointerEventData&)> onDrag;
    std::function<void(platform::PointerEventData&)> onEndDrag;
    // World units; recomputed every frame.
    engine::Bounds bounds;

    bool Interactable() const { return interactable_; }
    void SetInteractable(bool interactable);
    void OnClick();
    void OnDrag(platform::PointerEventData& data);
    void OnEndDrag(platform::PointerEventData& data);
    // False without a proxy or a live canvas.
    bool Contains(engine::Vector2 screenPosition) const;
    // Nothing without a proxy.
    void SetAsLastSibling();
    // Recomputes `bounds` (also done every frame).
    void UpdateBounds();

    // Per sprite id: the extremes of its first physics shape, in its own units; shared, kept for
    // the run.
    static std::map<int, std::array<engine::Vector2, 2>>& spritePhysicsShapeMinMax();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override { UpdateBounds(); }

private:
    bool interactable_ = true;
};

class ObjectButtonCanvas : public engine::Cloneable<ObjectButtonCanvas> {
public:
    // Set in the scene editor: the proxy template under the canvas.
    engine::Ref<engine::GameObject> buttonMapPrefab;

    // Nothing without a live instance.
    static void AddObjectButton(ObjectButton& objectButton);
    static void RemoveObjectButton(ObjectButton& objectButton);
    // The screen point in canvas units. Throws std::logic_error without a live instance.
    static engine::Vector2 ScreenToLocalPosition(engine::Vector2 screenPosition);
    // Null without a live instance.
    static engine::Ref<platform::Canvas> canvas();
    static engine::Ref<ObjectButtonCanvas> instance();

    std::size_t buttonCount() const { return buttonMaps.size(); }

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    static engine::Ref<ObjectButtonCanvas>& _singleton();

    engine::Ref<platform::Canvas> m_canvas;
    std::vector<std::pair<engine::Ref<ObjectButton>, engine::Ref<ObjectButtonMap>>> buttonMaps;
    std::vector<engine::Ref<ObjectButtonMap>> refitScratch_;  // reused, so a frame allocates nothing
};

class ObjectButtonMap : public engine::Cloneable<ObjectButtonMap>,
                        public platform::IDragHandler,
                        public platform::IEndDragHandler {
public:
    // Set in the template: gates the proxy's events and mirrors the button's Interactable.
    engine::Ref<platform::CanvasGroup> canvasGroup;
    engine::Ref<ObjectButton> objectButton;
    engine::Ref<engine::RectTransform> rectTransform;
    // The button bounds the last refit applied.
    engine::Bounds objectBoundsCache;

    void OnClick();
    void OnDrag(platform::PointerEventData& data) override;
    void OnEndDrag(platform::PointerEventData& data) override;
    void SetInteractable(bool interactable);
    void SetAsLastSibling();
    void UpdateTransform(const platform::Canvas& canvas);

    // Refits that wrote the rectangle (size or position).
    int refitCount() const { return refitCount_; }

protected:
    void Awake() override;
    void OnCloned(const engine::CloneMap& map) override { canvasGroup = map.Remap(canvasGroup); }

private:
    bool GroupInteractable() const;

    int refitCount_ = 0;
};
