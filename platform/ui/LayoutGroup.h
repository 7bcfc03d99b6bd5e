/*
 * Caches per-axis size totals for a group of child rectangles and leaves the arithmetic to two
 * axis-generic methods shared by the row and the column. Index 0 is horizontal and 1 is vertical
 * in the totals and in the expand and control flags. A rebuild calls the overrides in a fixed
 * order: horizontal input, horizontal placement, vertical input, vertical placement. The padding,
 * alignment, spacing and flag setters pass through SetField, so a real change marks the group
 * dirty and a repeated value does not.
 */
#pragma once

// Layout groups: they report the size their children need and place the children.
// Children are the active child rectangles not marked ignoreLayout, in sibling order. A group
// rebuilds when it is enabled, when its rectangle changes size, when a child's layout input
// changes, and when its set of children changes (checked each frame in LateUpdate).

#include <vector>

#include "engine/Component.h"
#include "engine/RectTransform.h"
#include "ui/LayoutElement.h"
#include "ui/LayoutRebuilder.h"
#include "ui/TextAnchor.h"

namespace platform {

// Padding in whole units. The defaulted equality compares the four sides and is what SetField
// relies on to detect a change. With left 4 and right 6, horizontal() gives 10.
struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
    friend bool operator==(const RectOffset&, const RectOffset&) = default;
};

// Being a layout element lets a group report its own size to a group above it, so groups nest.
// Being an ILayoutGroup is what lets LayoutRebuilder climb through it when it looks for the root
// to rebuild.
class LayoutGroup : public engine::Component,
                    public ILayoutElement,
                    public ILayoutGroup,
                    public engine::RectTransformDimensionsListener {
public:
    RectOffset padding() const { return padding_; }
    void SetPadding(RectOffset padding) { SetField(padding_, padding); }
    TextAnchor childAlignment() const { return childAlignment_; }
    void SetChildAlignment(TextAnchor alignment) { SetField(childAlignment_, alignment); }

    void CalculateLayoutInputHorizontal() override;
    // This getter and the five after it return stored totals and compute nothing, so they are only
    // as fresh as the last input pass for their axis.
    float minWidth() const override { return totalMin_[0]; }
    float preferredWidth() const override { return totalPreferred_[0]; }
    float flexibleWidth() const override { return totalFlexible_[0]; }
    float minHeight() const override { return totalMin_[1]; }
    float preferredHeight() const override { return totalPreferred_[1]; }
    float flexibleHeight() const override { return totalFlexible_[1]; }

    const DrivenRectTransformTracker& tracker() const { return tracker_; }
    void SetDirty();
    void OnRectTransformDimensionsChange() override;

protected:
    LayoutGroup() = default;
    // Since this constructor is written by hand, a field added to the class is not copied to a
    // clone unless its definition does so.
    LayoutGroup(const LayoutGroup& other);
    engine::RectTransform& rectTransform() const;
    const std::vector<engine::RectTransform*>& rectChildren() const { return children_; }
    void SetLayoutInputForAxis(float min, float preferred, float flexible, int axis);
    float GetTotalMinSize(int axis) const { return totalMin_[axis]; }
    float GetTotalPreferredSize(int axis) const { return totalPreferred_[axis]; }
    float GetTotalFlexibleSize(int axis) const { return totalFlexible_[axis]; }
    float GetAlignmentOnAxis(int axis) const;
    float GetStartOffset(int axis, float requiredSpaceWithoutPadding) const;
    // Places `child` `pos` from the parent's left (axis 0) or top (axis 1) edge; a negative
    // size keeps the child's own.
    void SetChildAlongAxis(engine::RectTransform& child, int axis, float pos, float size = -1);
    // The comparison comes before the assignment, so storing an equal value queues no rebuild.
    // Both arguments must have the same type T, which needs operator==. Write layout settings
    // through here, because a direct assignment would leave the old layout on screen.
    template <class T>
    void SetField(T& field, const T& value) {
        if (field == value) return;
        field = value;
        SetDirty();
    }

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    std::vector<engine::RectTransform*> CurrentChildren() const;

    RectOffset padding_;
    TextAnchor childAlignment_ = TextAnchor::UpperLeft;
    // Plain pointers that own nothing: clearing the list destroys no child. Derived groups read it
    // through rectChildren().
    std::vector<engine::RectTransform*> children_;
    std::vector<engine::Ref<engine::RectTransform>> seenChildren_;
    // Component 0 holds widths and component 1 heights. A totalMin_ of (120, 40) reads as minWidth
    // 120 and minHeight 40.
    engine::Vector2 totalMin_, totalPreferred_, totalFlexible_;
    DrivenRectTransformTracker tracker_;
};

// The base of rows and columns. Both use the same two methods and differ only in the isVertical
// argument they pass.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing() const { return spacing_; }
    void SetSpacing(float spacing) { SetField(spacing_, spacing); }
    bool childForceExpandWidth() const { return forceExpand_[0]; }
    bool childForceExpandHeight() const { return forceExpand_[1]; }
    bool childControlWidth() const { return control_[0]; }
    bool childControlHeight() const { return control_[1]; }
    void SetChildForceExpandWidth(bool v) { SetField(forceExpand_[0], v); }
    void SetChildForceExpandHeight(bool v) { SetField(forceExpand_[1], v); }
    void SetChildControlWidth(bool v) { SetField(control_[0], v); }
    void SetChildControlHeight(bool v) { SetField(control_[1], v); }

protected:
    HorizontalOrVerticalLayoutGroup() = default;
    HorizontalOrVerticalLayoutGroup(const HorizontalOrVerticalLayoutGroup&) = default;
    // `axis` is the dimension being worked on and `isVertical` the direction of stacking. They are
    // independent: (1, true) is the height along a column, (0, true) the width across it.
    void CalcAlongAxis(int axis, bool isVertical);
    void SetChildrenAlongAxis(int axis, bool isVertical);

private:
    void ChildSizes(const engine::RectTransform& child, int axis, float& min, float& preferred, float& flexible) const;

    float spacing_ = 0;
    // By default children are force-expanded on both axes but their sizes are not controlled.
    bool forceExpand_[2] = {true, true};
    bool control_[2] = {false, false};
};

// Children side by side, left to right.
class HorizontalLayoutGroup : public engine::Cloneable<HorizontalLayoutGroup, HorizontalOrVerticalLayoutGroup> {
public:
    void CalculateLayoutInputHorizontal() override;
    // In a rebuild this runs after SetLayoutHorizontal, so the children's widths are already set
    // when heights are worked out.
    void CalculateLayoutInputVertical() override { CalcAlongAxis(1, false); }
    void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, false); }
    void SetLayoutVertical() override { SetChildrenAlongAxis(1, false); }
};

// Children stacked, top to bottom.
class VerticalLayoutGroup : public engine::Cloneable<VerticalLayoutGroup, HorizontalOrVerticalLayoutGroup> {
public:
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override { CalcAlongAxis(1, true); }
    // Axis 0 with isVertical true is the cross axis: this handles widths across the stack, not the
    // stacking itself.
    void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, true); }
    void SetLayoutVertical() override { SetChildrenAlongAxis(1, true); }
};

}  // namespace platform
