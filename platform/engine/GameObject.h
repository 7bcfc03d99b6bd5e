#pragma once

// A node of the scene: name, active flag, layer, tag, a Transform and components.
// Created objects belong to the scene being built (inside a scene builder) or else to the active
// scene. Objects of a template (Resources) belong to no loaded scene: their hooks never run.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Scene.h"

namespace engine {

class GameObject final : public Object {
public:
    ~GameObject() override;

    static Ref<GameObject> Create(std::string name = "New Game Object");
    // A child of `parent` at its origin (local position zero, no rotation, scale one).
    static Ref<GameObject> Create(std::string name, Transform* parent);
    static Ref<GameObject> Create(std::string name, const Ref<Transform>& parent);

    // An active object by name anywhere in the loaded scenes, or by path from a root ("A/B/C",
    // a leading "/" allowed). Null when none.
    static Ref<GameObject> Find(std::string_view nameOrPath);
    static std::vector<Ref<GameObject>> FindGameObjectsWithTag(std::string_view tag);

    std::string name() const override { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    // Runs OnEnable/OnDisable (and a first Awake) across the subtree whose activity changes.
    void SetActive(bool active);
    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }

    Transform& transform() const { return *transform_; }
    Scene scene() const;
    // "Root/Child/Leaf": the names from the root down.
    std::string GetPath() const;

    // Adds a T built from `args`. Awake (and OnEnable when active) run before it returns, unless
    // the object is inactive, a template, or part of a scene build / Instantiate in progress.
    // Adding a Transform subclass replaces the Transform (hierarchy and local values kept).
    template <class T, class... Args>
    Ref<T> AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component type");
        return Ref<Component>(AddComponentImpl(std::make_unique<T>(std::forward<Args>(args)...))).template As<T>();
    }
    // Adds a component made elsewhere (for example by a factory looked up by name).
    Ref<Component> AddComponent(std::unique_ptr<Component> component) {
        return Ref<Component>(AddComponentImpl(std::move(component)));
    }

    template <class T>
    Ref<T> GetComponent() const {
        for (const auto& c : components_)
            if (T* t = dynamic_cast<T*>(c.get()); t && !c->destroying_) return Ref<T>(t);
        return {};
    }
    template <class T>
    std::vector<Ref<T>> GetComponents() const {
        std::vector<Ref<T>> out;
        for (const auto& c : components_)
            if (T* t = dynamic_cast<T*>(c.get()); t && !c->destroying_) out.emplace_back(t);
        return out;
    }
    std::vector<Ref<Component>> GetAllComponents() const { return GetComponents<Component>(); }

    // This object first, then its descendants depth first in sibling order; objects inactive in
    // hierarchy are skipped unless includeInactive.
    template <class T>
    Ref<T> GetComponentInChildren(bool includeInactive = false) const {
        for (Component* c : Collect(Walk::Children, includeInactive))
            if (T* t = dynamic_cast<T*>(c)) return Ref<T>(t);
        return {};
    }
    template <class T>
    std::vector<Ref<T>> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<Ref<T>> out;
        for (Component* c : Collect(Walk::Children, includeInactive))
            if (T* t = dynamic_cast<T*>(c)) out.emplace_back(t);
        return out;
    }
    // This object first, then its parents up to the root.
    template <class T>
    Ref<T> GetComponentInParent(bool includeInactive = false) const {
        for (Component* c : Collect(Walk::Parents, includeInactive))
            if (T* t = dynamic_cast<T*>(c)) return Ref<T>(t);
        return {};
    }

    // Delivers an engine message at once to every component of this object that has a handler of
    // `method` (component order); false when none has.
    bool SendMessage(std::string_view method, const std::string& argument);

private:
    friend struct detail::Access;
    friend class Component;
    enum class Walk { Children, Parents };

    explicit GameObject(std::string name);
    Component* AddComponentImpl(std::unique_ptr<Component> component);
    std::vector<Component*> Collect(Walk walk, bool includeInactive) const;

    std::string name_;
    bool activeSelf_ = true;
    bool destroying_ = false;
    int layer_ = 0;
    std::string tag_ = "Untagged";
    std::vector<std::unique_ptr<Component>> components_;  // [0] is the Transform
    Transform* transform_ = nullptr;
    int sceneHandle_ = 0;  // roots only; children take their root's
};

}  // namespace engine
