/*
 * Turns screen points into pointer, drag, hover and selection events on UI objects. A raycast
 * picks the topmost graphic, a handler object is looked up from it, and the event is executed
 * there. Press, drag, hover and selection persist between calls in one shared state, so a release
 * needs an earlier press, and drag steps need a BeginDrag. Handlers receive a local copy of the
 * event data, so the stored state can change while they run.
 */
#include "ui/EventSystem.h"

#include <algorithm>
#include <optional>

#include "engine/Engine.h"
#include "ui/Canvas.h"
#include "ui/CanvasGroup.h"
#include "ui/Graphic.h"
#include "ui/RectTransformUtility.h"
#include "ui/detail/MainThread.h"

namespace platform {

using engine::GameObject;
using engine::Ref;
using engine::Vector2;

namespace {

struct State {
    // Set from a press until its release; a release without it does nothing.
    std::optional<PointerEventData> press;
    // The click handler found at press time, which the release must find again for a click to
    // count.
    Ref<GameObject> clickTarget;
    std::optional<PointerEventData> drag;
    // The topmost object under the pointer at the last move; its parents count as hovered too.
    Ref<GameObject> hovered;
    Ref<GameObject> selected;
};

State& S() {
    static auto* state = new State();
    // A static initializer runs once, so the first use of the state installs the reset hook and
    // later uses skip it.
    static bool hooked = [] {
        engine::Engine::AddResetHook("eventsystem", EventSystem::ResetForTests);
        return true;
    }();
    (void)hooked;
    return *state;
}

std::vector<GameObject*> PathToRoot(GameObject* go) {
    // Ordered from the object itself outwards to the root; a null object gives an empty path.
    std::vector<GameObject*> out;
    for (engine::Transform* t = go ? &go->transform() : nullptr; t; t = t->parent()) out.push_back(&t->gameObject());
    return out;
}

}  // namespace

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 screenPoint) {
    detail::CheckMainThread("EventSystem::RaycastAll");
    struct Hit {
        RaycastResult result;
        int order;
        std::size_t index;
    };
    std::vector<Hit> hits;
    const auto graphics = engine::Object::FindObjectsOfType<Graphic>();
    for (std::size_t i = 0; i < graphics.size(); ++i) {
        Graphic* g = graphics[i].get();
        if (!g || !g->isActiveAndEnabled() || !g->raycastTarget()) continue;
        Canvas* canvas = g->canvas();
        if (!canvas || !canvas->isActiveAndEnabled()) continue;
        if (!CanvasGroup::AllowsRaycasts(g->gameObject())) continue;
        // Order and camera come from the root canvas, so a nested canvas's own sorting order has
        // no effect on hits.
        Canvas& root = canvas->rootCanvas();
        engine::Camera* camera = root.eventCamera();
        if (!g->Raycast(screenPoint, camera)) continue;
        hits.push_back({{Ref<GameObject>(g->gameObject()), Ref<engine::Camera>(camera)}, root.sortingOrder(), i});
    }
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        // Higher sorting orders come first, and within one order the graphic found later wins.
        // Hits with (order, index) of (0, 5), (10, 2) and (0, 7) come out as (10, 2), (0, 7), (0,
        // 5).
        return a.order != b.order ? a.order > b.order : a.index > b.index;
    });
    std::vector<RaycastResult> out;
    for (auto& h : hits) out.push_back(h.result);
    return out;
}

Ref<GameObject> EventSystem::RaycastTop(Vector2 screenPoint) {
    auto all = RaycastAll(screenPoint);
    return all.empty() ? Ref<GameObject>() : all.front().gameObject;
}

void EventSystem::Press(GameObject* hit, PointerEventData data) {
    auto& s = S();
    data.pressPosition = data.position;
    data.pointerCurrentRaycast = Ref<GameObject>(hit);
    data.clickCount = 1;
    GameObject* down = GetEventHandler<IPointerDownHandler>(hit);
    Execute<IPointerDownHandler>(down, [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
    GameObject* click = GetEventHandler<IPointerClickHandler>(hit);
    // Falls back to the click handler, so an object that handles clicks but not presses is still
    // recorded as pressed.
    data.pointerPress = Ref<GameObject>(down ? down : click);
    s.clickTarget = Ref<GameObject>(click);
    // A press where no select handler is found passes null, which clears the current selection.
    SetSelectedGameObject(Ref<GameObject>(GetEventHandler<ISelectHandler>(hit)));
    s.press = data;
}

void EventSystem::Release(GameObject* over) {
    auto& s = S();
    if (!s.press) return;
    PointerEventData data = *s.press;
    // Cleared before the handlers run, so a release made from inside one of them finds no press
    // and returns.
    s.press.reset();
    // The release goes to the object that took the press, even when the pointer has since moved
    // elsewhere.
    Execute<IPointerUpHandler>(data.pointerPress.get(), [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
    GameObject* click = GetEventHandler<IPointerClickHandler>(over);
    // Handlers are compared, not the graphics hit: pressing one graphic and releasing over another
    // still clicks if both resolve to the same handler. Releasing over a different handler gives
    // no click.
    if (click && click == s.clickTarget.get())
        Execute<IPointerClickHandler>(click, [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
    s.clickTarget.reset();
}

void EventSystem::PointerDown(Vector2 screenPoint, PointerEventData::InputButton button) {
    detail::CheckMainThread("EventSystem::PointerDown");
    auto hits = RaycastAll(screenPoint);
    PointerEventData data;
    data.position = screenPoint;
    data.button = button;
    if (!hits.empty()) data.pressEventCamera = hits.front().eventCamera;
    Press(hits.empty() ? nullptr : hits.front().gameObject.get(), data);
}

void EventSystem::PointerUp(Vector2 screenPoint) {
    detail::CheckMainThread("EventSystem::PointerUp");
    auto& s = S();
    // Only the position moves; pressPosition keeps the starting point, so the handlers can compare
    // the two.
    if (s.press) s.press->position = screenPoint;
    // The raycast is repeated because the press handlers may have moved, hidden or destroyed what
    // was under the pointer.
    Ref<GameObject> over = RaycastTop(screenPoint);
    Release(over.get());
}

void EventSystem::Click(Vector2 screenPoint, PointerEventData::InputButton button) {
    PointerDown(screenPoint, button);
    PointerUp(screenPoint);
}

// Sends the press and release straight to the target without a raycast, so graphics covering it do
// not matter. The position reported is the centre of its rectangle, seen through the root canvas's
// event camera.
void EventSystem::Click(GameObject& target) {
    detail::CheckMainThread("EventSystem::Click");
    // The press handlers may destroy the target; this reference then reads as null and the release
    // finds nothing to click.
    Ref<GameObject> keep(target);
    PointerEventData data;
    if (auto* rt = dynamic_cast<engine::RectTransform*>(&target.transform())) {
        Canvas* canvas = target.GetComponentInParent<Canvas>().get();
        engine::Camera* camera = canvas ? canvas->rootCanvas().eventCamera() : nullptr;
        data.position = RectTransformUtility::WorldToScreenPoint(camera, rt->TransformPoint(rt->rect().center()));
        data.pressEventCamera = Ref<engine::Camera>(camera);
    }
    Press(&target, data);
    Release(keep.get());
}

void EventSystem::BeginDrag(Vector2 screenPoint) {
    detail::CheckMainThread("EventSystem::BeginDrag");
    auto& s = S();
    auto hits = RaycastAll(screenPoint);
    GameObject* hit = hits.empty() ? nullptr : hits.front().gameObject.get();
    GameObject* target = GetEventHandler<IBeginDragHandler>(hit);
    // An object that handles only the drag steps can still be dragged; it just gets no begin
    // event.
    if (!target) target = GetEventHandler<IDragHandler>(hit);
    PointerEventData data;
    data.position = data.pressPosition = screenPoint;
    data.pointerCurrentRaycast = Ref<GameObject>(hit);
    data.pointerDrag = Ref<GameObject>(target);
    data.dragging = true;
    if (!hits.empty()) data.pressEventCamera = hits.front().eventCamera;
    // Stored before the handler runs, so the drag is already under way if the handler calls Drag
    // or EndDrag.
    s.drag = data;
    Execute<IBeginDragHandler>(target, [&](IBeginDragHandler& h) { h.OnBeginDrag(data); });
}

void EventSystem::Drag(Vector2 screenPoint) {
    auto& s = S();
    if (!s.drag) return;
    // Must precede the position update: moving from (10, 10) to (13, 14) gives (3, 4), whereas
    // afterwards it would be zero.
    s.drag->delta = screenPoint - s.drag->position;
    s.drag->position = screenPoint;
    PointerEventData data = *s.drag;
    Execute<IDragHandler>(data.pointerDrag.get(), [&](IDragHandler& h) { h.OnDrag(data); });
}

void EventSystem::EndDrag(Vector2 screenPoint) {
    auto& s = S();
    if (!s.drag) return;
    s.drag->delta = screenPoint - s.drag->position;
    s.drag->position = screenPoint;
    s.drag->dragging = false;
    PointerEventData data = *s.drag;
    // The drag is over before its end handler runs, so that handler may begin a new one without it
    // being erased here.
    s.drag.reset();
    Execute<IEndDragHandler>(data.pointerDrag.get(), [&](IEndDragHandler& h) { h.OnEndDrag(data); });
}

void EventSystem::MovePointer(Vector2 screenPoint) {
    detail::CheckMainThread("EventSystem::MovePointer");
    auto& s = S();
    auto hits = RaycastAll(screenPoint);
    Ref<GameObject> now = hits.empty() ? Ref<GameObject>() : hits.front().gameObject;
    // Moving within the same object raises nothing.
    if (now == s.hovered) return;
    const auto oldPath = PathToRoot(s.hovered.get());
    const auto newPath = PathToRoot(now.get());
    PointerEventData data;
    data.position = screenPoint;
    data.pointerCurrentRaycast = now;
    if (!hits.empty()) data.enterEventCamera = hits.front().eventCamera;
    auto shared = [](const std::vector<GameObject*>& path, GameObject* go) {
        return std::find(path.begin(), path.end(), go) != path.end();
    };
    for (GameObject* go : oldPath) {
        // The first shared ancestor ends the loop, as everything above it is shared too. Moving
        // from A to B under one Panel exits A and enters B, while Panel gets neither event.
        if (shared(newPath, go)) break;
        Execute<IPointerExitHandler>(go, [&](IPointerExitHandler& h) { h.OnPointerExit(data); });
    }
    // Updated between the two loops, so exit handlers still see the old hover state and enter
    // handlers see the new one.
    s.hovered = now;
    data.pointerEnter = now;
    for (GameObject* go : newPath) {
        if (shared(oldPath, go)) break;
        Execute<IPointerEnterHandler>(go, [&](IPointerEnterHandler& h) { h.OnPointerEnter(data); });
    }
}

Ref<GameObject> EventSystem::currentSelectedGameObject() { return S().selected; }

void EventSystem::SetSelectedGameObject(const Ref<GameObject>& object) {
    auto& s = S();
    // Selecting the current object again raises no events.
    if (s.selected == object) return;
    PointerEventData data;
    Ref<GameObject> old = s.selected;
    // Stored before either handler runs, so both the deselected and the selected object read the
    // new selection.
    s.selected = object;
    Execute<IDeselectHandler>(old.get(), [&](IDeselectHandler& h) { h.OnDeselect(data); });
    Execute<ISelectHandler>(object.get(), [&](ISelectHandler& h) { h.OnSelect(data); });
}

bool EventSystem::IsPointerOverGameObject() { return S().hovered != nullptr; }

void EventSystem::ResetForTests() {
    // State is dropped silently: no release, end-drag, exit or deselect events are sent.
    auto& s = S();
    s.press.reset();
    s.clickTarget.reset();
    s.drag.reset();
    s.hovered.reset();
    s.selected.reset();
}

}  // namespace platform
