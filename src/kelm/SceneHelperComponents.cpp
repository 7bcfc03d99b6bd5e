/*
 * Applies small scene adjustments, some once and some on each update. RendererSortingOrderSetter
 * and ChildLayerSetter write their values when enabled or awakened, SpritesGroup caches its
 * renderers for later colour changes, and AntiParentScale and SelfRotator rewrite their own
 * transform in Update.
 */
#include "kelm/SceneHelperComponents.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"

void RendererSortingOrderSetter::Set() {
    if (engine::Renderer* renderer = targetRenderer.get()) {
        renderer->SetSortingLayerID(sortingLayerID);
        renderer->SetSortingOrder(sortingOrder);
    }
}

const std::vector<engine::Ref<engine::SpriteRenderer>>& SpritesGroup::renderers() {
    // The flag, not an empty list, marks the search as done, so a group without sprites is not
    // searched again on every call.
    if (!collected_) RefreshRenderers();
    return renderers_;
}

void SpritesGroup::RefreshRenderers() {
    renderers_ = GetComponentsInChildren<engine::SpriteRenderer>();
    collected_ = true;
}

void SpritesGroup::SetColor(engine::Color color) {
    for (const auto& renderer : renderers())
        if (auto* live = renderer.get()) live->SetColor(color);
}

void SpritesGroup::SetAlpha(float alpha) {
    for (const auto& renderer : renderers())
        if (auto* live = renderer.get()) {
            engine::Color c = live->color();
            c.a = alpha;
            live->SetColor(c);
        }
}

void AntiParentScale::Update() {
    engine::Transform& t = transform();
    const float world = t.lossyScale().x;
    // A parent scaled to (almost) nothing has no scale to undo; dividing would blow up.
    if (!(std::fabs(world) > 1e-6f) || !std::isfinite(world)) return;
    // Local scale 1 under a parent scaled by 2 has world scale 2 and becomes 0.5; the next update
    // computes 0.5 / 1 and leaves it there.
    const float s = t.localScale().x / world;
    t.SetLocalScale({s, s, s});
}

namespace {

void SetLayerDeep(engine::Transform& t, int layer) {
    t.gameObject().SetLayer(layer);
    for (const auto& child : t.children())
        if (child) SetLayerDeep(*child, layer);
}

}  // namespace

void ChildLayerSetter::Awake() { SetLayerDeep(transform(), gameObject().layer()); }

void SelfRotator::Update() {
    engine::Transform& t = transform();
    engine::Vector3 angles = t.localEulerAngles();
    angles.z += angleSpeed * engine::Time::deltaTime();
    t.SetLocalEulerAngles(angles);
}
