#pragma once

// Engine objects and the weak handles code holds to them.
//
// The engine owns every GameObject and Component. Code keeps Ref<T>: a weak handle that reads as
// null (and compares equal to nullptr) from the moment the object is destroyed, so a destroyed
// object can never be touched through it. Dereferencing a dead Ref throws MissingReferenceException.
// Destroyed objects are freed only when no engine hook is on the stack, so a hook may destroy its
// own object (or scene) and still return safely.
//
// Everything here is main-thread only, except copying and dropping Ref values.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace engine {

class Object;
class GameObject;
class Component;
class Transform;

namespace detail {
struct Access;
struct Handle {
    explicit Handle(Object* o) : object(o) {}
    std::atomic<Object*> object;
};
[[noreturn]] void ThrowMissingReference();
}  // namespace detail

class MissingReferenceException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object);
    Ref(T& object) : Ref(&object) {}
    template <class U>
        requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>)
    Ref(const Ref<U>& other) : handle_(other.handle_), pointer_(other.pointer_) {}

    // The object, or null once it is destroyed.
    T* get() const {
        return handle_ && handle_->object.load(std::memory_order_acquire) ? pointer_ : nullptr;
    }
    T* operator->() const {
        T* p = get();
        if (!p) detail::ThrowMissingReference();
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() {
        handle_.reset();
        pointer_ = nullptr;
    }

    // Checked downcast: null when the object is not a U (or is gone).
    template <class U>
    Ref<U> As() const {
        return Ref<U>(dynamic_cast<U*>(get()));
    }

    // Identity of the live object (null when gone); two dead handles are equal, as both are null.
    const Object* identity() const { return handle_ ? handle_->object.load(std::memory_order_acquire) : nullptr; }

    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
    template <class U>
    friend bool operator==(const Ref& a, const Ref<U>& b) {
        return a.identity() == b.identity();
    }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

private:
    template <class U>
    friend class Ref;
    std::shared_ptr<detail::Handle> handle_;
    T* pointer_ = nullptr;
};

class Object {
public:
    virtual ~Object();

    // Unique for the process, never reused.
    int GetInstanceID() const { return instanceId_; }
    virtual std::string name() const = 0;
    // True once destruction has begun (hooks may still be running on it).
    bool IsDestroyed() const { return destroyed_; }
    const std::shared_ptr<detail::Handle>& handle() const { return handle_; }

    // Deferred to the end of the frame (or `delaySeconds` of scaled time later). Destroying a
    // GameObject destroys its children; destroying a Component removes only it (not a Transform).
    static void Destroy(Object* object, float delaySeconds = 0);
    template <class T>
    static void Destroy(const Ref<T>& object, float delaySeconds = 0) {
        Destroy(static_cast<Object*>(object.get()), delaySeconds);
    }
    // At once: OnDisable and OnDestroy run before it returns; safe inside a hook of the object itself.
    static void DestroyImmediate(Object* object);
    template <class T>
    static void DestroyImmediate(const Ref<T>& object) {
        DestroyImmediate(static_cast<Object*>(object.get()));
    }
    // Keeps the object's root across single-mode scene loads (moved to the "DontDestroyOnLoad" scene).
    static void DontDestroyOnLoad(Object* object);
    template <class T>
    static void DontDestroyOnLoad(const Ref<T>& object) {
        DontDestroyOnLoad(static_cast<Object*>(object.get()));
    }

    // Deep copy of an object tree with its components (see Component::CloneComponent). The copy's
    // root is named "<name>(Clone)". Without a parent it becomes a root of the active scene.
    // worldPositionStays=false keeps the original's local position, rotation and scale under the
    // new parent; true keeps its world values. The copy's Awake/OnEnable run after the whole tree
    // is built.
    static Ref<GameObject> Instantiate(const Ref<GameObject>& original, Transform* parent = nullptr,
                                       bool worldPositionStays = false);
    static Ref<GameObject> Instantiate(const Ref<GameObject>& original, const Ref<Transform>& parent,
                                       bool worldPositionStays = false);
    // A component's copy: clones its whole GameObject tree and answers the matching component.
    template <class T>
        requires(!std::is_same_v<T, GameObject>)
    static Ref<T> Instantiate(const Ref<T>& original, Transform* parent = nullptr, bool worldPositionStays = false) {
        return Ref<Component>(InstantiateComponent(original.get(), parent, worldPositionStays)).template As<T>();
    }

    // Components of type T on objects of every loaded scene (the kept scene too), in hierarchy
    // order; objects inactive in hierarchy only with includeInactive. Templates are never found.
    template <class T>
    static std::vector<Ref<T>> FindObjectsOfType(bool includeInactive = false) {
        std::vector<Ref<T>> out;
        for (Component* c : AllSceneComponents(includeInactive))
            if (T* t = dynamic_cast<T*>(c)) out.emplace_back(t);
        return out;
    }
    template <class T>
    static Ref<T> FindObjectOfType(bool includeInactive = false) {
        for (Component* c : AllSceneComponents(includeInactive))
            if (T* t = dynamic_cast<T*>(c)) return Ref<T>(t);
        return {};
    }

protected:
    Object();
    // A copy is a new object: fresh id, fresh handle.
    Object(const Object&);
    Object& operator=(const Object&) { return *this; }

private:
    friend struct detail::Access;
    static Component* InstantiateComponent(Component* original, Transform* parent, bool worldPositionStays);
    static std::vector<Component*> AllSceneComponents(bool includeInactive);

    std::shared_ptr<detail::Handle> handle_;
    int instanceId_;
    bool destroyed_ = false;
};

// Lets platform::Event tell a destroyed subscriber: a handler bound to an engine object
// (Add(object, &T::Method)) holds its handle, and is skipped and dropped once the object is gone.
inline std::function<bool()> SubscriberWatch(const Object* object) {
    return [handle = object->handle()] { return handle->object.load(std::memory_order_acquire) != nullptr; };
}

template <class T>
Ref<T>::Ref(T* object) {
    if (object) {
        handle_ = static_cast<const Object*>(object)->handle();
        pointer_ = object;
    }
}

}  // namespace engine
