#pragma once

// Marking rectangles for layout and running a rebuild; reading the sizes layout elements report;
// recording which rectangle values a controller drives.

#include <vector>

#include "engine/Component.h"
#include "engine/RectTransform.h"

namespace platform {

class ILayoutElement;

class LayoutRebuilder {
public:
    // Queues the layout root for `rect`: the outermost enabled layout group above it (through
    // parents that are groups), else `rect` itself when it has a layout controller. Nothing happens
    // for a rectangle that no controller cares about. The rebuild runs in the UI pass.
    static void MarkLayoutForRebuild(engine::RectTransform& rect);
    // Horizontal input and control over the subtree, then vertical, now.
    static void Rebuild(engine::RectTransform& layoutRoot);
    static void ForceRebuildLayoutImmediate(engine::RectTransform& layoutRoot) { Rebuild(layoutRoot); }
};

class LayoutUtility {
public:
    // Axis 0 is horizontal, 1 vertical. Preferred is at least min; flexible defaults to 0.
    static float GetMinSize(const engine::RectTransform& rect, int axis);
    static float GetPreferredSize(const engine::RectTransform& rect, int axis);
    static float GetFlexibleSize(const engine::RectTransform& rect, int axis);
    static float GetMinWidth(const engine::RectTransform& rect) { return GetMinSize(rect, 0); }
    static float GetPreferredWidth(const engine::RectTransform& rect) { return GetPreferredSize(rect, 0); }
    static float GetMinHeight(const engine::RectTransform& rect) { return GetMinSize(rect, 1); }
    static float GetPreferredHeight(const engine::RectTransform& rect) { return GetPreferredSize(rect, 1); }
};

// Which values of a rectangle a controller sets, so they are known not to be hand-set.
enum class DrivenTransformProperties : unsigned {
    None = 0,
    AnchoredPositionX = 1 << 0,
    AnchoredPositionY = 1 << 1,
    AnchorMinX = 1 << 2,
    AnchorMinY = 1 << 3,
    AnchorMaxX = 1 << 4,
    AnchorMaxY = 1 << 5,
    SizeDeltaX = 1 << 6,
    SizeDeltaY = 1 << 7,
    PivotX = 1 << 8,
    PivotY = 1 << 9,
};
constexpr DrivenTransformProperties operator|(DrivenTransformProperties a, DrivenTransformProperties b) {
    return static_cast<DrivenTransformProperties>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool Has(DrivenTransformProperties set, DrivenTransformProperties p) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(p)) == static_cast<unsigned>(p);
}

class DrivenRectTransformTracker {
public:
    void Add(const engine::Object* driver, engine::RectTransform& rect, DrivenTransformProperties properties);
    void Clear() { entries_.clear(); }
    // Whether this tracker drives all of `properties` of `rect`.
    bool Drives(const engine::RectTransform& rect, DrivenTransformProperties properties) const;
    bool empty() const { return entries_.empty(); }

private:
    struct Entry {
        engine::Ref<engine::RectTransform> rect;
        DrivenTransformProperties properties;
    };
    std::vector<Entry> entries_;
};

}  // namespace platform
