/*
 * Lays out a rectangle relative to its parent's from anchors, pivot and size delta. The rectangle
 * and anchored position are computed on each call, while the position itself is kept as the
 * Transform's local position. A change to a parent's size or pivot would therefore shift its
 * children's anchored positions, so the layout setters go through Change. It records the subtree,
 * applies the edit, puts anchored positions back and then notifies listeners of size changes.
 */
#include "engine/RectTransform.h"

#include <vector>

#include "engine/GameObject.h"

namespace engine {

namespace {

struct Snapshot {
    // A weak handle, because a listener may destroy an object that is still waiting in the list.
    Ref<RectTransform> rect;
    Vector2 anchored;
    Vector2 size;
};

// Lists a parent before its children. The walk stops at a child that is not a RectTransform, so
// rectangles below such a child are not recorded.
void Collect(RectTransform& rt, std::vector<Snapshot>& out) {
    out.push_back({Ref<RectTransform>(rt), rt.anchoredPosition(), rt.rect().size()});
    for (int i = 0; i < rt.childCount(); ++i)
        if (auto* child = dynamic_cast<RectTransform*>(rt.GetChild(i))) Collect(*child, out);
}

void Notify(RectTransform& rt) {
    for (auto& c : rt.gameObject().GetAllComponents())
        if (auto* listener = dynamic_cast<RectTransformDimensionsListener*>(c.get()); listener && c->isActiveAndEnabled())
            listener->OnRectTransformDimensionsChange();
}

}  // namespace

Ref<RectTransform> RectTransform::Create(std::string name, Transform* parent) {
    Ref<GameObject> go = parent ? GameObject::Create(std::move(name), parent) : GameObject::Create(std::move(name));
    return go->AddComponent<RectTransform>();
}

std::unique_ptr<Component> RectTransform::CloneComponent() const {
    return std::unique_ptr<Component>(new RectTransform(*this));
}

void RectTransform::CopyLocalFrom(const Transform& other) {
    Transform::CopyLocalFrom(other);
    if (const auto* rt = dynamic_cast<const RectTransform*>(&other)) {
        // These fields must be set before the position, because SetAnchoredPosition3D reads the
        // anchors and pivot through ReferencePoint. They are written directly, without Change, so
        // this step repositions no children.
        anchorMin_ = rt->anchorMin_;
        anchorMax_ = rt->anchorMax_;
        pivot_ = rt->pivot_;
        sizeDelta_ = rt->sizeDelta_;
        // A copy holds the original's place in its own parent's rectangle, which may differ in
        // size (a template's root has no parent rectangle at all).
        SetAnchoredPosition3D(rt->anchoredPosition3D());
    }
}

Vector2 RectTransform::parentSize() const {
    const auto* p = dynamic_cast<const RectTransform*>(parent());
    // Without a parent rectangle the size is zero, so anchors add nothing and rect() has exactly
    // the size delta.
    return p ? p->rect().size() : Vector2::zero();
}

Vector2 RectTransform::ReferencePoint() const {
    const auto* p = dynamic_cast<const RectTransform*>(parent());
    if (!p) return Vector2::zero();
    const Rect pr = p->rect();
    // Picks the point between the two anchors at the pivot's fraction. In a 200 by 100 parent with
    // a centred pivot, both anchors at (1, 1) give the reference point (100, 50).
    const Vector2 anchor = anchorMin_ + Vector2::Scale(anchorMax_ - anchorMin_, pivot_);
    return pr.position() + Vector2::Scale(pr.size(), anchor);
}

Rect RectTransform::rect() const {
    // With a parent 200 wide, anchors 0 and 1 and a size delta of -20, the width is 180; a pivot
    // of 0.5 then puts the left edge at -90.
    const Vector2 size = sizeDelta_ + Vector2::Scale(parentSize(), anchorMax_ - anchorMin_);
    return Rect(-Vector2::Scale(pivot_, size), size);
}

Vector2 RectTransform::anchoredPosition() const {
    const Vector3 p = localPosition();
    return Vector2(p.x, p.y) - ReferencePoint();
}

Vector3 RectTransform::anchoredPosition3D() const {
    const Vector2 a = anchoredPosition();
    return {a.x, a.y, localPosition().z};
}

void RectTransform::SetAnchoredPosition(Vector2 value) {
    const Vector2 p = ReferencePoint() + value;
    SetLocalPosition({p.x, p.y, localPosition().z});
}

void RectTransform::SetAnchoredPosition3D(Vector3 value) {
    const Vector2 p = ReferencePoint() + Vector2(value.x, value.y);
    SetLocalPosition({p.x, p.y, value.z});
}

template <class F>
void RectTransform::Change(F apply, bool keepSelf) {
    std::vector<Snapshot> before;
    // Must run before the edit, since anchored positions and sizes are derived from the fields it
    // alters.
    Collect(*this, before);
    apply();
    // Entry 0 is this object, and keepSelf decides whether it is repositioned too. If a centred
    // parent grows from 100 to 200, a child anchored to its right edge at -10 moves from local 40
    // to 90.
    for (std::size_t i = keepSelf ? 0 : 1; i < before.size(); ++i)
        if (RectTransform* rt = before[i].rect.get()) rt->SetAnchoredPosition(before[i].anchored);
    // Listeners run only after the repositioning loop has finished. Sizes are compared exactly,
    // and a change of position alone notifies nobody.
    for (auto& s : before) {
        RectTransform* rt = s.rect.get();
        if (!rt) continue;
        const Vector2 now = rt->rect().size();
        if (now.x != s.size.x || now.y != s.size.y) Notify(*rt);
    }
}

void RectTransform::SetAnchorMin(Vector2 value) { Change([&] { anchorMin_ = value; }); }
void RectTransform::SetAnchorMax(Vector2 value) { Change([&] { anchorMax_ = value; }); }
// Size does not depend on the pivot, so this normally notifies no listener, but it moves the
// rectangle's origin and with it the children's reference points.
void RectTransform::SetPivot(Vector2 value) { Change([&] { pivot_ = value; }); }
void RectTransform::SetSizeDelta(Vector2 value) { Change([&] { sizeDelta_ = value; }); }

void RectTransform::SetOffsetMin(Vector2 value) {
    const Vector2 offset = value - offsetMin();
    // Computed before the size changes. Shifting the position by the pivot's remaining share holds
    // the opposite edge still: width 100, pivot 0.5 and an offset of 10 give position +5 and width
    // 90, so the right edge stays at 50.
    const Vector2 anchored = anchoredPosition() + Vector2::Scale(offset, Vector2::one() - pivot_);
    Change([&] { sizeDelta_ -= offset; });
    SetAnchoredPosition(anchored);
}

void RectTransform::SetOffsetMax(Vector2 value) {
    const Vector2 offset = value - offsetMax();
    const Vector2 anchored = anchoredPosition() + Vector2::Scale(offset, pivot_);
    Change([&] { sizeDelta_ += offset; });
    SetAnchoredPosition(anchored);
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    const int i = static_cast<int>(axis);
    Vector2 delta = sizeDelta_;
    // Solves rect() for the size delta: size 150 in a parent 200 wide with anchors 0 and 1 gives
    // -50.
    delta[i] = size - parentSize()[i] * (anchorMax_[i] - anchorMin_[i]);
    SetSizeDelta(delta);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    const int i = edge == Edge::Top || edge == Edge::Bottom ? 1 : 0;
    const bool farEdge = edge == Edge::Top || edge == Edge::Right;
    const float anchor = farEdge ? 1.0f : 0.0f;
    Vector2 anchored = anchoredPosition();
    // The inset points into the parent from either side. With inset 10, size 50 and pivot 0.5,
    // Left gives 35 and Right gives -35. The other axis keeps its values.
    anchored[i] = farEdge ? -inset - size * (1 - pivot_[i]) : inset + size * pivot_[i];
    Change([&] {
        anchorMin_[i] = anchor;
        anchorMax_[i] = anchor;
        sizeDelta_[i] = size;
    });
    SetAnchoredPosition(anchored);
}

// Corner order is min-min, min-max, max-max, max-min, and callers may index by it.
std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
    const Rect r = rect();
    return {Vector3(r.xMin(), r.yMin(), 0), Vector3(r.xMin(), r.yMax(), 0), Vector3(r.xMax(), r.yMax(), 0),
            Vector3(r.xMax(), r.yMin(), 0)};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    auto corners = GetLocalCorners();
    // Each corner is transformed separately, so a rotated rectangle keeps its true outline instead
    // of becoming an axis-aligned box.
    for (auto& c : corners) c = TransformPoint(c);
    return corners;
}

}  // namespace engine
