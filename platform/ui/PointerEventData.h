#pragma once

// What a pointer event tells its handlers, and the handler interfaces a component implements to
// receive events from the EventSystem.

#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/Vector.h"

namespace platform {

struct PointerEventData {
    enum class InputButton { Left, Right, Middle };

    engine::Vector2 position;
    engine::Vector2 delta;
    engine::Vector2 pressPosition;
    InputButton button = InputButton::Left;
    int pointerId = -1;
    int clickCount = 0;
    bool dragging = false;
    // The camera of the canvas that was hit at the press / at entering (null for overlay).
    engine::Ref<engine::Camera> pressEventCamera;
    engine::Ref<engine::Camera> enterEventCamera;
    engine::Ref<engine::GameObject> pointerPress;
    engine::Ref<engine::GameObject> pointerDrag;
    engine::Ref<engine::GameObject> pointerEnter;
    // The object the pointer is over (the raycast's hit).
    engine::Ref<engine::GameObject> pointerCurrentRaycast;
    bool used = false;
    void Use() { used = true; }
};

#define PLATFORM_UI_HANDLER(Name, Method)                  \
    class Name {                                           \
    public:                                                \
        virtual void Method(PointerEventData& data) = 0;   \
                                                           \
    protected:                                             \
        ~Name() = default;                                 \
    };

PLATFORM_UI_HANDLER(IPointerDownHandler, OnPointerDown)
PLATFORM_UI_HANDLER(IPointerUpHandler, OnPointerUp)
PLATFORM_UI_HANDLER(IPointerClickHandler, OnPointerClick)
PLATFORM_UI_HANDLER(IPointerEnterHandler, OnPointerEnter)
PLATFORM_UI_HANDLER(IPointerExitHandler, OnPointerExit)
PLATFORM_UI_HANDLER(IBeginDragHandler, OnBeginDrag)
PLATFORM_UI_HANDLER(IDragHandler, OnDrag)
PLATFORM_UI_HANDLER(IEndDragHandler, OnEndDrag)
PLATFORM_UI_HANDLER(ISelectHandler, OnSelect)
PLATFORM_UI_HANDLER(IDeselectHandler, OnDeselect)

#undef PLATFORM_UI_HANDLER

}  // namespace platform
