/*
 * Converts between where the content lies and a normalized scroll position. Nothing is cached:
 * reading and writing both measure the content's corners in the view's space, so they follow any
 * move or resize made elsewhere. Scrollbar holds its own clamped numbers and notifies listeners
 * only from SetValue.
 */
#include "ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"

namespace platform {

using engine::RectTransform;
using engine::Vector2;

// The finite test is needed because clamp passes NaN through. Infinity also becomes 0, not 1.
void Scrollbar::SetSize(float size) { size_ = std::isfinite(size) ? std::clamp(size, 0.0f, 1.0f) : 0.0f; }

void Scrollbar::SetValue(float value) {
    const float before = value_;
    SetValueWithoutNotify(value);
    // Compares after clamping, so SetValue(3) on a bar already at 1 raises nothing.
    if (value_ != before) onValueChanged.Invoke(value_);
}

void Scrollbar::SetValueWithoutNotify(float value) { value_ = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f; }

RectTransform* ScrollRect::viewRect() const {
    if (viewport_) return viewport_.get();
    return dynamic_cast<RectTransform*>(&transform());
}

// Transforming all four corners gives an axis-aligned box even for rotated content. On false the
// outputs are left untouched.
bool ScrollRect::ContentBounds(Vector2& min, Vector2& max) const {
    RectTransform* view = viewRect();
    if (!view || !content_) return false;
    bool first = true;
    for (const auto& corner : content_->GetWorldCorners()) {
        const engine::Vector3 p = view->InverseTransformPoint(corner);
        const Vector2 q{p.x, p.y};
        min = first ? q : Vector2::Min(min, q);
        max = first ? q : Vector2::Max(max, q);
        first = false;
    }
    return true;
}

float ScrollRect::Normalized(int axis) const {
    Vector2 cmin, cmax;
    if (!ContentBounds(cmin, cmax)) return 0;
    const engine::Rect view = viewRect()->rect();
    const float viewMin = view.min()[axis];
    const float hidden = (cmax[axis] - cmin[axis]) - view.size()[axis];
    // Content that fits has nothing hidden, and returning here also avoids dividing by zero.
    if (hidden <= 0) return viewMin > cmin[axis] ? 1.0f : 0.0f;
    // For a view from 0 to 100 and content from -50 to 250, 200 is hidden and the result is 50 /
    // 200 = 0.25. Content dragged past an end reads outside 0..1.
    return (viewMin - cmin[axis]) / hidden;
}

void ScrollRect::SetNormalized(int axis, float value) {
    Vector2 cmin, cmax;
    if (!ContentBounds(cmin, cmax) || !std::isfinite(value)) return;
    const engine::Rect view = viewRect()->rect();
    const float hidden = (cmax[axis] - cmin[axis]) - view.size()[axis];
    // The inverse of Normalized: with 200 hidden and a view minimum of 0, a value of 0.25 puts the
    // content's minimum at -50.
    const float target = view.min()[axis] - value * hidden;
    const float delta = target - cmin[axis];
    if (std::fabs(delta) < 1e-6f) return;
    Vector2 anchored = content_->anchoredPosition();
    anchored[axis] += delta;
    content_->SetAnchoredPosition(anchored);
}

void ScrollRect::SetNormalizedPosition(Vector2 value) {
    SetNormalized(0, value.x);
    SetNormalized(1, value.y);
}

// Points the clone's references at their counterparts in the map; a new reference field needs a
// line here as well.
void ScrollRect::OnCloned(const engine::CloneMap& map) {
    content_ = map.Remap(content_);
    viewport_ = map.Remap(viewport_);
    horizontalScrollbar_ = map.Remap(horizontalScrollbar_);
    verticalScrollbar_ = map.Remap(verticalScrollbar_);
}

}  // namespace platform
