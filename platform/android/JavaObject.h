#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "android/FakeClass.h"
#include "android/JavaException.h"
#include "android/JavaProxy.h"
#include "android/JavaValue.h"

namespace android {

class JavaObject;

namespace detail {
template <class>
inline constexpr bool kUnsupported = false;
template <class T>
inline constexpr bool kIsProxyPointer = false;
template <class T>
inline constexpr bool kIsProxyPointer<std::shared_ptr<T>> = std::is_base_of_v<JavaProxy, T>;
}  // namespace detail

// C++ argument -> Java value: texts (a null const char* is Java null), bool, 32-bit int, 64-bit
// long, float, std::vector<std::string>, std::vector<bool> and std::vector<std::int32_t> (one
// Java String[], boolean[] or int[] argument), std::optional<std::string>,
// nullptr, JavaObject, std::shared_ptr<FakeObject>, std::shared_ptr<a JavaProxy>, JavaRunnable
// and JavaValue. Anything else does not compile.
template <class T>
JavaValue Box(T&& value) {
    using D = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<D, JavaValue>) {
        return std::forward<T>(value);
    } else if constexpr (std::is_same_v<D, std::nullptr_t>) {
        return JavaValue();
    } else if constexpr (std::is_same_v<D, bool>) {
        return JavaValue(value);
    } else if constexpr (std::is_integral_v<D>) {
        static_assert(std::is_signed_v<D> && (sizeof(D) == 4 || sizeof(D) == 8) && !std::is_same_v<D, char> &&
                          !std::is_same_v<D, wchar_t>,
                      "Java takes 32-bit int and 64-bit long");
        if constexpr (sizeof(D) == 4) {
            return JavaValue(static_cast<std::int32_t>(value));
        } else {
            return JavaValue(static_cast<std::int64_t>(value));
        }
    } else if constexpr (std::is_same_v<D, float>) {
        return JavaValue(value);
    } else if constexpr (std::is_convertible_v<T, const char*>) {
        return JavaValue(static_cast<const char*>(value));
    } else if constexpr (std::is_convertible_v<T, std::string_view>) {
        return JavaValue(std::string_view(value));
    } else if constexpr (std::is_same_v<D, std::optional<std::string>>) {
        return value ? JavaValue(*value) : JavaValue();
    } else if constexpr (std::is_same_v<D, std::vector<std::string>> || std::is_same_v<D, std::vector<bool>> ||
                         std::is_same_v<D, std::vector<std::int32_t>>) {
        return JavaValue(std::forward<T>(value));
    } else if constexpr (std::is_same_v<D, JavaObject>) {
        return JavaValue(value.Target());
    } else if constexpr (std::is_same_v<D, std::shared_ptr<FakeObject>>) {
        return JavaValue(value);
    } else if constexpr (detail::kIsProxyPointer<D>) {
        return value ? JavaValue(value->JavaSide()) : JavaValue();
    } else if constexpr (std::is_same_v<D, JavaRunnable>) {
        return JavaValue(value.JavaSide());
    } else {
        static_assert(detail::kUnsupported<D>, "no Java type for this C++ type");
    }
}

// Java value -> C++ answer: void (nothing), std::string (null reads as ""),
// std::optional<std::string> (null reads as nullopt), bool, std::int32_t, std::int64_t, float,
// std::vector<std::string>, std::vector<bool>, std::vector<std::int32_t> (null reads as empty),
// JavaObject (null reads as a null handle) and
// JavaValue. A value of another type throws JavaException.
template <class R>
R Unbox(const JavaValue& value);

namespace detail {

// Static calls and fields, which both handles offer, over the handle's boxed operations.
template <class Handle>
class StaticMembers {
public:
    template <class R = void, class... A>
    R CallStatic(std::string_view method, A&&... args) const {
        return Unbox<R>(Self().CallStaticWith(method, JavaArgs{Box(std::forward<A>(args))...}));
    }
    template <class R>
    R GetStatic(std::string_view field) const {
        return Unbox<R>(Self().GetStaticField(field));
    }
    template <class T>
    void SetStatic(std::string_view field, T&& value) const {
        Self().SetStaticField(field, Box(std::forward<T>(value)));
    }

private:
    const Handle& Self() const { return static_cast<const Handle&>(*this); }
};

}  // namespace detail

// A counted reference to a Java object, like a JNI global reference: every handle (and every
// copy) takes one, destruction or Dispose() releases it. Each operation first checks that the
// calling thread may call Java (JavaVm::EnsureCanCallJava) and fails with JavaException.
class JavaObject : public detail::StaticMembers<JavaObject> {
public:
    JavaObject() = default;
    JavaObject(std::nullptr_t) {}

    // "new className(args...)": throws for a missing class or constructor.
    template <class... A>
    static JavaObject New(std::string_view className, A&&... args) {
        return NewWith(className, JavaArgs{Box(std::forward<A>(args))...});
    }
    static JavaObject NewWith(std::string_view className, const JavaArgs& args);
    // A handle on an existing Java-side object (no thread check).
    static JavaObject Wrap(std::shared_ptr<FakeObject> object);

    template <class R = void, class... A>
    R Call(std::string_view method, A&&... args) const {
        return Unbox<R>(CallWith(method, JavaArgs{Box(std::forward<A>(args))...}));
    }
    template <class R>
    R Get(std::string_view field) const {
        return Unbox<R>(GetField(field));
    }
    template <class T>
    void Set(std::string_view field, T&& value) const {
        SetField(field, Box(std::forward<T>(value)));
    }

    JavaValue CallWith(std::string_view method, const JavaArgs& args) const;
    // CallStatic / GetStatic / SetStatic reach the object's class.
    JavaValue CallStaticWith(std::string_view method, const JavaArgs& args) const;
    JavaValue GetField(std::string_view field) const;
    void SetField(std::string_view field, JavaValue value) const;
    JavaValue GetStaticField(std::string_view field) const;
    void SetStaticField(std::string_view field, JavaValue value) const;

    // 0 for a null handle.
    JavaRawRef GetRawObject() const;
    JavaRawRef GetRawClass() const;

    // Releases the reference now; the handle reads as null afterwards.
    void Dispose() { ref_.Reset(); }
    bool IsNull() const { return !ref_.Get(); }
    explicit operator bool() const { return !IsNull(); }
    const std::shared_ptr<FakeObject>& Target() const { return ref_.Get(); }

private:
    explicit JavaObject(std::shared_ptr<FakeObject> object) : ref_(std::move(object)) {}
    const std::shared_ptr<FakeObject>& Checked() const;

    detail::Ref<FakeObject> ref_;
};

// A counted reference to a Java class, for static calls and fields. Same rules as JavaObject.
class JavaClass : public detail::StaticMembers<JavaClass> {
public:
    JavaClass() = default;

    // Throws java.lang.ClassNotFoundException for a missing class.
    static JavaClass Get(std::string_view className);
    // A null handle (GetRawClass() == 0) for a missing class.
    static JavaClass TryGet(std::string_view className);

    JavaValue CallStaticWith(std::string_view method, const JavaArgs& args) const;
    JavaValue GetStaticField(std::string_view field) const;
    void SetStaticField(std::string_view field, JavaValue value) const;

    JavaRawRef GetRawClass() const { return IsNull() ? 0 : ref_.Get()->Id(); }
    void Dispose() { ref_.Reset(); }
    bool IsNull() const { return !ref_.Get(); }
    explicit operator bool() const { return !IsNull(); }
    const std::shared_ptr<FakeClass>& Target() const { return ref_.Get(); }

private:
    explicit JavaClass(std::shared_ptr<FakeClass> cls) : ref_(std::move(cls)) {}
    const std::shared_ptr<FakeClass>& Checked() const;

    detail::Ref<FakeClass> ref_;
};

template <class R>
R Unbox(const JavaValue& value) {
    if constexpr (std::is_void_v<R>) {
        (void)value;
    } else if constexpr (std::is_same_v<R, JavaValue>) {
        return value;
    } else if constexpr (std::is_same_v<R, std::string>) {
        return value.IsNull() ? std::string() : value.AsString();
    } else if constexpr (std::is_same_v<R, std::optional<std::string>>) {
        return value.IsNull() ? std::nullopt : std::optional<std::string>(value.AsString());
    } else if constexpr (std::is_same_v<R, bool>) {
        return value.AsBool();
    } else if constexpr (std::is_same_v<R, std::int32_t>) {
        return value.AsInt();
    } else if constexpr (std::is_same_v<R, std::int64_t>) {
        return value.AsLong();
    } else if constexpr (std::is_same_v<R, float>) {
        return value.AsFloat();
    } else if constexpr (std::is_same_v<R, std::vector<std::string>>) {
        return value.IsNull() ? std::vector<std::string>() : value.AsStringArray();
    } else if constexpr (std::is_same_v<R, std::vector<bool>>) {
        return value.IsNull() ? std::vector<bool>() : value.AsBoolArray();
    } else if constexpr (std::is_same_v<R, std::vector<std::int32_t>>) {
        return value.IsNull() ? std::vector<std::int32_t>() : value.AsIntArray();
    } else if constexpr (std::is_same_v<R, JavaObject>) {
        return JavaObject::Wrap(value.AsObject());
    } else {
        static_assert(detail::kUnsupported<R>, "no C++ answer type for this Java type");
    }
}

}  // namespace android
