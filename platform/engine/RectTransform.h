#pragma once

// A Transform that is also a rectangle in its parent's rectangle: anchors (fractions of the parent's
// rectangle), a pivot (a fraction of its own), the pivot's offset from the anchors' reference point
// (anchoredPosition) and the size beyond the anchors' span (sizeDelta). A parent that is not a
// RectTransform counts as a zero rectangle at its origin.
//
// The local position stays the stored truth (so Transform calls keep working); anchoredPosition is
// read through it. Changing anchors, pivot or size keeps every affected anchoredPosition, as
// children keep theirs when this rectangle changes; a copy (Instantiate) takes the original's
// anchoredPosition in the rectangle of the parent it is copied under. Components that implement
// RectTransformDimensionsListener hear when the rectangle's size changes, on this object and on
// descendants whose size follows. Main thread only.

#include <array>
#include <string>

#include "engine/Rect.h"
#include "engine/Transform.h"

namespace engine {

class RectTransformDimensionsListener {
public:
    virtual void OnRectTransformDimensionsChange() = 0;

protected:
    ~RectTransformDimensionsListener() = default;
};

class RectTransform : public Transform {
public:
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Edge { Left, Right, Top, Bottom };

    RectTransform() = default;

    // A new object carrying a RectTransform, child of `parent` at its origin.
    static Ref<RectTransform> Create(std::string name, Transform* parent = nullptr);
    static Ref<RectTransform> Create(std::string name, const Ref<Transform>& parent) {
        return Create(std::move(name), parent.get());
    }

    Vector2 anchorMin() const { return anchorMin_; }
    Vector2 anchorMax() const { return anchorMax_; }
    Vector2 pivot() const { return pivot_; }
    Vector2 sizeDelta() const { return sizeDelta_; }
    Vector2 anchoredPosition() const;
    Vector3 anchoredPosition3D() const;
    Vector2 offsetMin() const { return anchoredPosition() - Vector2::Scale(sizeDelta_, pivot_); }
    Vector2 offsetMax() const { return anchoredPosition() + Vector2::Scale(sizeDelta_, Vector2::one() - pivot_); }
    void SetAnchorMin(Vector2 value);
    void SetAnchorMax(Vector2 value);
    void SetPivot(Vector2 value);
    void SetSizeDelta(Vector2 value);
    void SetAnchoredPosition(Vector2 value);
    void SetAnchoredPosition3D(Vector3 value);
    void SetOffsetMin(Vector2 value);
    void SetOffsetMax(Vector2 value);

    // The rectangle in its own local space: origin at -pivot * size.
    Rect rect() const;
    // Sets the size along `axis` (sizeDelta absorbs the anchors' span).
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Anchors both ends of `axis` to the parent's `edge`, `inset` away from it, with `size`.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

    // Bottom-left, top-left, top-right, bottom-right.
    std::array<Vector3, 4> GetLocalCorners() const;
    std::array<Vector3, 4> GetWorldCorners() const;

    // The parent's rectangle size (zero when the parent is not a RectTransform).
    Vector2 parentSize() const;

protected:
    RectTransform(const RectTransform& other) = default;
    std::unique_ptr<Component> CloneComponent() const override;
    void CopyLocalFrom(const Transform& other) override;

private:
    // Runs `apply`, then restores the anchored positions taken before it (this one's too with
    // `keepSelf`) and tells listeners of every rectangle whose size changed.
    template <class F>
    void Change(F apply, bool keepSelf = true);
    Vector2 ReferencePoint() const;

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 sizeDelta_{100, 100};
};

}  // namespace engine
