/*
 * Finds which rectangle must be laid out after a change, queues it, and later walks its subtree in
 * four passes. Input passes go from the leaves up, because a parent's size depends on its
 * children; control passes go from the root down, because a child's space depends on its parent.
 * Size queries combine the values of the enabled layout elements on one object. LayoutElement's
 * setters feed the same marking route, and the tracker only records what controllers drive.
 */
#include "ui/LayoutRebuilder.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "ui/CanvasUpdate.h"
#include "ui/LayoutElement.h"

namespace platform {

using engine::RectTransform;

namespace {

// The dynamic_cast reaches interfaces that the component base knows nothing of. The result is a
// separate list in component order and owns nothing.
template <class I>
std::vector<I*> Enabled(const engine::GameObject& go) {
    std::vector<I*> out;
    for (auto& c : go.GetAllComponents())
        if (auto* i = dynamic_cast<I*>(c.get()); i && c->isActiveAndEnabled()) out.push_back(i);
    return out;
}

// Accepts null, so the climb in MarkLayoutForRebuild ends cleanly at the top of the hierarchy.
bool HasGroup(const engine::Transform* t) { return t && !Enabled<ILayoutGroup>(t->gameObject()).empty(); }

// A child that is inactive or has no RectTransform is left out, and since the passes recurse
// through this list, everything below it is skipped too.
std::vector<RectTransform*> ChildRects(RectTransform& rect) {
    std::vector<RectTransform*> out;
    for (int i = 0; i < rect.childCount(); ++i)
        if (auto* child = dynamic_cast<RectTransform*>(rect.GetChild(i)); child && child->gameObject().activeInHierarchy())
            out.push_back(child);
    return out;
}

// Children first, so a group sees its children's sizes.
void Calculate(RectTransform& rect, bool horizontal) {
    for (RectTransform* child : ChildRects(rect)) Calculate(*child, horizontal);
    for (ILayoutElement* e : Enabled<ILayoutElement>(rect.gameObject()))
        horizontal ? e->CalculateLayoutInputHorizontal() : e->CalculateLayoutInputVertical();
}

// Self controllers, then the other controllers, then the children.
void Control(RectTransform& rect, bool horizontal) {
    auto controllers = Enabled<ILayoutController>(rect.gameObject());
    // A self controller must fix this rectangle's own size before a group divides that size among
    // children. The stable version keeps component order within each half: group A, self S, group
    // B becomes S, A, B.
    std::stable_partition(controllers.begin(), controllers.end(),
                          [](ILayoutController* c) { return dynamic_cast<ILayoutSelfController*>(c) != nullptr; });
    for (ILayoutController* c : controllers) horizontal ? c->SetLayoutHorizontal() : c->SetLayoutVertical();
    for (RectTransform* child : ChildRects(rect)) Control(*child, horizontal);
}

// The highest priority wins, and equal priorities give the larger value. A negative value means no
// opinion and is skipped whatever its priority. For 50 and 80 at priority 1 and 200 at priority 0,
// the result is 80. The fallback is returned when no element has an opinion.
float Property(const RectTransform& rect, float (ILayoutElement::*get)() const, float fallback) {
    int bestPriority = -2147483647;
    float best = fallback;
    bool found = false;
    for (ILayoutElement* e : Enabled<ILayoutElement>(rect.gameObject())) {
        const float value = (e->*get)();
        if (value < 0) continue;
        const int priority = e->layoutPriority();
        if (!found || priority > bestPriority) {
            best = value;
            bestPriority = priority;
            found = true;
        } else if (priority == bestPriority) {
            best = std::max(best, value);
        }
    }
    return best;
}

}  // namespace

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform& rect) {
    RectTransform* root = &rect;
    while (true) {
        auto* parent = dynamic_cast<RectTransform*>(root->parent());
        // The climb stops at the first parent without an enabled group, even if another group sits
        // higher up. For group A over group B over a label, the root is A.
        if (!HasGroup(parent)) break;
        root = parent;
    }
    // The controller check applies only when the climb went nowhere; otherwise the root is known
    // to be a group.
    if (root == &rect && Enabled<ILayoutController>(rect.gameObject()).empty()) return;
    CanvasUpdate::RegisterLayoutRebuild(*root);
}

void LayoutRebuilder::Rebuild(RectTransform& layoutRoot) {
    // Each pass runs component code that may destroy the root, so the reference is tested again
    // before every later pass.
    engine::Ref<RectTransform> keep(layoutRoot);
    Calculate(layoutRoot, true);
    if (keep) Control(layoutRoot, true);
    if (keep) Calculate(layoutRoot, false);
    if (keep) Control(layoutRoot, false);
}

float LayoutUtility::GetMinSize(const RectTransform& rect, int axis) {
    return Property(rect, axis == 0 ? &ILayoutElement::minWidth : &ILayoutElement::minHeight, 0);
}

float LayoutUtility::GetPreferredSize(const RectTransform& rect, int axis) {
    const float preferred =
        Property(rect, axis == 0 ? &ILayoutElement::preferredWidth : &ILayoutElement::preferredHeight, 0);
    // A minimum of 100 with a preferred size of 60 gives 100.
    return std::max(GetMinSize(rect, axis), preferred);
}

float LayoutUtility::GetFlexibleSize(const RectTransform& rect, int axis) {
    return Property(rect, axis == 0 ? &ILayoutElement::flexibleWidth : &ILayoutElement::flexibleHeight, 0);
}

void DrivenRectTransformTracker::Add(const engine::Object*, RectTransform& rect, DrivenTransformProperties properties) {
    entries_.push_back({engine::Ref<RectTransform>(rect), properties});
}

// Flags from separate entries are combined, so X position and X width added in two calls satisfy a
// query for both. A query for None is true even for a rectangle that was not added.
bool DrivenRectTransformTracker::Drives(const RectTransform& rect, DrivenTransformProperties properties) const {
    unsigned have = 0;
    for (const auto& e : entries_)
        if (e.rect.get() == &rect) have |= static_cast<unsigned>(e.properties);
    return Has(static_cast<DrivenTransformProperties>(have), properties);
}

void LayoutElement::Set(float& field, float value) {
    if (field == value) return;
    field = value;
    SetDirty();
}

void LayoutElement::SetIgnoreLayout(bool ignore) {
    if (ignoreLayout_ == ignore) return;
    ignoreLayout_ = ignore;
    SetDirty();
}

void LayoutElement::SetLayoutPriority(int v) {
    if (layoutPriority_ == v) return;
    layoutPriority_ = v;
    SetDirty();
}

// An inactive object or one without a RectTransform queues nothing.
void LayoutElement::SetDirty() {
    if (auto* rt = dynamic_cast<RectTransform*>(&transform()); rt && gameObject().activeInHierarchy())
        LayoutRebuilder::MarkLayoutForRebuild(*rt);
}

}  // namespace platform
