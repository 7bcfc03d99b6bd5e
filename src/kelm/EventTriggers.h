#pragma once

// Relays from the UI's pointer events to event lists, and a release test against a set of
// rectangles.

#include <vector>

#include "engine/Component.h"
#include "engine/RectTransform.h"
#include "ui/PointerEventData.h"
#include "ui/UiEvent.h"

using PointerEvent = platform::UiEventT<platform::PointerEventData&>;

class EventTrigger_OnBeginDrag : public engine::Cloneable<EventTrigger_OnBeginDrag>, public platform::IBeginDragHandler {
public:
    PointerEvent onBeginDrag;
    void OnBeginDrag(platform::PointerEventData& data) override { onBeginDrag.Invoke(data); }
};

class EventTrigger_OnDrag : public engine::Cloneable<EventTrigger_OnDrag>, public platform::IDragHandler {
public:
    PointerEvent onDrag;
    void OnDrag(platform::PointerEventData& data) override { onDrag.Invoke(data); }
};

class EventTrigger_OnEndDrag : public engine::Cloneable<EventTrigger_OnEndDrag>, public platform::IEndDragHandler {
public:
    PointerEvent onEndDrag;
    void OnEndDrag(platform::PointerEventData& data) override { onEndDrag.Invoke(data); }
};

class EventTrigger_OnPointerEnter : public engine::Cloneable<EventTrigger_OnPointerEnter>,
                                    public platform::IPointerEnterHandler {
public:
    PointerEvent onPointerEnter;
    void OnPointerEnter(platform::PointerEventData& data) override { onPointerEnter.Invoke(data); }
};

class EventTrigger_OnPointerExit : public engine::Cloneable<EventTrigger_OnPointerExit>,
                                   public platform::IPointerExitHandler {
public:
    PointerEvent onPointerExit;
    void OnPointerExit(platform::PointerEventData& data) override { onPointerExit.Invoke(data); }
};

// On each release of the primary mouse button: onMouseButtonUpInside when the pointer is over one
// of the active rectangles of `insideRts`, else onMouseButtonUpOutside.
class EventTrigger_InsideOrOutsideButtonUp : public engine::Cloneable<EventTrigger_InsideOrOutsideButtonUp> {
public:
    platform::UiEvent onMouseButtonUpInside;
    platform::UiEvent onMouseButtonUpOutside;
    std::vector<engine::Ref<engine::RectTransform>> insideRts;

protected:
    void Update() override;
    void OnCloned(const engine::CloneMap& map) override {
        for (auto& rt : insideRts) rt = map.Remap(rt);
    }
};
