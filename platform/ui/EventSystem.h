#pragma once

// The UI's pointer events, driven by injection (tests and the player call these; nothing polls the
// input). A screen point is tested against every raycast-target graphic of every active canvas,
// each through its canvas's event camera; the hit is the top one (higher canvas sorting order
// first, then the later in hierarchy order). Subtrees whose canvas groups do not block raycasts are
// skipped. No clipping by masks or viewports is modelled.
//
// An event goes to the components of one object: for down, click, drag and select the first object
// from the hit up to its root that has a handler of that event; enter and exit go to each object
// entered or left. A click is a press and release over the same handler; drags end at EndDrag.

#include <vector>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/Vector.h"
#include "ui/PointerEventData.h"

namespace platform {

class Graphic;

struct RaycastResult {
    engine::Ref<engine::GameObject> gameObject;
    engine::Ref<engine::Camera> eventCamera;
};

class EventSystem {
public:
    // Top first.
    static std::vector<RaycastResult> RaycastAll(engine::Vector2 screenPoint);
    static engine::Ref<engine::GameObject> RaycastTop(engine::Vector2 screenPoint);

    static void PointerDown(engine::Vector2 screenPoint,
                            PointerEventData::InputButton button = PointerEventData::InputButton::Left);
    static void PointerUp(engine::Vector2 screenPoint);
    // Press and release at the point.
    static void Click(engine::Vector2 screenPoint,
                      PointerEventData::InputButton button = PointerEventData::InputButton::Left);
    // Press and release as if the pointer were over `target` (no raycast; for tests).
    static void Click(engine::GameObject& target);
    static void BeginDrag(engine::Vector2 screenPoint);
    static void Drag(engine::Vector2 screenPoint);
    static void EndDrag(engine::Vector2 screenPoint);
    // The pointer moves: exit and enter events for the objects it leaves and enters.
    static void MovePointer(engine::Vector2 screenPoint);

    static engine::Ref<engine::GameObject> currentSelectedGameObject();
    // Deselects the old object's handlers, selects the new one's.
    static void SetSelectedGameObject(const engine::Ref<engine::GameObject>& object);
    static bool IsPointerOverGameObject();

    // The handler object for an event of type H: `from` or its first parent with an enabled H.
    template <class H>
    static engine::GameObject* GetEventHandler(engine::GameObject* from) {
        for (engine::Transform* t = from ? &from->transform() : nullptr; t; t = t->parent())
            if (!Handlers<H>(t->gameObject()).empty()) return &t->gameObject();
        return nullptr;
    }
    // Calls the event on every enabled H component of `target`; answers whether there was one.
    template <class H, class F>
    static bool Execute(engine::GameObject* target, F call) {
        if (!target) return false;
        std::vector<engine::Ref<engine::Component>> handlers;
        for (H* h : Handlers<H>(*target)) handlers.emplace_back(dynamic_cast<engine::Component*>(h));
        for (auto& c : handlers)
            if (c && c->isActiveAndEnabled()) call(*dynamic_cast<H*>(c.get()));
        return !handlers.empty();
    }

    static void ResetForTests();

private:
    template <class H>
    static std::vector<H*> Handlers(engine::GameObject& go) {
        std::vector<H*> out;
        for (auto& c : go.GetAllComponents())
            if (auto* h = dynamic_cast<H*>(c.get()); h && c->isActiveAndEnabled()) out.push_back(h);
        return out;
    }
    static void Press(engine::GameObject* hit, PointerEventData data);
    static void Release(engine::GameObject* over);
};

}  // namespace platform
