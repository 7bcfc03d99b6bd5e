/*
 * Polls for the release of mouse button 0 and raises one of two events, depending on whether the
 * pointer hits a listed rectangle. Without a canvas above this component, neither is raised.
 */
#include "kelm/EventTriggers.h"

#include <algorithm>

#include "engine/Input.h"
#include "engine/Transform.h"
#include "ui/Canvas.h"
#include "ui/RectTransformUtility.h"

void EventTrigger_InsideOrOutsideButtonUp::Update() {
    // Destroyed rectangles go first, so a list with none left raises nothing, not even the outside
    // event.
    std::erase_if(insideRts, [](const engine::Ref<engine::RectTransform>& rt) { return !rt; });
    if (!engine::Input::GetMouseButtonUp(0) || insideRts.empty()) return;

    const platform::Canvas* outermost = nullptr;
    // The walk continues to the root, so a nested canvas is replaced by the one farthest up.
    for (const engine::Transform* t = &transform(); t; t = t->parent())
        if (auto canvas = t->gameObject().GetComponent<platform::Canvas>()) outermost = canvas.get();
    if (!outermost) return;
    const engine::Camera* camera =
        outermost->renderMode() == platform::RenderMode::ScreenSpaceOverlay ? nullptr : outermost->worldCamera().get();

    const engine::Vector3 mouse = engine::Input::mousePosition();
    const engine::Vector2 point(mouse.x, mouse.y);
    for (const auto& rt : insideRts) {
        const engine::RectTransform* live = rt.get();
        if (live && live->gameObject().activeInHierarchy() &&
            platform::RectTransformUtility::RectangleContainsScreenPoint(*live, point, camera)) {
            // Returning at once means overlapping rectangles raise a single event, and a listener
            // may change insideRts without disturbing the loop.
            onMouseButtonUpInside.Invoke();
            return;
        }
    }
    onMouseButtonUpOutside.Invoke();
}
