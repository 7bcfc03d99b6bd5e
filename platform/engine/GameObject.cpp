/*
 * Builds scene nodes, finds them, edits their components and copies whole subtrees. A new node is
 * first linked into the tree by Access::NewObject, and a refresh then runs its hooks, so Awake
 * sees the object already in place. Calls that may run hooks hold a HookScope: objects destroyed
 * meanwhile stay in memory until the outermost scope closes, and a Ref taken before the hooks
 * tells whether the result survived. Instantiate works in stages inside a batch: snapshot the
 * source, clone it, place the copy, let the clones fix their references, then close the batch so
 * that the hooks run.
 */
#include "engine/GameObject.h"

#include <algorithm>
#include <functional>
#include <typeinfo>

#include "engine/Debug.h"
#include "engine/Transform.h"
#include "engine/detail/World.h"

namespace engine {

using detail::Access;
using detail::HookScope;
using detail::W;

namespace {

// The last entry of creationTargets wins over the active scene, so nested scene builds create into
// the innermost one.
int CreationScene() {
    auto& w = W();
    return w.creationTargets.empty() ? w.activeScene : w.creationTargets.back();
}

// The parts are views into the caller's text, which must outlive them. "A/B" gives A and B, "A//B"
// gives an empty middle part, a trailing slash adds nothing, and empty text gives no parts.
std::vector<std::string_view> SplitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        const auto slash = path.find('/');
        parts.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return parts;
}

// Live scenes in search order: loaded scenes by load order, then the kept scene.
std::vector<detail::SceneData*> SearchScenes() {
    std::vector<detail::SceneData*> order;
    for (auto& s : W().scenes)
        if (s->kind == detail::SceneKind::Normal && s->loaded) order.push_back(s.get());
    order.push_back(detail::FindScene(W().keptScene));
    return order;
}

// `from` already matches parts[index - 1], and index is the next name to look for. A failed branch
// falls back to the next sibling: for "A/B/C" with two children named B where the second alone
// holds C, the second is still reached.
GameObject* DescendActive(Transform* from, const std::vector<std::string_view>& parts, std::size_t index) {
    if (index == parts.size()) return &from->gameObject();
    for (Transform* child : Access::Children(*from)) {
        GameObject& go = child->gameObject();
        if (go.activeInHierarchy() && !Access::Destroying(go) && go.name() == parts[index])
            if (GameObject* found = DescendActive(child, parts, index + 1)) return found;
    }
    return nullptr;
}

}  // namespace

GameObject::GameObject(std::string name) : name_(std::move(name)) {}
GameObject::~GameObject() = default;

// The Ref is taken before the refresh because Awake or OnEnable may destroy the new object; the
// caller then gets a null Ref instead of a dangling pointer.
Ref<GameObject> GameObject::Create(std::string name) {
    HookScope scope;
    GameObject* go = Access::NewObject(std::move(name), nullptr, CreationScene());
    Ref<GameObject> ref(go);
    Access::RefreshSubtree(*go);
    return ref;
}

Ref<GameObject> GameObject::Create(std::string name, Transform* parent) {
    if (!parent) return Create(std::move(name));
    // A dying parent is about to be detached and freed, so a child linked under it now would be
    // lost with it.
    if (parent->IsDestroyed() || Access::Destroying(parent->gameObject())) {
        Debug::LogError("Cannot create '" + name + "' under an object that is being destroyed");
        return {};
    }
    HookScope scope;
    // The scene handle 0 is ignored here: with a parent given, the object's scene is found by
    // climbing to its root.
    GameObject* go = Access::NewObject(std::move(name), parent, 0);
    Ref<GameObject> ref(go);
    Access::RefreshSubtree(*go);
    return ref;
}

Ref<GameObject> GameObject::Create(std::string name, const Ref<Transform>& parent) {
    return Create(std::move(name), parent.get());
}

// The search has two passes. The first tries the roots of the scenes in order; the second, for a
// name without a leading slash, walks whole trees. A root in a later scene therefore beats a
// nested object in an earlier one, and "B/C" can match a B at any depth while "/B/C" needs B to be
// a root.
Ref<GameObject> GameObject::Find(std::string_view nameOrPath) {
    const bool rooted = !nameOrPath.empty() && nameOrPath.front() == '/';
    if (rooted) nameOrPath.remove_prefix(1);
    const auto parts = SplitPath(nameOrPath);
    // Empty text and a lone "/" both end here, which keeps parts[0] below in range.
    if (parts.empty()) return {};
    GameObject* found = nullptr;
    std::function<void(Transform*, bool)> walk = [&](Transform* t, bool isRoot) {
        // Once a match exists, the calls still pending in the recursion return at once, so the
        // first hit in depth-first order is kept.
        if (found) return;
        GameObject& go = t->gameObject();
        if (!go.activeInHierarchy() || Access::Destroying(go)) return;
        if ((isRoot || !rooted) && go.name() == parts[0]) found = DescendActive(t, parts, 1);
        if (!rooted)
            for (Transform* child : Access::Children(*t)) walk(child, false);
    };
    for (auto* scene : SearchScenes()) {
        // Roots first, so a top-level object wins over a deeper namesake.
        for (Transform* root : scene->roots)
            if (!found && root->gameObject().activeInHierarchy() && root->gameObject().name() == parts[0])
                found = DescendActive(root, parts, 1);
        if (found) break;
    }
    if (!found && !rooted)
        for (auto* scene : SearchScenes())
            for (Transform* root : scene->roots) walk(root, true);
    return Ref<GameObject>(found);
}

std::vector<Ref<GameObject>> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<Ref<GameObject>> out;
    std::function<void(Transform*)> walk = [&](Transform* t) {
        GameObject& go = t->gameObject();
        // Stopping here drops the whole branch, since nothing below an inactive object is active
        // in the hierarchy.
        if (!go.activeInHierarchy() || Access::Destroying(go)) return;
        if (go.tag() == tag) out.emplace_back(&go);
        for (Transform* child : Access::Children(*t)) walk(child);
    };
    for (auto* scene : SearchScenes())
        for (Transform* root : scene->roots) walk(root);
    return out;
}

// Computed by climbing to the root on each call, not cached, so a flag changed on an ancestor
// counts immediately.
bool GameObject::activeInHierarchy() const {
    for (const Transform* t = transform_; t; t = t->parent())
        if (!t->gameObject().activeSelf_) return false;
    return true;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    HookScope scope;
    // The flag has to change before the refresh, which compares it with the state of the
    // components to choose between OnEnable and OnDisable. An object already being destroyed keeps
    // the new flag but runs no hooks from here.
    activeSelf_ = active;
    if (destroying_ || IsDestroyed()) return;
    Access::RefreshSubtree(*this);
}

// Template objects do have scene data internally, but callers get a default Scene for them.
Scene GameObject::scene() const {
    const detail::SceneData* data = Access::SceneOf(*this);
    return data && data->kind != detail::SceneKind::Templates ? Scene(data->handle) : Scene();
}

std::string GameObject::GetPath() const {
    std::string path = name_;
    for (const Transform* t = transform_->parent(); t; t = t->parent()) path = t->gameObject().name_ + "/" + path;
    return path;
}

// Takes ownership of the component. The result is null when there was nothing to add, when the
// object is being destroyed, or when the component was destroyed by a hook during the add. The
// owner must be set before the refresh, which ignores a component without one.
Component* GameObject::AddComponentImpl(std::unique_ptr<Component> component) {
    if (!component) return nullptr;
    if (destroying_ || IsDestroyed()) {
        Debug::LogError("Cannot add a component to '" + name_ + "': it is being destroyed");
        return nullptr;
    }
    HookScope scope;
    auto& w = W();
    Component* added = component.get();
    added->gameObject_ = this;
    added->order_ = w.nextOrder++;
    if (auto* replacement = dynamic_cast<Transform*>(added)) {
        // A Transform subclass takes the old Transform's place in the hierarchy.
        Transform* old = transform_;
        // The new Transform takes over the local values, the parent link and the children, and the
        // children are pointed back at it. The entry in the sibling list is swapped in place, so
        // sibling order does not change.
        replacement->CopyLocalFrom(*old);
        replacement->parent_ = old->parent_;
        replacement->children_ = std::move(old->children_);
        old->children_.clear();
        for (Transform* child : replacement->children_) child->parent_ = replacement;
        auto& siblings = old->Siblings();
        std::replace(siblings.begin(), siblings.end(), old, replacement);
        old->parent_ = nullptr;
        old->destroying_ = true;
        Access::MarkDead(*old);
        // The old Transform is parked in deadComponents because code further up the stack may
        // still hold its address. It must be moved out before slot 0 is overwritten, or the
        // assignment would delete it on the spot. Slot 0 stays the Transform, which CloneTree
        // relies on.
        w.deadComponents.push_back(std::move(components_.front()));
        components_.front() = std::move(component);
        transform_ = replacement;
    } else {
        components_.push_back(std::move(component));
    }
    w.behaviours.push_back(added);
    Ref<Component> ref(added);
    Access::RefreshComponent(*added);
    return ref.get() ? added : nullptr;
}

// The two walks treat inactive objects differently. Going down, an inactive object ends its
// branch. Going up, it is merely skipped, because an ancestor of an inactive object may itself be
// active.
std::vector<Component*> GameObject::Collect(Walk walk, bool includeInactive) const {
    std::vector<Component*> out;
    auto take = [&](const GameObject& go) {
        for (const auto& c : go.components_)
            if (!c->IsDestroyed()) out.push_back(c.get());
    };
    if (walk == Walk::Parents) {
        for (const Transform* t = transform_; t; t = t->parent()) {
            const GameObject& go = t->gameObject();
            if (includeInactive || go.activeInHierarchy()) take(go);
        }
        return out;
    }
    std::function<void(const GameObject&)> down = [&](const GameObject& go) {
        if (!includeInactive && !go.activeInHierarchy()) return;
        take(go);
        for (Transform* child : go.transform_->children_) down(child->gameObject());
    };
    down(*this);
    return out;
}

bool GameObject::SendMessage(std::string_view method, const std::string& argument) {
    HookScope scope;
    // The receivers are gathered first, as Refs, because a handler may add or remove components
    // and so change components_. One destroyed by an earlier handler is passed over, yet still
    // counts towards the true result.
    std::vector<Ref<Component>> receivers;
    for (auto& c : components_)
        if (c->HasMessageHandler(method)) receivers.emplace_back(c.get());
    for (auto& ref : receivers)
        if (Component* c = ref.get()) c->HandleMessage(method, argument);
    return !receivers.empty();
}

// ---- Instantiate -------------------------------------------------------------------------------

namespace {

// The source tree as it was before copying began: a copy placed under the source itself (or one
// of its descendants) must not be copied again.
struct SourceNode {
    const GameObject* object;
    std::vector<SourceNode> children;
};

SourceNode Snapshot(const GameObject& source) {
    SourceNode node{&source, {}};
    for (Transform* child : Access::Children(source.transform())) node.children.push_back(Snapshot(child->gameObject()));
    return node;
}

// Copies one node and then its children. `map` gains a pair of source and copy for the object, its
// Transform and each component added, parents before children. The scene handle matters for the
// top node alone; the recursion passes 0 because children have a parent.
GameObject* CloneTree(const SourceNode& node, Transform* parent, int sceneHandle, CloneMap& map) {
    const GameObject& source = *node.object;
    GameObject* copy = Access::NewObject(source.name(), parent, sceneHandle);
    copy->SetLayer(source.layer());
    copy->SetTag(source.tag());
    // Set before the components are added, so those of an inactive copy are not queued for Awake.
    if (!source.activeSelf()) copy->SetActive(false);
    auto& pairs = Access::Pairs(map);
    pairs.emplace_back(const_cast<GameObject*>(&source), copy);
    auto& sourceComponents = Access::Components(const_cast<GameObject&>(source));
    // The Transform: a subclass replaces the plain one, then the local values are copied.
    const Transform& sourceTransform = source.transform();
    // The exact type is compared because a plain Transform already exists in the copy and needs no
    // replacement.
    if (typeid(sourceTransform) != typeid(Transform))
        if (std::unique_ptr<Component> clone = Access::Clone(sourceTransform)) copy->AddComponent(std::move(clone));
    Access::CopyLocal(copy->transform(), sourceTransform);
    // Recorded after the possible replacement, so the map points at the Transform the copy ends up
    // with.
    pairs.emplace_back(const_cast<Transform*>(&sourceTransform), &copy->transform());
    for (std::size_t i = 1; i < sourceComponents.size(); ++i) {
        const Component& original = *sourceComponents[i];
        if (original.IsDestroyed()) continue;
        std::unique_ptr<Component> clone = Access::Clone(original);
        if (!clone) {
            Debug::LogError("Instantiate: " + original.GetTypeName() + " on '" + source.name() +
                            "' cannot be cloned; the copy lacks it");
            continue;
        }
        Ref<Component> added = copy->AddComponent(std::move(clone));
        if (added) pairs.emplace_back(const_cast<Component*>(&original), added.get());
    }
    for (const SourceNode& child : node.children) CloneTree(child, &copy->transform(), 0, map);
    return copy;
}

}  // namespace

static GameObject* InstantiateImpl(GameObject* original, Transform* parent, bool worldPositionStays, CloneMap& map) {
    if (!original || original->IsDestroyed()) {
        Debug::LogError("Instantiate: the object to copy is null or destroyed");
        return nullptr;
    }
    if (parent && (parent->IsDestroyed() || Access::Destroying(parent->gameObject()))) {
        Debug::LogError("Instantiate: the parent is being destroyed");
        return nullptr;
    }
    HookScope scope;
    const Transform& source = original->transform();
    const Vector3 worldPosition = source.position();
    const Quaternion worldRotation = source.rotation();
    const Vector3 worldScale = source.lossyScale();

    // While the batch is open, components added to active objects are queued instead of awakened,
    // so no Awake sees a half-built copy.
    Access::BeginBatch();
    int sceneHandle = W().activeScene;
    if (!W().creationTargets.empty()) sceneHandle = W().creationTargets.back();
    GameObject* copy = CloneTree(Snapshot(*original), parent, sceneHandle, map);
    copy->SetName(original->name() + "(Clone)");
    Transform& t = copy->transform();
    // Without a parent the world pose is applied, since the source's local values may be relative
    // to a parent the copy does not have. With a parent and worldPositionStays false, the copied
    // local values stand.
    if (!parent || worldPositionStays) {
        t.SetPosition(worldPosition);
        t.SetRotation(worldRotation);
        if (parent) {
            const Vector3 ps = parent->lossyScale();
            auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };  // a zero parent scale has no inverse
            // Turns the world scale into a local one per axis: a source of world scale 4 under a
            // parent of scale 2 gets 2.
            t.SetLocalScale({div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)});
        } else {
            t.SetLocalScale(worldScale);
        }
    }
    // Runs after the whole tree is copied, so the map is complete, and before EndBatch, so
    // references are remapped by the time Awake runs. An exception in one component is logged and
    // the rest still get their call.
    for (const auto& [from, to] : Access::Pairs(map))
        if (auto* c = dynamic_cast<Component*>(to)) detail::Guarded([&] { Access::CallOnCloned(*c, map); });
    // Taken before the batch closes, since the hooks it releases may destroy the copy; the result
    // is then null.
    Ref<GameObject> ref(copy);
    Access::EndBatch();
    return ref.get();
}

Ref<GameObject> Object::Instantiate(const Ref<GameObject>& original, Transform* parent, bool worldPositionStays) {
    CloneMap map;
    return Ref<GameObject>(InstantiateImpl(original.get(), parent, worldPositionStays, map));
}

Ref<GameObject> Object::Instantiate(const Ref<GameObject>& original, const Ref<Transform>& parent, bool worldPositionStays) {
    return Instantiate(original, parent.get(), worldPositionStays);
}

// Copies the whole object that owns the component, then looks up the counterpart in the map. The
// result is null when the component could not be cloned or a hook destroyed it.
Component* Object::InstantiateComponent(Component* original, Transform* parent, bool worldPositionStays) {
    if (!original) {
        Debug::LogError("Instantiate: the component to copy is null or destroyed");
        return nullptr;
    }
    // Keeps a copy destroyed by its own Awake in memory until the return, so that IsDestroyed can
    // still be read from it below.
    HookScope scope;
    CloneMap map;
    GameObject* copy = InstantiateImpl(&original->gameObject(), parent, worldPositionStays, map);
    if (!copy) return nullptr;
    auto* found = dynamic_cast<Component*>(map.Find(original));
    return found && !found->IsDestroyed() ? found : nullptr;
}

}  // namespace engine
