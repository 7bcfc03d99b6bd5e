/*
 * Runs the life cycle of objects and components: creation in a scene, Awake, OnEnable, Start,
 * OnDisable, OnDestroy and the final freeing. State lives in one World, and per-component flags
 * record which hooks have run. Those flags are set before the hook is called, so a hook that
 * re-enters the engine does not trigger itself again. Destruction has two steps: handles are made
 * to read null, and the memory is freed later, when the outermost HookScope closes.
 */
#include "engine/Object.h"

#include <algorithm>
#include <atomic>

#include "engine/Debug.h"
#include "engine/Time.h"
#include "engine/detail/World.h"

namespace engine {

namespace detail {

namespace {

// Works on the World passed in and must not call W(), whose static is still being initialised at
// this point. The template scene is added as not loaded.
void InitScenes(World& w) {
    auto add = [&w](std::string name, SceneKind kind, bool loaded) {
        auto scene = std::make_unique<SceneData>();
        scene->handle = w.nextSceneHandle++;
        scene->name = std::move(name);
        scene->kind = kind;
        scene->loaded = loaded;
        w.scenes.push_back(std::move(scene));
        return w.scenes.back()->handle;
    };
    w.keptScene = add("DontDestroyOnLoad", SceneKind::Kept, true);
    w.templateScene = add("", SceneKind::Templates, false);
    w.activeScene = add("Untitled", SceneKind::Normal, true);
}

// Drops entries of destroyed components; runs only when no phase is iterating the list.
void CompactBehaviours(World& w) {
    std::erase_if(w.behaviours, [](Component* c) { return c == nullptr || c->IsDestroyed(); });
}

}  // namespace

World& W() {
    // Never destroyed: hooks and handles may outlive static destruction order.
    static World* world = [] {
        auto* w = new World();
        InitScenes(*w);
        return w;
    }();
    return *world;
}

SceneData* FindScene(int handle) {
    for (auto& s : W().scenes)
        if (s->handle == handle) return s.get();
    return nullptr;
}

// The returned reference survives growth of the scene list, because the list holds pointers to the
// scenes.
SceneData& NewScene(std::string name, SceneKind kind) {
    World& w = W();
    auto scene = std::make_unique<SceneData>();
    scene->handle = w.nextSceneHandle++;
    scene->name = std::move(name);
    scene->kind = kind;
    w.scenes.push_back(std::move(scene));
    return *w.scenes.back();
}

// The count must drop before the sweep, because CollectGarbage refuses to run while it is above
// zero.
HookScope::~HookScope() {
    if (--W().hookDepth == 0) CollectGarbage();
}

void CollectGarbage() {
    World& w = W();
    if (w.hookDepth > 0) return;
    // Has to come before the freeing below, since it reads IsDestroyed through the pointers in the
    // list.
    CompactBehaviours(w);
    // Repeats because a destructor may put further objects on the dead lists. The lists are moved
    // out first, so such additions do not touch a vector that is being cleared.
    while (!w.deadObjects.empty() || !w.deadComponents.empty()) {
        auto objects = std::move(w.deadObjects);
        auto components = std::move(w.deadComponents);
        w.deadObjects.clear();
        w.deadComponents.clear();
        // Destructors of user components run here; they must not need the engine.
        components.clear();
        objects.clear();
    }
}

// Stops any exception from a hook here and logs it, so the caller goes on with the remaining hooks
// and its own bookkeeping.
void Guarded(const std::function<void()>& hook) {
    try {
        hook();
    } catch (...) {
        Debug::LogException(std::current_exception());
    }
}

// Builds the object with its Transform in slot 0, hands ownership to w.objects and links it into
// the tree. No hooks run here; callers refresh afterwards. With a parent, sceneHandle is not used.
GameObject* Access::NewObject(std::string name, Transform* parent, int sceneHandle) {
    World& w = W();
    std::unique_ptr<GameObject> owned(new GameObject(std::move(name)));
    GameObject* go = owned.get();
    auto transform = std::make_unique<Transform>();
    transform->gameObject_ = go;
    transform->order_ = w.nextOrder++;
    go->transform_ = transform.get();
    w.behaviours.push_back(transform.get());
    go->components_.push_back(std::move(transform));
    w.objects.emplace(go, std::move(owned));
    if (parent) {
        go->transform_->parent_ = parent;
        parent->children_.push_back(go->transform_);
    } else {
        SceneData* scene = FindScene(sceneHandle);
        // A handle that matches no scene falls back to the active scene, then to the kept one, so
        // a root does not end up without a scene.
        if (!scene) scene = FindScene(w.activeScene);
        if (!scene) scene = FindScene(w.keptScene);
        go->sceneHandle_ = scene->handle;
        scene->roots.push_back(go->transform_);
    }
    return go;
}

// Only the root's handle counts, so moving a root to another scene carries its descendants along
// without touching them.
SceneData* Access::SceneOf(const GameObject& go) {
    const Transform* t = go.transform_;
    while (t->parent_) t = t->parent_;
    return FindScene(t->gameObject_->sceneHandle_);
}

// Not the exact opposite of IsTemplate: an object whose scene cannot be found is neither.
bool Access::IsLive(const GameObject& go) {
    const SceneData* scene = SceneOf(go);
    return scene && scene->kind != SceneKind::Templates;
}

bool Access::IsTemplate(const GameObject& go) {
    const SceneData* scene = SceneOf(go);
    return scene && scene->kind == SceneKind::Templates;
}

void Access::QueueStart(Component& c) {
    // Enabling, disabling and enabling again before Start leaves one queue entry, not two.
    if (c.startQueued_) return;
    c.startQueued_ = true;
    W().pendingStarts.emplace_back(&c);
}

void Access::RunPendingStarts() {
    HookScope scope;
    World& w = W();
    // Loops because a Start may create or enable components whose own Start is then queued.
    while (!w.pendingStarts.empty()) {
        auto list = std::move(w.pendingStarts);
        w.pendingStarts.clear();
        for (auto& ref : list) {
            Component* c = ref.get();
            if (!c) continue;
            // Cleared even when Start is not run, so a component disabled in the meantime can be
            // queued again by its next OnEnable.
            c->startQueued_ = false;
            if (c->enabledNow_ && !c->started_ && !c->destroying_) {
                c->started_ = true;
                Guarded([c] { c->Start(); });
            }
        }
    }
}

// Brings one component in line with its object: it compares what should be enabled with
// enabledNow_ and runs the hooks for the difference. Calling it again with nothing changed runs no
// hook, so callers may refresh generously.
void Access::RefreshComponent(Component& c) {
    HookScope scope;
    if (c.destroying_ || !c.gameObject_) return;
    GameObject& go = *c.gameObject_;
    auto activeNow = [&] { return !c.destroying_ && !go.destroying_ && IsLive(go) && go.activeInHierarchy(); };
    if (!activeNow()) {
        if (c.enabledNow_) {
            c.enabledNow_ = false;
            Guarded([&c] { c.OnDisable(); });
        }
        // Routines end when the object goes inactive, but not when the component alone is switched
        // off, which is handled at the bottom.
        if (!go.activeInHierarchy()) KillRoutines(c);
        return;
    }
    // The object is noted, not the component, and EndBatch refreshes its whole subtree. The
    // OnDisable above is not held back by a batch.
    if (W().batchDepth > 0) {
        W().batch.emplace_back(&go);
        return;
    }
    // Awake needs an active object but not an enabled component, and it runs once.
    if (!c.awakened_) {
        c.awakened_ = true;
        Guarded([&c] { c.Awake(); });
    }
    // Activity is checked again because Awake may have deactivated or destroyed the object.
    const bool shouldEnable = c.enabled_ && activeNow();
    if (shouldEnable && !c.enabledNow_) {
        c.enabledNow_ = true;
        Guarded([&c] { c.OnEnable(); });
        // OnEnable may have disabled or destroyed the component, so Start is queued only if it is
        // still enabled.
        if (c.enabledNow_ && !c.destroying_ && !c.started_) QueueStart(c);
    } else if (!shouldEnable && c.enabledNow_) {
        c.enabledNow_ = false;
        Guarded([&c] { c.OnDisable(); });
    }
}

void Access::CollectSubtree(GameObject& go, std::vector<GameObject*>& out, bool skipDestroying) {
    if (skipDestroying && go.destroying_) return;
    out.push_back(&go);
    for (Transform* child : go.transform_->children_) CollectSubtree(*child->gameObject_, out, skipDestroying);
}

void Access::RefreshSubtree(GameObject& go) {
    HookScope scope;
    std::vector<GameObject*> subtree;
    CollectSubtree(go, subtree);
    // The components are listed as Refs before the first hook runs, because hooks may add, remove
    // or destroy parts of the subtree. Those destroyed on the way read null and are skipped.
    std::vector<Ref<Component>> components;
    for (GameObject* o : subtree)
        for (auto& c : o->components_) components.emplace_back(c.get());
    for (auto& ref : components)
        if (Component* c = ref.get()) RefreshComponent(*c);
}

void Access::EndBatch() {
    World& w = W();
    // Only the outermost batch releases the hooks. The depth must be zero by then, or
    // RefreshComponent would queue the objects again.
    if (--w.batchDepth > 0) return;
    HookScope scope;
    while (!w.batch.empty()) {
        auto list = std::move(w.batch);
        w.batch.clear();
        // An object may be listed once per component; the repeats find the flags already set and
        // do nothing.
        for (auto& ref : list)
            if (GameObject* go = ref.get()) RefreshSubtree(*go);
    }
}

void Access::KillRoutines(Component& c) {
    // The list is moved out first, so ending a routine cannot disturb the loop. Routines that are
    // already gone fail to lock and are skipped.
    auto routines = std::move(c.routines_);
    c.routines_.clear();
    for (auto& weak : routines)
        if (auto state = weak.lock()) KillRoutine(state);
}

// Handles share one slot with the object, so clearing it makes them read null together. The memory
// itself is not freed here.
void Access::MarkDead(Object& o) {
    o.destroyed_ = true;
    o.handle_->object.store(nullptr, std::memory_order_release);
}

void Access::MoveRoot(Transform& root, int toScene) {
    GameObject& go = *root.gameObject_;
    if (SceneData* from = FindScene(go.sceneHandle_)) std::erase(from->roots, &root);
    if (SceneData* to = FindScene(toScene)) {
        to->roots.push_back(&root);
        go.sceneHandle_ = toScene;
    }
}

// Marks the whole subtree first, then runs OnDisable on the enabled components, and after that
// OnDestroy on the awakened ones. Handles still resolve during these hooks, so components can
// reach each other while shutting down.
void Access::DestroyObjectNow(GameObject& go) {
    HookScope scope;
    if (go.destroying_) return;
    World& w = W();
    // Read before hooks run and before the subtree is detached, since it depends on the root's
    // scene. Template objects get no hooks.
    const bool live = IsLive(go);
    // Parts already being destroyed (a child whose OnDisable destroys this parent) finish on their own.
    std::vector<GameObject*> subtree;
    CollectSubtree(go, subtree, true);
    for (GameObject* o : subtree) o->destroying_ = true;

    std::vector<Component*> components;
    for (GameObject* o : subtree)
        for (auto& c : o->components_) components.push_back(c.get());
    // Makes nested refresh and destroy calls from the hooks return early for these components.
    for (Component* c : components) c->destroying_ = true;
    if (live) {
        for (Component* c : components) {
            if (!c->enabledNow_) continue;
            c->enabledNow_ = false;
            Guarded([c] { c->OnDisable(); });
        }
        for (Component* c : components)
            if (c->awakened_) Guarded([c] { c->OnDestroy(); });
    }
    for (Component* c : components) KillRoutines(*c);

    // Detach the subtree, then make every handle into it read null.
    Transform& t = *go.transform_;
    // Only the top link is cut; links inside the subtree stay as they are.
    if (t.parent_) {
        std::erase(t.parent_->children_, &t);
        t.parent_ = nullptr;
    } else if (SceneData* scene = FindScene(go.sceneHandle_)) {
        std::erase(scene->roots, &t);
    }
    // Components added to the subtree by its own OnDisable/OnDestroy die with it too.
    for (GameObject* o : subtree)
        for (auto& c : o->components_) {
            c->destroying_ = true;
            KillRoutines(*c);
            MarkDead(*c);
        }
    for (GameObject* o : subtree) {
        MarkDead(*o);
        auto it = w.objects.find(o);
        if (it != w.objects.end()) {
            // Ownership moves to the dead list instead of ending here, because a hook of this very
            // object may be running further up the stack.
            w.deadObjects.push_back(std::move(it->second));
            w.objects.erase(it);
        }
    }
}

void Access::DestroyComponentNow(Component& c) {
    HookScope scope;
    if (c.destroying_ || !c.gameObject_) return;
    // An object cannot be without its Transform, which holds slot 0 and its place in the tree.
    if (dynamic_cast<Transform*>(&c)) {
        Debug::LogError("Can't destroy Transform component of '" + c.gameObject_->name() +
                        "'. Destroy the game object instead.");
        return;
    }
    GameObject& go = *c.gameObject_;
    c.destroying_ = true;
    if (c.enabledNow_) {
        c.enabledNow_ = false;
        Guarded([&c] { c.OnDisable(); });
    }
    if (c.awakened_) Guarded([&c] { c.OnDestroy(); });
    KillRoutines(c);
    auto& list = go.components_;
    // The slot is searched for after the hooks, since they may have changed the list. The
    // component is moved to the dead list before the erase, so it is still valid for MarkDead.
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == &c) {
            W().deadComponents.push_back(std::move(*it));
            list.erase(it);
            break;
        }
    }
    MarkDead(c);
}

[[noreturn]] void ThrowMissingReference() {
    throw MissingReferenceException("The object has been destroyed but is still being accessed.");
}

}  // namespace detail

using detail::Access;
using detail::W;

namespace {
std::atomic<int> g_nextInstanceId{1};

// Treats a component as standing for the object that carries it; anything else gives null.
GameObject* OwnerObject(Object* object) {
    if (auto* go = dynamic_cast<GameObject*>(object)) return go;
    if (auto* c = dynamic_cast<Component*>(object)) return &c->gameObject();
    return nullptr;
}
}  // namespace

Object::Object() : handle_(std::make_shared<detail::Handle>(this)), instanceId_(g_nextInstanceId++) {}
// A copy gets its own handle and id. With a shared handle, destroying one of the two would make
// references to the other read null.
Object::Object(const Object&) : Object() {}
Object::~Object() {
    // Objects freed outside the engine's own path (never attached) still read null afterwards.
    handle_->object.store(nullptr, std::memory_order_release);
}

// Only queues the request, so the object stays usable for now. The handle is stored instead of the
// pointer, because the object may be gone when its turn comes. A zero or negative delay joins the
// ordinary queue.
void Object::Destroy(Object* object, float delaySeconds) {
    if (!object || object->destroyed_) return;
    if (GameObject* go = OwnerObject(object); go && Access::IsTemplate(*go)) {
        Debug::LogError("Destroying a template is not permitted: '" + go->name() + "'");
        return;
    }
    if (dynamic_cast<Transform*>(object)) {
        Debug::LogError("Can't destroy Transform component of '" + object->name() +
                        "'. Destroy the game object instead.");
        return;
    }
    if (delaySeconds > 0)
        W().timedDestroys.push_back({object->handle_, Time::timeAsDouble() + delaySeconds});
    else
        W().pendingDestroys.push_back(object->handle_);
}

void Object::DestroyImmediate(Object* object) {
    if (!object || object->destroyed_) return;
    detail::HookScope scope;
    if (GameObject* go = OwnerObject(object); go && Access::IsTemplate(*go)) {
        Debug::LogError("Destroying a template is not permitted: '" + go->name() + "'");
        return;
    }
    // An object takes its whole subtree with it, a component goes alone. The scope above delays
    // the freeing until this call, or an outer one, ends.
    if (auto* go = dynamic_cast<GameObject*>(object))
        Access::DestroyObjectNow(*go);
    else if (auto* c = dynamic_cast<Component*>(object))
        Access::DestroyComponentNow(*c);
}

void Object::DontDestroyOnLoad(Object* object) {
    GameObject* go = object ? OwnerObject(object) : nullptr;
    if (!go || go->IsDestroyed()) return;
    if (Access::IsTemplate(*go)) {
        Debug::LogWarning("DontDestroyOnLoad does not apply to templates: '" + go->name() + "'");
        return;
    }
    // A child has no entry in a scene's root list, so there is nothing to move for it.
    if (go->transform().parent()) {
        Debug::LogWarning("DontDestroyOnLoad only works for root GameObjects or components on root GameObjects.");
        return;
    }
    if (Access::SceneHandle(*go) != W().keptScene) Access::MoveRoot(go->transform(), W().keptScene);
}

// Visits loaded normal scenes in list order, then the kept scene, each tree depth first with
// parents before children. The results are raw pointers, so take Refs before running code that may
// destroy something.
std::vector<Component*> Object::AllSceneComponents(bool includeInactive) {
    std::vector<Component*> out;
    std::vector<detail::SceneData*> order;
    for (auto& s : W().scenes)
        if (s->kind == detail::SceneKind::Normal && s->loaded) order.push_back(s.get());
    order.push_back(detail::FindScene(W().keptScene));
    std::function<void(Transform*)> walk = [&](Transform* t) {
        GameObject& go = t->gameObject();
        if (Access::Destroying(go) || (!includeInactive && !go.activeInHierarchy())) return;
        for (auto& c : Access::Components(go))
            if (!c->IsDestroyed() && !Access::Destroying(*c)) out.push_back(c.get());
        for (Transform* child : Access::Children(*t)) walk(child);
    };
    for (auto* scene : order)
        for (Transform* root : std::vector<Transform*>(scene->roots)) walk(root);
    return out;
}

// A null result means that the object was not part of the copied tree or that its clone was not
// added.
Object* CloneMap::Find(Object* original) const {
    if (!original) return nullptr;
    for (const auto& [from, to] : pairs_)
        if (from == original) return to;
    return nullptr;
}

}  // namespace engine
