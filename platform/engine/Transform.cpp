/*
 * Stores local position, rotation and scale and derives world values by climbing the parent chain
 * on every read. Nothing is cached, so a change to a parent shows at once in its descendants, and
 * the cost grows with depth. Sibling order lives in the parent's children_ or, for a root, in its
 * scene's roots list, and Siblings() picks between them. SetParent must keep parent_ and those
 * lists in agreement.
 */
#include "engine/Transform.h"

#include <algorithm>

#include "engine/Debug.h"
#include "engine/detail/World.h"

namespace engine {

using detail::Access;
using detail::HookScope;

namespace {

Vector3 SafeDivide(Vector3 a, Vector3 b) {
    // A zero scale has no inverse; such an axis maps to 0 rather than to infinity.
    auto div = [](float x, float y) { return y != 0 ? x / y : 0.0f; };
    return {div(a.x, b.x), div(a.y, b.y), div(a.z, b.z)};
}

}  // namespace

Transform::Transform() = default;
// Only the local values are copied. The parent and children stay empty, so a clone starts outside
// the hierarchy.
Transform::Transform(const Transform& other)
    : Component(other),
      localPosition_(other.localPosition_),
      localRotation_(other.localRotation_),
      localScale_(other.localScale_) {}
Transform::~Transform() = default;

// The copy constructor is protected, so std::make_unique could not call it.
std::unique_ptr<Component> Transform::CloneComponent() const { return std::unique_ptr<Component>(new Transform(*this)); }

void Transform::CopyLocalFrom(const Transform& other) {
    localPosition_ = other.localPosition_;
    localRotation_ = other.localRotation_;
    localScale_ = other.localScale_;
}

Vector3 Transform::position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }
void Transform::SetPosition(Vector3 world) { localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world; }

Quaternion Transform::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }
void Transform::SetRotation(Quaternion world) {
    // Solves world = parent * local for local. The inverse has to be on the left because
    // quaternion multiplication does not commute.
    localRotation_ = Quaternion::Normalize(parent_ ? Quaternion::Inverse(parent_->rotation()) * world : world);
}

Vector3 Transform::lossyScale() const {
    return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    // Scale, then rotate, then translate: with scale 2, no rotation and position (5, 0, 0), the
    // point (1, 0, 0) becomes (7, 0, 0) in the parent's space.
    const Vector3 inParent = localPosition_ + localRotation_ * Vector3::Scale(localScale_, local);
    return parent_ ? parent_->TransformPoint(inParent) : inParent;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    // Ancestors are undone first, then this transform's own steps in reverse order: 7 - 5 = 2, and
    // 2 / 2 = 1. An axis with scale 0 comes back as 0, so its original value is lost.
    const Vector3 inParent = parent_ ? parent_->InverseTransformPoint(world) : world;
    return SafeDivide(Quaternion::Inverse(localRotation_) * (inParent - localPosition_), localScale_);
}

Vector3 Transform::TransformVector(Vector3 local) const {
    // Leaves out the position, so moving a transform does not affect vectors, while scale still
    // changes their length.
    const Vector3 inParent = localRotation_ * Vector3::Scale(localScale_, local);
    return parent_ ? parent_->TransformVector(inParent) : inParent;
}

Vector3 Transform::InverseTransformVector(Vector3 world) const {
    const Vector3 inParent = parent_ ? parent_->InverseTransformVector(world) : world;
    return SafeDivide(Quaternion::Inverse(localRotation_) * inParent, localScale_);
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

// Returns the live list, which callers edit in place. Without a parent or a known scene it is a
// shared empty list, in which lookups find nothing.
std::vector<Transform*>& Transform::Siblings() const {
    if (parent_) return parent_->children_;
    const Transform* top = this;
    detail::SceneData* scene = detail::FindScene(Access::SceneHandle(top->gameObject()));
    static std::vector<Transform*> none;
    return scene ? scene->roots : none;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    // The walk starts at this, so a transform counts as its own child. SetParent relies on that to
    // refuse itself as parent.
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &ancestor) return true;
    return false;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    GameObject& go = gameObject();
    // A cycle would make every climb through parent_, such as root(), run forever.
    if (parent && parent->IsChildOf(*this)) {
        Debug::LogError("Cannot make '" + go.name() + "' a child of itself or of its own descendant");
        return;
    }
    if (Access::Destroying(go) || IsDestroyed() ||
        (parent && (parent->IsDestroyed() || Access::Destroying(parent->gameObject())))) {
        Debug::LogError("Cannot change the parent of '" + go.name() + "': an object involved is being destroyed");
        return;
    }
    if (parent && Access::IsTemplate(go) != Access::IsTemplate(parent->gameObject())) {
        Debug::LogError("Cannot parent '" + go.name() + "' across a template and a scene");
        return;
    }
    HookScope scope;
    // These readings depend on the current parent_, so they must be taken before the relinking
    // below.
    const Vector3 worldPosition = position();
    const Quaternion worldRotation = rotation();
    const Vector3 worldScale = lossyScale();
    const bool wasActive = go.activeInHierarchy();
    const int sceneHandle = Access::SceneOf(go)->handle;

    // Must run before parent_ changes, because Siblings() follows parent_ and would otherwise
    // search the new list, leaving a stale pointer in the old one.
    std::erase(Siblings(), this);
    parent_ = parent;
    if (parent) {
        parent->children_.push_back(this);
    } else {
        // A new root stays in the scene it was in, and Siblings() finds its roots list through
        // this handle.
        Access::SceneHandle(go) = sceneHandle;
        if (detail::SceneData* scene = detail::FindScene(sceneHandle)) scene->roots.push_back(this);
    }
    if (worldPositionStays) {
        // parent_ is already the new one, so the setters convert into its space. A world scale of
        // 2 under a parent scale of 4 gives a local scale of 0.5.
        SetPosition(worldPosition);
        SetRotation(worldRotation);
        localScale_ = parent ? SafeDivide(worldScale, parent->lossyScale()) : worldScale;
    }
    if (wasActive != go.activeInHierarchy()) Access::RefreshSubtree(go);
}

Transform* Transform::GetChild(int index) const {
    return index >= 0 && index < childCount() ? children_[static_cast<std::size_t>(index)] : nullptr;
}

std::vector<Ref<Transform>> Transform::children() const {
    std::vector<Ref<Transform>> out;
    out.reserve(children_.size());
    for (Transform* child : children_) out.emplace_back(child);
    return out;
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    // For "a/b" the first pass finds child "a" and the second looks for "b" beneath it. There is
    // no backtracking: if the first "a" has no "b", a second child named "a" is not tried.
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* child : at->children_)
            if (child->gameObject().name() == part) {
                next = child;
                break;
            }
        if (!next) return nullptr;
        at = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    // Still at this means the path was empty, which counts as no match.
    return at == this ? nullptr : const_cast<Transform*>(at);
}

int Transform::GetSiblingIndex() const {
    const auto& siblings = Siblings();
    const auto it = std::find(siblings.begin(), siblings.end(), this);
    // A transform missing from its list also reports 0.
    return it == siblings.end() ? 0 : static_cast<int>(it - siblings.begin());
}

void Transform::SetSiblingIndex(int index) {
    auto& siblings = Siblings();
    const auto it = std::find(siblings.begin(), siblings.end(), this);
    if (it == siblings.end()) return;
    siblings.erase(it);
    // The index counts positions after the removal: moving A to 2 in [A, B, C] leaves [B, C], then
    // gives [B, C, A]. Out-of-range values land at the nearest end.
    const int clamped = std::clamp(index, 0, static_cast<int>(siblings.size()));
    siblings.insert(siblings.begin() + clamped, this);
}

void Transform::SetAsLastSibling() { SetSiblingIndex(static_cast<int>(Siblings().size())); }

void Transform::DetachChildren() {
    // Walks the snapshot from children(), since each SetParent call erases from children_.
    // Detached children become scene roots and keep their world placement.
    for (auto& child : children())
        if (child) child->SetParent(nullptr, true);
}

}  // namespace engine
