/*
 * Applies the chosen fit to one axis at a time, when the layout pass calls the two setters, and
 * records the driven size in a tracker. Changes to the modes or the rectangle only mark the
 * layout, so the sizing itself waits for that pass.
 */
#include "ui/ContentSizeFitter.h"

#include "engine/GameObject.h"

namespace platform {

using engine::RectTransform;

void ContentSizeFitter::SetHorizontalFit(FitMode mode) {
    if (fit_[0] == mode) return;
    fit_[0] = mode;
    SetDirty();
}

void ContentSizeFitter::SetVerticalFit(FitMode mode) {
    if (fit_[1] == mode) return;
    fit_[1] = mode;
    SetDirty();
}

void ContentSizeFitter::Fit(int axis) {
    auto* rt = dynamic_cast<RectTransform*>(&transform());
    if (!rt) return;
    // The horizontal call starts a new record and the vertical one adds to it, so horizontal has
    // to run first.
    if (axis == 0) tracker_.Clear();
    const FitMode mode = fit_[axis];
    if (mode == FitMode::Unconstrained) return;
    tracker_.Add(this, *rt, axis == 0 ? DrivenTransformProperties::SizeDeltaX : DrivenTransformProperties::SizeDeltaY);
    const float size = mode == FitMode::MinSize ? LayoutUtility::GetMinSize(*rt, axis) : LayoutUtility::GetPreferredSize(*rt, axis);
    rt->SetSizeWithCurrentAnchors(axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical, size);
}

void ContentSizeFitter::SetDirty() {
    auto* rt = dynamic_cast<RectTransform*>(&transform());
    if (rt && isActiveAndEnabled()) LayoutRebuilder::MarkLayoutForRebuild(*rt);
}

void ContentSizeFitter::OnDisable() {
    tracker_.Clear();
    // Marks directly instead of through SetDirty, whose active-and-enabled test would block the
    // mark for a component being disabled.
    if (auto* rt = dynamic_cast<RectTransform*>(&transform())) LayoutRebuilder::MarkLayoutForRebuild(*rt);
}

}  // namespace platform
