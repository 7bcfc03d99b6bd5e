/*
 * Links world objects to rectangles on a canvas and passes pointer events back. Enabling a button
 * registers it with the live canvas, which clones a proxy and ties the two together; disabling it
 * destroys the proxy and drops the entry. In between, the button measures its bounds and the
 * canvas lets each proxy copy them into its rectangle. Clicks and drags run from the proxy, past
 * its canvas group, to the button, which applies its own checks before calling listeners. A canvas
 * must be awake before a button is enabled, or that button gets no proxy.
 */
#include "kelm/ObjectButton.h"

#include <algorithm>
#include <stdexcept>

#include "engine/GameObject.h"
#include "kelm/ObjectButtonFit.h"
#include "kelm/OtherTool.h"
#include "kelm/VectorTool.h"
#include "render/SpriteRenderer.h"
#include "ui/Button.h"
#include "ui/RectTransformUtility.h"

namespace Fit = Kelm::ObjectButtonFit;

namespace {

// Folds the renderers of `t` and of its active descendants; walks by index, allocating nothing.
void FoldRenderers(const engine::Transform& t, Fit::Extremes& extremes, bool& anyRenderer) {
    // Set for a renderer of any kind, even one that adds no points, so that UpdateBounds can tell
    // an object without a usable shape from one that draws nothing.
    if (auto renderer = t.gameObject().GetComponent<engine::Renderer>()) {
        anyRenderer = true;
        const auto* spriteRenderer = dynamic_cast<const engine::SpriteRenderer*>(renderer.get());
        if (spriteRenderer && spriteRenderer->sprite()) {
            const engine::Sprite& sprite = *spriteRenderer->sprite();
            auto& cache = ObjectButton::spritePhysicsShapeMinMax();
            auto it = cache.find(sprite.GetHashCode());
            // Only the first shape is measured. A sprite with no shape, or with an empty one, is
            // not cached and adds nothing to the extremes.
            if (it == cache.end() && sprite.GetPhysicsShapeCount() > 0) {
                std::vector<engine::Vector2> points;
                sprite.GetPhysicsShape(0, points);
                if (const auto shape = Fit::ShapeExtremes(points)) it = cache.emplace(sprite.GetHashCode(), *shape).first;
            }
            if (it != cache.end()) {
                const engine::Transform& rt = renderer->transform();
                // The cache holds sprite units and the transform is applied on every call, so one
                // entry serves all renderers of that sprite wherever they stand and however they
                // are scaled.
                extremes.Fold(rt.TransformPoint({it->second[0].x, it->second[0].y, 0}),
                              rt.TransformPoint({it->second[1].x, it->second[1].y, 0}));
            }
        }
    }
    for (int i = 0; i < t.childCount(); ++i) {
        const engine::Transform* child = t.GetChild(i);
        // An inactive child is skipped together with everything below it.
        if (child && child->gameObject().activeInHierarchy()) FoldRenderers(*child, extremes, anyRenderer);
    }
}

// The entry of `button` in a canvas's list, or its end.
template <class Maps>
auto EntryOf(Maps& maps, const ObjectButton& button) {
    return std::find_if(maps.begin(), maps.end(), [&](const auto& entry) { return entry.first.get() == &button; });
}

}  // namespace

// ---- ObjectButton

std::map<int, std::array<engine::Vector2, 2>>& ObjectButton::spritePhysicsShapeMinMax() {
    static auto* cache = new std::map<int, std::array<engine::Vector2, 2>>();
    return *cache;
}

void ObjectButton::SetInteractable(bool interactable) {
    // Kept here even when there is no proxy; OnEnable hands it to the proxy that is made later.
    interactable_ = interactable;
    if (ObjectButtonMap* map = objectButtonMap.get()) map->SetInteractable(interactable);
}

void ObjectButton::OnClick() {
    if (!DisableClick && interactable_) onClick.Invoke();
}

void ObjectButton::OnDrag(platform::PointerEventData& data) {
    // An empty std::function throws when called, so a button without a drag listener has to be
    // caught here.
    if (interactable_ && onDrag) onDrag(data);
}

void ObjectButton::OnEndDrag(platform::PointerEventData& data) {
    if (interactable_ && onEndDrag) onEndDrag(data);
}

bool ObjectButton::Contains(engine::Vector2 screenPosition) const {
    const ObjectButtonMap* map = objectButtonMap.get();
    const auto canvas = ObjectButtonCanvas::canvas();
    if (!map || !map->rectTransform || !canvas) return false;
    // Tests the proxy's rectangle as the last refit left it, not the world bounds, so the answer
    // can trail a moving object until the canvas updates.
    return platform::RectTransformUtility::RectangleContainsScreenPoint(*map->rectTransform, screenPosition,
                                                                         canvas->worldCamera().get());
}

void ObjectButton::SetAsLastSibling() {
    if (ObjectButtonMap* map = objectButtonMap.get()) map->SetAsLastSibling();
}

void ObjectButton::UpdateBounds() {
    Fit::Extremes extremes;
    bool anyRenderer = false;
    FoldRenderers(transform(), extremes, anyRenderer);
    // Without any renderer the bounds are reset, so an old measurement does not linger.
    if (!anyRenderer) {
        bounds = engine::Bounds();
        return;
    }
    // Something is drawn but no shape was found: a box of 0.5 local units per side stands in. At
    // scale 1 its diagonal is about 0.87, well over the limit for showing a proxy.
    if (!extremes.any) {
        const engine::Transform& t = transform();
        extremes.Fold(t.TransformPoint({-0.25f, -0.25f, -0.25f}), t.TransformPoint({0.25f, 0.25f, 0.25f}));
    }
    bounds = extremes.ToBounds();
}

void ObjectButton::OnEnable() {
    ObjectButtonCanvas::AddObjectButton(*this);
    // A fresh proxy does not know the button's state, which may have changed while there was none,
    // so it is passed on right after registration.
    if (ObjectButtonMap* map = objectButtonMap.get()) map->SetInteractable(interactable_);
}

void ObjectButton::OnDisable() { ObjectButtonCanvas::RemoveObjectButton(*this); }

// ---- ObjectButtonCanvas

engine::Ref<ObjectButtonCanvas>& ObjectButtonCanvas::_singleton() {
    static auto* live = new engine::Ref<ObjectButtonCanvas>();
    return *live;
}

engine::Ref<ObjectButtonCanvas> ObjectButtonCanvas::instance() { return _singleton(); }

void ObjectButtonCanvas::Awake() {
    // The last instance to wake becomes the one that the static calls reach.
    _singleton() = engine::Ref<ObjectButtonCanvas>(this);
    m_canvas = GetComponent<platform::Canvas>();
}

void ObjectButtonCanvas::OnDestroy() {
    // Another instance may have taken over since; leave it alone.
    if (_singleton().get() == this) _singleton().reset();
}

void ObjectButtonCanvas::AddObjectButton(ObjectButton& objectButton) {
    ObjectButtonCanvas* live = _singleton().get();
    if (!live || !live->buttonMapPrefab) return;
    // One entry per button: a second registration keeps the live proxy, or replaces a destroyed one.
    auto& maps = live->buttonMaps;
    const auto registered = EntryOf(maps, objectButton);
    if (registered != maps.end()) {
        if (registered->second) {
            objectButton.objectButtonMap = registered->second;
            return;
        }
        // The dead entry goes first, as a new one is appended below and a button may have only
        // one.
        maps.erase(registered);
    }
    // The clone goes under the template's own parent, so it lives in the same space on the canvas.
    engine::Transform* parent = live->buttonMapPrefab->transform().parent();
    engine::Ref<engine::GameObject> clone = engine::Object::Instantiate(live->buttonMapPrefab, parent);
    engine::Ref<ObjectButtonMap> map = clone->GetComponent<ObjectButtonMap>();
    if (!map) {
        engine::Debug::LogError("ObjectButtonCanvas: the proxy template carries no ObjectButtonMap");
        // Without its component the clone could never be found again through the list, so it is
        // removed here and the button stays unregistered.
        engine::Object::Destroy(clone);
        return;
    }
    const engine::Ref<ObjectButton> button(&objectButton);
    // Both directions are needed: the proxy reads bounds and forwards events through this link,
    // and the button reaches its proxy through the other.
    map->objectButton = button;
    objectButton.objectButtonMap = map;
    maps.emplace_back(button, map);
}

void ObjectButtonCanvas::RemoveObjectButton(ObjectButton& objectButton) {
    ObjectButtonCanvas* live = _singleton().get();
    if (!live) return;
    auto& maps = live->buttonMaps;
    const auto it = EntryOf(maps, objectButton);
    if (it == maps.end()) return;
    // The proxy must be read before the erase, which invalidates the iterator. It may be gone
    // already, in which case only the entry is dropped.
    if (ObjectButtonMap* map = it->second.get()) engine::Object::Destroy(&map->gameObject());
    maps.erase(it);
}

engine::Vector2 ObjectButtonCanvas::ScreenToLocalPosition(engine::Vector2 screenPosition) {
    const auto canvas = ObjectButtonCanvas::canvas();
    // Also reached when the live instance has no Canvas component beside it.
    if (!canvas) throw std::logic_error("no live ObjectButtonCanvas");
    return Kelm::OtherTool::ScreenPointToUIPosition(*canvas, screenPosition);
}

engine::Ref<platform::Canvas> ObjectButtonCanvas::canvas() {
    ObjectButtonCanvas* live = _singleton().get();
    return live ? live->m_canvas : engine::Ref<platform::Canvas>();
}

void ObjectButtonCanvas::Update() {
    const platform::Canvas* canvas = m_canvas.get();
    if (!canvas) return;
    // A snapshot: a refit may enable or disable buttons, which edits the map.
    refitScratch_.clear();
    for (const auto& entry : buttonMaps) refitScratch_.push_back(entry.second);
    // Each proxy is looked up again at its turn, since an earlier refit in this loop may have led
    // to its removal.
    for (const auto& map : refitScratch_)
        if (ObjectButtonMap* live = map.get()) live->UpdateTransform(*canvas);
}

// ---- ObjectButtonMap

void ObjectButtonMap::Awake() {
    // Null when the object has no rectangle transform; the methods that use it check for that.
    rectTransform = engine::Ref<engine::RectTransform>(dynamic_cast<engine::RectTransform*>(&transform()));
    // Listeners are bound at run time (clones copy none): a click on the proxy's control reaches us.
    if (auto control = GetComponent<platform::Button>())
        control->onClick.AddListener([self = engine::Ref<ObjectButtonMap>(this)] {
            if (ObjectButtonMap* map = self.get()) map->OnClick();
        });
}

bool ObjectButtonMap::GroupInteractable() const {
    const platform::CanvasGroup* group = canvasGroup.get();
    // No group means nothing blocks the events.
    return !group || group->interactable();
}

void ObjectButtonMap::OnClick() {
    // Only the group is checked here; the button's OnClick adds its own interactable and
    // DisableClick checks.
    if (ObjectButton* button = objectButton.get(); button && GroupInteractable()) button->OnClick();
}

void ObjectButtonMap::OnDrag(platform::PointerEventData& data) {
    if (ObjectButton* button = objectButton.get(); button && GroupInteractable() && button->Interactable()) button->OnDrag(data);
}

void ObjectButtonMap::OnEndDrag(platform::PointerEventData& data) {
    if (ObjectButton* button = objectButton.get(); button && GroupInteractable() && button->Interactable())
        button->OnEndDrag(data);
}

void ObjectButtonMap::SetInteractable(bool interactable) {
    if (platform::CanvasGroup* group = canvasGroup.get()) group->SetInteractable(interactable);
}

void ObjectButtonMap::SetAsLastSibling() {
    if (engine::RectTransform* rect = rectTransform.get()) rect->SetAsLastSibling();
}

void ObjectButtonMap::UpdateTransform(const platform::Canvas& canvas) {
    const ObjectButton* button = objectButton.get();
    const bool active = button && Fit::ShouldBeActive(button->bounds);
    // Runs before the refit check, so a button whose bounds shrink to nothing hides its proxy, and
    // the canvas, which updates hidden proxies too, can show it again later.
    if (active != gameObject().activeSelf()) gameObject().SetActive(active);
    if (!active) return;
    const engine::Bounds& bounds = button->bounds;
    if (!Fit::NeedsRefit(bounds, objectBoundsCache)) return;
    engine::RectTransform* rect = rectTransform.get();
    // Returns with the cache untouched, so the refit is tried again on the next frame.
    if (!rect) return;

    const engine::Transform& space = canvas.transform();
    std::array<engine::Vector3, 4> corners = Fit::RefitCorners(bounds);
    // From world to canvas units: on an unrotated canvas of scale 0.01, bounds of 2 by 1 become
    // 200 by 100. A current width of 199.95 would then be left alone.
    for (auto& corner : corners) corner = space.InverseTransformPoint(corner);
    const auto [lo, hi] = Fit::FlatExtremes(corners);
    const engine::Rect current = rect->rect();
    if (Fit::SideNeedsWrite(hi.x - lo.x, current.width))
        rect->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, hi.x - lo.x);
    if (Fit::SideNeedsWrite(hi.y - lo.y, current.height))
        rect->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, hi.y - lo.y);
    // The centre is flattened onto the canvas plane. It is computed in canvas space but set
    // relative to the proxy's parent, so the two spaces must agree.
    rect->SetLocalPosition(Kelm::VectorTool::SetZ(space.InverseTransformPoint(bounds.center), 0));
    // Recorded last, once the rectangle matches; from here on NeedsRefit measures against these
    // bounds.
    objectBoundsCache = bounds;
    ++refitCount_;
}
