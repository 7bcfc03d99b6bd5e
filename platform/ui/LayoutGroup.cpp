/*
 * Gathers the children a group arranges, adds up the sizes they ask for, and then writes their
 * positions and sizes. The horizontal calculation must run first, because it fills the child list
 * that the other steps walk. HorizontalOrVerticalLayoutGroup handles both directions with one pair
 * of methods: along the group's direction sizes add up, across it the largest counts.
 */
#include "ui/LayoutGroup.h"

#include <algorithm>

#include "engine/GameObject.h"

namespace platform {

using engine::RectTransform;

LayoutGroup::LayoutGroup(const LayoutGroup& other)
    : engine::Component(other), padding_(other.padding_), childAlignment_(other.childAlignment_) {}

RectTransform& LayoutGroup::rectTransform() const { return dynamic_cast<RectTransform&>(transform()); }

std::vector<RectTransform*> LayoutGroup::CurrentChildren() const {
    std::vector<RectTransform*> out;
    const engine::Transform& t = transform();
    for (int i = 0; i < t.childCount(); ++i) {
        auto* child = dynamic_cast<RectTransform*>(t.GetChild(i));
        if (!child || !child->gameObject().activeInHierarchy()) continue;
        bool ignored = false;
        for (auto& e : child->gameObject().GetComponents<LayoutElement>())
            if (e->isActiveAndEnabled() && e->ignoreLayout()) ignored = true;
        if (!ignored) out.push_back(child);
    }
    return out;
}

// Takes a new snapshot of the children and drops the old drive records, so a child that has left
// the group is no longer tracked; SetChildAlongAxis records the present ones again.
void LayoutGroup::CalculateLayoutInputHorizontal() {
    children_ = CurrentChildren();
    seenChildren_.clear();
    for (RectTransform* c : children_) seenChildren_.emplace_back(c);
    tracker_.Clear();
}

void LayoutGroup::SetLayoutInputForAxis(float min, float preferred, float flexible, int axis) {
    totalMin_[axis] = min;
    totalPreferred_[axis] = preferred;
    totalFlexible_[axis] = flexible;
}

float LayoutGroup::GetAlignmentOnAxis(int axis) const {
    return axis == 0 ? AnchorFractionX(childAlignment_) : AnchorFractionY(childAlignment_);
}

// Example: 300 wide, 10 padding on each side and 200 required leave a surplus of 80; an alignment
// fraction of 0.5 puts the start at 10 + 40 = 50.
float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) const {
    const float required = requiredSpaceWithoutPadding + static_cast<float>(axis == 0 ? padding_.horizontal() : padding_.vertical());
    const float available = rectTransform().rect().size()[axis];
    const float surplus = available - required;
    return static_cast<float>(axis == 0 ? padding_.left : padding_.top) + surplus * GetAlignmentOnAxis(axis);
}

void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos, float size) {
    using P = DrivenTransformProperties;
    // A negative size means the child keeps its own sizeDelta, so the size is not marked as
    // driven.
    const P props = axis == 0 ? (P::AnchoredPositionX | P::AnchorMinX | P::AnchorMaxX | (size >= 0 ? P::SizeDeltaX : P::None))
                              : (P::AnchoredPositionY | P::AnchorMinY | P::AnchorMaxY | (size >= 0 ? P::SizeDeltaY : P::None));
    tracker_.Add(this, child, props);
    const float s = size >= 0 ? size : child.sizeDelta()[axis];
    child.SetInsetAndSizeFromParentEdge(axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top, pos, s);
}

void LayoutGroup::SetDirty() {
    auto* rt = dynamic_cast<RectTransform*>(&transform());
    if (rt && isActiveAndEnabled()) LayoutRebuilder::MarkLayoutForRebuild(*rt);
}

void LayoutGroup::OnRectTransformDimensionsChange() { SetDirty(); }
void LayoutGroup::OnEnable() { SetDirty(); }

void LayoutGroup::OnDisable() {
    tracker_.Clear();
    // Skips SetDirty, whose enabled check could refuse the request here.
    if (auto* rt = dynamic_cast<RectTransform*>(&transform())) LayoutRebuilder::MarkLayoutForRebuild(*rt);
}

// Polls for children added, removed, reordered or newly ignored. The snapshot changes only in the
// horizontal calculation, so the group keeps marking itself dirty until that has run.
void LayoutGroup::LateUpdate() {
    const auto now = CurrentChildren();
    bool same = now.size() == seenChildren_.size();
    for (std::size_t i = 0; same && i < now.size(); ++i) same = seenChildren_[i].get() == now[i];
    if (!same) SetDirty();
}

void HorizontalOrVerticalLayoutGroup::ChildSizes(const RectTransform& child, int axis, float& min, float& preferred,
                                                 float& flexible) const {
    if (!control_[axis]) {
        min = child.sizeDelta()[axis];
        preferred = min;
        flexible = 0;
    } else {
        min = LayoutUtility::GetMinSize(child, axis);
        preferred = LayoutUtility::GetPreferredSize(child, axis);
        flexible = LayoutUtility::GetFlexibleSize(child, axis);
    }
    // Forced expansion gives even a child of fixed size a share of the spare space.
    if (forceExpand_[axis]) flexible = std::max(flexible, 1.0f);
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
    const float padding = static_cast<float>(axis == 0 ? this->padding().horizontal() : this->padding().vertical());
    float totalMin = padding, totalPreferred = padding, totalFlexible = 0;
    // True when the axis is not the group's direction: a vertical group on axis 0, or a horizontal
    // one on axis 1.
    const bool across = isVertical != (axis == 1);
    for (RectTransform* child : rectChildren()) {
        float min, preferred, flexible;
        ChildSizes(*child, axis, min, preferred, flexible);
        if (across) {
            totalMin = std::max(min + padding, totalMin);
            totalPreferred = std::max(preferred + padding, totalPreferred);
            totalFlexible = std::max(flexible, totalFlexible);
        } else {
            totalMin += min + spacing_;
            totalPreferred += preferred + spacing_;
            totalFlexible += flexible;
        }
    }
    // Each child added a spacing, one more than there are gaps: three children of 50, spacing 10
    // and padding 20 give 200 - 10 = 190.
    if (!across && !rectChildren().empty()) {
        totalMin -= spacing_;
        totalPreferred -= spacing_;
    }
    SetLayoutInputForAxis(totalMin, std::max(totalMin, totalPreferred), totalFlexible, axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
    const float size = rectTransform().rect().size()[axis];
    const float alignment = GetAlignmentOnAxis(axis);
    const bool across = isVertical != (axis == 1);
    const float padding = static_cast<float>(axis == 0 ? this->padding().horizontal() : this->padding().vertical());
    if (across) {
        const float inner = size - padding;
        for (RectTransform* child : rectChildren()) {
            float min, preferred, flexible;
            ChildSizes(*child, axis, min, preferred, flexible);
            // Min wins even when it overflows. With size 200 and padding 20, a child preferring
            // 120 gets 120, a flexible one fills the inner 180, and a min of 250 gives 250.
            const float required = std::max(min, std::min(inner, flexible > 0 ? size : std::max(min, preferred)));
            const float start = GetStartOffset(axis, required);
            // A child whose size is not controlled keeps it and is aligned inside its slot: 100 in
            // a slot of 180 at 0.5 moves by 40.
            if (control_[axis]) SetChildAlongAxis(*child, axis, start, required);
            else SetChildAlongAxis(*child, axis, start + (required - child->sizeDelta()[axis]) * alignment);
        }
        return;
    }
    float pos = static_cast<float>(axis == 0 ? this->padding().left : this->padding().top);
    float flexibleMultiplier = 0;
    const float surplus = size - GetTotalPreferredSize(axis);
    if (surplus > 0) {
        // With nothing flexible the children are aligned as one block; GetStartOffset adds the
        // padding itself, so it is taken off here. Otherwise a surplus of 90 over a flexible total
        // of 3 gives 30 per unit.
        if (GetTotalFlexibleSize(axis) == 0) pos = GetStartOffset(axis, GetTotalPreferredSize(axis) - padding);
        else if (GetTotalFlexibleSize(axis) > 0) flexibleMultiplier = surplus / GetTotalFlexibleSize(axis);
    }
    float lerp = 0;
    // Below the preferred total, every child gets the same fraction of its way from min to
    // preferred: totals of 100 and 300 in a size of 200 give 0.5. Equal totals would divide by
    // zero.
    if (GetTotalMinSize(axis) != GetTotalPreferredSize(axis))
        lerp = std::clamp((size - GetTotalMinSize(axis)) / (GetTotalPreferredSize(axis) - GetTotalMinSize(axis)), 0.0f, 1.0f);
    for (RectTransform* child : rectChildren()) {
        float min, preferred, flexible;
        ChildSizes(*child, axis, min, preferred, flexible);
        const float childSize = min + (preferred - min) * lerp + flexible * flexibleMultiplier;
        if (control_[axis]) SetChildAlongAxis(*child, axis, pos, childSize);
        else SetChildAlongAxis(*child, axis, pos + (childSize - child->sizeDelta()[axis]) * alignment);
        pos += childSize + spacing_;
    }
}

void HorizontalLayoutGroup::CalculateLayoutInputHorizontal() {
    // The base call comes first: it fills the child list that CalcAlongAxis walks.
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, false);
}

void VerticalLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, true);
}

}  // namespace platform
