#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "android/JavaValue.h"

namespace android {

class FakeObject;

// What a handle's GetRawObject / GetRawClass answers: 0 for none, otherwise unique per target.
using JavaRawRef = std::uintptr_t;

namespace detail {
template <class T>
class Ref;
}

// Counts the bridge handles that refer to one Java class or object, and all of them together.
class HandleCounter {
public:
    int Count() const { return count_.load(); }
    static int LiveTotal();

private:
    template <class T>
    friend class detail::Ref;
    void Add();
    void Release();
    std::atomic<int> count_{0};
};

// A Java class of the fake Java side, declared from C++ by tests and the player. Handlers run as
// Java code: on the calling thread, without the bridge's thread check. A C++ exception other than
// JavaException that leaves a handler reaches the bridge caller as "java.lang.RuntimeException".
class FakeClass : public std::enable_shared_from_this<FakeClass> {
public:
    using StaticMethod = std::function<JavaValue(const JavaArgs&)>;
    using Method = std::function<JavaValue(FakeObject& self, const JavaArgs&)>;
    using Constructor = std::function<void(FakeObject& self, const JavaArgs&)>;
    // Answers a method that has no handler of its own (self is null for a static call);
    // nullopt means there is no such method.
    using Fallback =
        std::function<std::optional<JavaValue>(FakeObject* self, std::string_view method, const JavaArgs&)>;

    // Not registered; see JavaRegistry::Define for the usual way.
    static std::shared_ptr<FakeClass> Create(std::string name);

    const std::string& Name() const { return name_; }
    JavaRawRef Id() const { return id_; }

    // One handler per name; a later one replaces an earlier one.
    FakeClass& AddStaticMethod(std::string name, StaticMethod fn);
    FakeClass& AddMethod(std::string name, Method fn);
    // Without a constructor only a construction with no arguments works.
    FakeClass& SetConstructor(Constructor fn);
    FakeClass& SetFallback(Fallback fn);
    // A field's type is that of its first value; a null first value makes a reference field
    // (text, text array or object). Setting a value of another type is refused.
    FakeClass& AddStaticField(std::string name, JavaValue value);
    FakeClass& AddField(std::string name, JavaValue initial);

    // Java-side operations (no thread check).
    std::shared_ptr<FakeObject> NewInstance(const JavaArgs& args = {});
    JavaValue InvokeStatic(std::string_view method, const JavaArgs& args = {});
    JavaValue GetStaticField(std::string_view name) const;
    void SetStaticField(std::string_view name, JavaValue value);

    // Bridge handles (JavaClass) alive for this class.
    int HandleCount() const { return handles_.Count(); }

    struct Field {
        JavaType declared;
        JavaValue value;
    };

private:
    friend class FakeObject;
    friend class JavaRegistry;
    template <class T>
    friend class detail::Ref;

    explicit FakeClass(std::string name);
    // Drops every declaration, which also breaks reference cycles through handlers and statics.
    void Forget();
    std::optional<Method> FindMethod(std::string_view name) const;
    Fallback GetFallback() const;

    const std::string name_;
    const JavaRawRef id_;
    mutable std::mutex mutex_;
    std::map<std::string, StaticMethod, std::less<>> staticMethods_;
    std::map<std::string, Method, std::less<>> methods_;
    std::map<std::string, Field, std::less<>> staticFields_;
    std::map<std::string, Field, std::less<>> fieldDefaults_;
    Constructor constructor_;
    Fallback fallback_;
    HandleCounter handles_;
};

// An instance on the fake Java side. Lives as long as Java (a field, a static, a handle) holds it.
class FakeObject : public std::enable_shared_from_this<FakeObject> {
public:
    const std::shared_ptr<FakeClass>& Class() const { return class_; }
    const std::string& ClassName() const { return class_->Name(); }
    JavaRawRef Id() const { return id_; }

    // Java-side operations (no thread check).
    JavaValue Invoke(std::string_view method, const JavaArgs& args = {});
    JavaValue GetField(std::string_view name) const;
    void SetField(std::string_view name, JavaValue value);

    // Bridge handles (JavaObject) alive for this object.
    int HandleCount() const { return handles_.Count(); }

private:
    friend class FakeClass;
    template <class T>
    friend class detail::Ref;

    FakeObject(std::shared_ptr<FakeClass> cls, std::map<std::string, FakeClass::Field, std::less<>> fields);

    const std::shared_ptr<FakeClass> class_;
    const JavaRawRef id_;
    mutable std::mutex mutex_;
    std::map<std::string, FakeClass::Field, std::less<>> fields_;
    HandleCounter handles_;
};

namespace detail {

// One counted reference from the bridge to a Java class or object; copying takes another.
template <class T>
class Ref {
public:
    Ref() = default;
    explicit Ref(std::shared_ptr<T> target) : target_(std::move(target)) {
        if (target_) target_->handles_.Add();
    }
    Ref(const Ref& other) : Ref(other.target_) {}
    Ref(Ref&& other) noexcept : target_(std::move(other.target_)) {}
    Ref& operator=(Ref other) noexcept {
        target_.swap(other.target_);
        return *this;
    }
    ~Ref() { Reset(); }

    void Reset() noexcept {
        if (target_) {
            target_->handles_.Release();
            target_.reset();
        }
    }
    const std::shared_ptr<T>& Get() const { return target_; }

private:
    std::shared_ptr<T> target_;
};

}  // namespace detail

}  // namespace android
