#pragma once

// Base of every behaviour on a GameObject.
//
// Hooks and when they run (all on the main thread; one that throws is logged, the rest go on):
//   Awake              once, when the component exists on an object active in hierarchy: at once
//                      in AddComponent, else when the object first becomes active. For a scene
//                      build or an Instantiate, after the whole tree exists (in creation order).
//   OnEnable           right after Awake, and whenever it becomes enabled and active in hierarchy.
//   Start              once, before the component's first FixedUpdate/Update/LateUpdate: pending
//                      starts run at the beginning of each fixed step, of the Update phase and of
//                      the LateUpdate phase. So a component added during Update gets Start and
//                      then LateUpdate in that same frame, and its first Update in the next.
//   FixedUpdate        once per due fixed step, before Update (see Engine.h).
//   Update, LateUpdate once per frame while enabled and active, in creation order.
//   OnApplicationFocus(bool) when the app gains or loses focus (delivered at a frame start).
//   OnApplicationQuit  once, on components of active objects, when the app quits.
//   OnDisable          when it stops being enabled and active (also just before OnDestroy).
//   OnDestroy          once, when destroyed, only if Awake has run.
// A component added while the frame iterates a phase is not visited by that phase.
// Routines stop when the component is destroyed or its object is deactivated (not when only the
// component is disabled); delayed calls (Invoke) stop only with destruction.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/MessageTable.h"
#include "engine/Object.h"
#include "engine/Routine.h"

namespace engine {

class CloneMap;

namespace detail {
template <class T, class Owner>
decltype(auto) OwnerOf(const Owner& c) {
    return c.gameObject();
}
}  // namespace detail

class Component : public Object {
public:
    ~Component() override;

    GameObject& gameObject() const;
    Transform& transform() const;
    // The object's name.
    std::string name() const override;
    const std::string& tag() const;
    bool CompareTag(std::string_view tag) const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    // The class name as C++ spells it, with namespaces ("CoreKit::Agent::EmptyPayAgent").
    std::string GetTypeName() const;
    // The class name without namespaces ("EmptyPayAgent").
    std::string GetShortTypeName() const;

    template <class T>
    Ref<T> GetComponent() const {
        return detail::OwnerOf<T>(*this).template GetComponent<T>();
    }
    template <class T>
    std::vector<Ref<T>> GetComponents() const {
        return detail::OwnerOf<T>(*this).template GetComponents<T>();
    }
    template <class T>
    Ref<T> GetComponentInChildren(bool includeInactive = false) const {
        return detail::OwnerOf<T>(*this).template GetComponentInChildren<T>(includeInactive);
    }
    template <class T>
    std::vector<Ref<T>> GetComponentsInChildren(bool includeInactive = false) const {
        return detail::OwnerOf<T>(*this).template GetComponentsInChildren<T>(includeInactive);
    }
    template <class T>
    Ref<T> GetComponentInParent(bool includeInactive = false) const {
        return detail::OwnerOf<T>(*this).template GetComponentInParent<T>(includeInactive);
    }

    // Engine messages (see MessageTable.h). HandleMessage calls this class's handler of `method`
    // at once and answers whether there was one.
    virtual const MessageTable* GetMessageTable() const { return nullptr; }
    bool HasMessageHandler(std::string_view method) const;
    bool HandleMessage(std::string_view method, const std::string& argument);

    // Starts `routine` on this component; it runs at once up to its first wait. On an object that
    // is not active in hierarchy nothing starts (an error is logged) and the handle is empty.
    Coroutine StartCoroutine(Routine routine);
    void StopCoroutine(const Coroutine& routine);
    void StopAllCoroutines();

    // Delayed call on scaled time, run in the routine phase once due; dies with the component.
    using InvokeId = std::uint64_t;
    InvokeId Invoke(std::function<void()> action, float delaySeconds);
    bool CancelInvoke(InvokeId id);
    void CancelInvoke();
    bool IsInvoking() const;

protected:
    Component();
    // Copies the settings (enabled), not the identity, owner or running routines.
    Component(const Component& other);
    Component& operator=(const Component&) = delete;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnApplicationFocus(bool /*hasFocus*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // How Instantiate copies this component: answer a new component with the same settings (the
    // copy is attached to the cloned object by the engine). Null means "cannot be cloned": the
    // copy lacks it and an error is logged. Derive from Cloneable<T> to copy-construct.
    virtual std::unique_ptr<Component> CloneComponent() const { return nullptr; }
    // Called on the copy once the whole tree is cloned, before its Awake: point references into
    // the original tree at their copies (CloneMap::Remap).
    virtual void OnCloned(const CloneMap& /*map*/) {}

private:
    friend struct detail::Access;
    friend class GameObject;

    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awakened_ = false;
    bool enabledNow_ = false;     // OnEnable ran and OnDisable has not
    bool started_ = false;
    bool startQueued_ = false;
    bool destroying_ = false;
    std::uint64_t order_ = 0;     // creation order, for the per-frame iteration
    std::vector<std::weak_ptr<detail::RoutineState>> routines_;
};

// Copy-constructing CloneComponent for a component class: `class Spin : public Cloneable<Spin>`.
template <class Derived, class Base = Component>
class Cloneable : public Base {
public:
    using Base::Base;

protected:
    std::unique_ptr<Component> CloneComponent() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

// Maps objects of an instantiated original to their copies.
class CloneMap {
public:
    // The copy of `original` when it lies in the cloned tree, else `original` unchanged.
    template <class T>
    Ref<T> Remap(const Ref<T>& original) const {
        Object* copy = Find(static_cast<Object*>(original.get()));
        return copy ? Ref<T>(dynamic_cast<T*>(copy)) : original;
    }
    Object* Find(Object* original) const;

private:
    friend struct detail::Access;
    std::vector<std::pair<Object*, Object*>> pairs_;
};

}  // namespace engine

#include "engine/GameObject.h"
